#include "core/dates.h"

#include <cstdio>

namespace zim {

namespace {

// The day number of a valid date, by Howard Hinnant's days_from_civil (days since 1.1.1970)
// shifted to the date type's day 0, 30.12.1899.
constexpr int DaySerial(int year, int month, int day) {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468 + kUnixEpochDay;
}
static_assert(DaySerial(1899, 12, 30) == 0 && DaySerial(1970, 1, 1) == kUnixEpochDay);
static_assert(DaySerial(2000, 3, 1) - DaySerial(2000, 2, 28) == 2 && DaySerial(1, 1, 1) == -693593);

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
    // The form every stored date has, "dd.mm.yyyy", is read here directly: the day model reads
    // each date of the data file once per painted day. Any other form goes to TryTextToDate,
    // which gives the same result for this one.
    if (text.size() == 10 && text[2] == '.' && text[5] == '.') {
        const auto digit = [&](size_t i) { return text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1; };
        const int d1 = digit(0), d2 = digit(1), m1 = digit(3), m2 = digit(4);
        const int y1 = digit(6), y2 = digit(7), y3 = digit(8), y4 = digit(9);
        if ((d1 | d2 | m1 | m2 | y1 | y2 | y3 | y4) >= 0) {
            const int year = y1 * 1000 + y2 * 100 + y3 * 10 + y4;
            const int month = m1 * 10 + m2;
            const int day = d1 * 10 + d2;
            if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
                return defaultDate;
            return DaySerial(year, month, day);
        }
    }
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
