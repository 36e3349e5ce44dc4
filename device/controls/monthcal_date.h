// Calendar arithmetic of the month calendar (proleptic Gregorian, as SYSTEMTIME counts).
#pragma once
#include "windows.h"

namespace ce::controls {

struct Date {
    int year = 1601;
    int month = 1;   // 1..12
    int day = 1;     // 1..daysInMonth

    bool operator==(const Date&) const = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValidDate(const Date& d);   // years 1601..30827, as SYSTEMTIME allows
int dayOfWeek(const Date& d);      // 0 Sunday .. 6 Saturday
Date addDays(const Date& d, int days);
// The same day `months` later, pulled back to the month's last day when it has fewer days.
Date addMonths(const Date& d, int months);
// The date in cell `index` (0..41) of the 6 x 7 grid of the month of `shown`, Sunday first; the
// month's first day sits in the first row.
Date gridDate(const Date& shown, int index);

Date dateOf(const SYSTEMTIME& st);
// Fills the date fields and the day of the week, keeping the time fields of `st`.
void storeDate(const Date& d, SYSTEMTIME& st);

}  // namespace ce::controls
