#include "core/dates.h"

#include <cstdio>

namespace zim {

namespace {

int DayOfYearOfDate(TDateTime date, int& year) {
    int month, day;
    DecodeDate(date, year, month, day);
    return DayOfYear(year, month, day);
}

}  // namespace

int YearOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return y;
}

int MonthOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return m;
}

int DayOf(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    return d;
}

std::string DayText(TDateTime date) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", DayOf(date));
    return buf;
}

// Day arithmetic instead of EncodeDate, so that no date can make these throw.
TDateTime FirstOfMonth(TDateTime date) {
    return WholeDay(date) - (DayOf(date) - 1);
}

TDateTime FirstOfYear(TDateTime date) {
    int year;
    return WholeDay(date) - (DayOfYearOfDate(date, year) - 1);
}

TDateTime DateFromText(std::string_view text, TDateTime defaultDate) {
    if (text.empty())
        return defaultDate;
    TDateTime result = 0;
    return TryTextToDate(text, result) ? result : defaultDate;
}

int WeekdayIndexOfDate(TDateTime date) {
    // Day 0 (30.12.1899) was a Saturday.
    return ((WholeDay(date) + 6) % 7 + 7) % 7;
}

bool IsSunday(TDateTime date) {
    return WeekdayIndexOfDate(date) == 0;
}

bool IsSaturday(TDateTime date) {
    return WeekdayIndexOfDate(date) == 6;
}

TDateTime MondayOfWeek(TDateTime date) {
    const int w = WeekdayIndexOfDate(date);
    return WholeDay(date) - (w == 0 ? 6 : w - 1);
}

IsoWeekNumber IsoWeek(TDateTime date) {
    const int platformWeekday = WeekdayIndexOfDate(date) + 1;  // 1 = Sunday .. 7 = Saturday
    // The Thursday of the date's Monday-first week decides the year the week belongs to.
    const int thursday = WholeDay(date) - (platformWeekday - kFirstDayOfWeek + 7) % 7 + 7 - kFirstWeekMinDays;
    const int firstOfYear = static_cast<int>(FirstOfYear(thursday));
    return {YearOf(thursday), (thursday - firstOfYear) / 7 + 1};
}

TDateTime SameDayInYearOf(TDateTime monthDayOf, TDateTime yearOf) {
    int y, month, day;
    DecodeDate(monthDayOf, y, month, day);
    const int year = YearOf(yearOf);
    if (month == 2 && day == 29 && !IsLeapYear(year))
        day = 28;
    return FirstOfYear(yearOf) + DayOfYear(year, month, day) - 1;
}

int FullYears(TDateTime earlier, TDateTime later) {
    int laterYear;
    const int laterDay = DayOfYearOfDate(later, laterYear);
    int anniversaryYear;
    const int anniversaryDay = DayOfYearOfDate(SameDayInYearOf(earlier, later), anniversaryYear);
    return laterYear - YearOf(earlier) - (anniversaryDay > laterDay ? 1 : 0);
}

}  // namespace zim
