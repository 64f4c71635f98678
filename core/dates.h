#pragma once
// Calendar arithmetic of the wallpaper calendar: days of the year, weekdays, Easter, ISO weeks
// and anniversaries. The public holidays and day classes are in holidays.h, the multi-date lists
// in date_list.h.
//
// Every function is pure. Functions taking a TDateTime look only at its whole day. Years are
// 1..9999, months 1..12, days 1..31, days of the year 1..366 unless a function says more.
// Nothing here reports to the user: unreadable input falls back to defaults.

#include <array>
#include <string>
#include <string_view>

#include "core/date_time.h"

namespace zim {

// ---- Name tables ---------------------------------------------------------------------------

// Index 0 = January. Padded with blanks to 9 characters (characters, not UTF-8 bytes).
inline constexpr std::array<std::string_view, 12> MonthNames = {
    "Januar   ", "Februar  ", "März     ", "April    ", "Mai      ", "Juni     ",
    "Juli     ", "August   ", "September", "Oktober  ", "November ", "Dezember ",
};

// Index 0 = Sunday, 1 = Monday .. 6 = Saturday, 7 = Sunday again, so that both the weekday
// index (0 = Sunday) and the Monday-first numbering 1..7 can index it. Padded to 9 characters;
// "Donnerstag" has 10 and no blank.
inline constexpr std::array<std::string_view, 8> DayNames = {
    "Sonntag  ", "Montag   ", "Dienstag ", "Mittwoch ", "Donnerstag", "Freitag  ", "Samstag  ", "Sonntag  ",
};

inline constexpr std::array<std::string_view, 8> DayShortNames = {"So", "Mo", "Di", "Mi",
                                                                  "Do", "Fr", "Sa", "So"};

// Week numbering: weeks start on Monday (2 in the numbering 1 = Sunday .. 7 = Saturday), and the
// first week of a year is the one holding at least 4 days of it. Together: ISO 8601.
inline constexpr int kFirstDayOfWeek = 2;
inline constexpr int kFirstWeekMinDays = 4;

// ---- Years, months, days of the year -------------------------------------------------------

struct CalendarDay {
    int year;
    int month;
    int day;
    friend constexpr bool operator==(const CalendarDay&, const CalendarDay&) = default;
};

constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int DaysInYear(int year) {
    return IsLeapYear(year) ? 366 : 365;
}

// 30 also for month numbers outside 1..12.
constexpr int DaysInMonth(int year, int month) {
    switch (month) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        case 2:
            return IsLeapYear(year) ? 29 : 28;
        default:
            return 30;
    }
}

// 1 January = 1. Plain arithmetic: 29 February of a common year gives the number of 1 March.
constexpr int DayOfYear(int year, int month, int day) {
    int result = day;
    for (int m = 1; m < month; ++m)
        result += DaysInMonth(year, m);
    return result;
}

// Inverse of DayOfYear. A day of the year outside the year runs into the neighbouring years.
constexpr CalendarDay DateOfDayOfYear(int year, int dayOfYear) {
    while (dayOfYear < 1) {
        --year;
        dayOfYear += DaysInYear(year);
    }
    while (dayOfYear > DaysInYear(year)) {
        dayOfYear -= DaysInYear(year);
        ++year;
    }
    int month = 1;
    while (dayOfYear > DaysInMonth(year, month)) {
        dayOfYear -= DaysInMonth(year, month);
        ++month;
    }
    return {year, month, dayOfYear};
}

// 0 = Sunday, 1 = Monday .. 6 = Saturday (Gregorian). Year >= 1.
constexpr int WeekdayIndex(int year, int dayOfYear) {
    const int y = year - 1;
    const int c = y % 100;
    const int h = y / 100;
    return ((dayOfYear + c + 28 + c / 4 + h / 4 + 5 * h) % 7 + 7) % 7;
}

constexpr bool IsWeekend(int year, int dayOfYear) {
    const int w = WeekdayIndex(year, dayOfYear);
    return w == 0 || w == 6;
}

// Day of the year of Easter Sunday (Gregorian computus, valid from 1583 on).
constexpr int EasterDayOfYear(int year) {
    // The epact E is a true remainder 0..29: the sum below can go negative in late centuries, where
    // a truncating remainder would hand the corrections for 24 and 25 a value they never expect.
    const auto mod = [](int a, int b) { return (a % b + b) % b; };
    const int g = year % 19 + 1;
    const int c = year / 100 + 1;
    const int x = (3 * c) / 4 - 12;
    const int z = (8 * c + 5) / 25 - 5;
    const int d = (5 * year) / 4 - x - 10;
    int e = mod(11 * g + 20 + z - x, 30);
    if ((e == 25 && g > 11) || e == 24)
        ++e;
    int n = 44 - e;
    if (n < 21)
        n += 30;
    n = n + 7 - mod(d + n, 7);  // Easter Sunday as a day of March (above 31: April)
    return n + 59 + (IsLeapYear(year) ? 1 : 0);
}

// ---- Parts of a date -----------------------------------------------------------------------

int YearOf(TDateTime date);
int MonthOf(TDateTime date);
int DayOf(TDateTime date);
// The day of the month as two digits, "01".."31".
std::string DayText(TDateTime date);

TDateTime FirstOfMonth(TDateTime date);
TDateTime FirstOfYear(TDateTime date);

// The text in the date format "dd.mm.yyyy" (also "d.m.yyyy"); an empty or unreadable text gives
// `defaultDate`.
TDateTime DateFromText(std::string_view text, TDateTime defaultDate);

// ---- Weekdays and weeks --------------------------------------------------------------------

// 0 = Sunday .. 6 = Saturday; valid for every date, also before 1899.
int WeekdayIndexOfDate(TDateTime date);
bool IsSunday(TDateTime date);
bool IsSaturday(TDateTime date);

// The Monday on or before the date (a Sunday belongs to the week that began six days earlier).
TDateTime MondayOfWeek(TDateTime date);

struct IsoWeekNumber {
    int year;  // the year the week belongs to, which can differ from the date's year
    int week;  // 1..53
    friend constexpr bool operator==(const IsoWeekNumber&, const IsoWeekNumber&) = default;
};
IsoWeekNumber IsoWeek(TDateTime date);

// ---- Anniversaries -------------------------------------------------------------------------

// The month and day of `monthDayOf` in the year of `yearOf`. 29 February falls on 28 February in
// a year without it, the day on which birthdays of 29 February are shown in those years.
TDateTime SameDayInYearOf(TDateTime monthDayOf, TDateTime yearOf);

// Completed years from `earlier` to `later` (the age). The year counts as completed on the day
// SameDayInYearOf gives, so someone born on 29 February turns a year older on 28 February in a
// common year, the day the birthday is shown with its new age.
int FullYears(TDateTime earlier, TDateTime later);

}  // namespace zim
