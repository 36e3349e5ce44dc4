#include "monthcal_date.h"

#include <algorithm>
#include <cstdint>

namespace ce::controls {

namespace {

// Days since 1970-01-01 of a civil date, and back (Gregorian, valid far beyond SYSTEMTIME's range).
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int64_t y = yoe + era * 400 + (m <= 2);
    return Date{static_cast<int>(y), m, d};
}

}  // namespace

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(const Date& d) {
    return d.year >= 1601 && d.year <= 30827 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= daysInMonth(d.year, d.month);
}

int dayOfWeek(const Date& d) {
    const int64_t days = daysFromCivil(d.year, d.month, d.day);   // 1970-01-01 was a Thursday
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

Date addDays(const Date& d, int days) {
    return civilFromDays(daysFromCivil(d.year, d.month, d.day) + days);
}

Date addMonths(const Date& d, int months) {
    const int64_t index = static_cast<int64_t>(d.year) * 12 + (d.month - 1) + months;
    Date r;
    r.year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    r.month = static_cast<int>(index - static_cast<int64_t>(r.year) * 12) + 1;
    r.day = std::min(d.day, daysInMonth(r.year, r.month));
    return r;
}

Date gridDate(const Date& shown, int index) {
    const Date first{shown.year, shown.month, 1};
    return addDays(first, index - dayOfWeek(first));
}

Date dateOf(const SYSTEMTIME& st) {
    return Date{st.wYear, st.wMonth, st.wDay};
}

void storeDate(const Date& d, SYSTEMTIME& st) {
    st.wYear = static_cast<WORD>(d.year);
    st.wMonth = static_cast<WORD>(d.month);
    st.wDay = static_cast<WORD>(d.day);
    st.wDayOfWeek = static_cast<WORD>(dayOfWeek(d));
}

}  // namespace ce::controls
