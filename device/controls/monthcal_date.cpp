/*
 * Does the calendar's date arithmetic by turning a date into a day count, adding to it and turning
 * it back, so month and year ends need no special cases. Stepping by months works on a month count
 * instead. Results may leave the valid years, so callers check them with isValidDate().
 */
#include "monthcal_date.h"

#include "common/civil_date.h"

#include <algorithm>
#include <cstdint>

namespace ce::controls {

namespace {

Date civilFromDays(int64_t z) {
    const civil::Date c = civil::civilFromDays(z);
    return Date{static_cast<int>(c.year), c.month, c.day};
}

}  // namespace

bool isLeapYear(int year) { return civil::isLeapYear(year); }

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
    const int64_t days = civil::daysFromCivil(d.year, d.month, d.day);   // 1970-01-01 was a Thursday
    // Adding 7 keeps the remainder positive before 1970: day -1 gives (-1 + 7 + 4) % 7 = 3, a
    // Wednesday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

Date addDays(const Date& d, int days) {
    return civilFromDays(civil::daysFromCivil(d.year, d.month, d.day) + days);
}

Date addMonths(const Date& d, int months) {
    const int64_t index = static_cast<int64_t>(d.year) * 12 + (d.month - 1) + months;
    Date r;
    // Rounds down for negative counts as well: index -1 becomes year -1, month 12.
    r.year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    r.month = static_cast<int>(index - static_cast<int64_t>(r.year) * 12) + 1;
    r.day = std::min(d.day, daysInMonth(r.year, r.month));
    return r;
}

Date gridDate(const Date& shown, int index) {
    const Date first{shown.year, shown.month, 1};
    // June 2024 starts on a Saturday (6), so cell 0 is six days earlier, 26 May.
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
