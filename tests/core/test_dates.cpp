/*
 * Checks the calendar arithmetic of the date module against std::chrono and against hand-picked
 * cases. Compile-time asserts pin down the small cases, including what out-of-range months and
 * days of year give. Loops then compare every day of 1900–2100, and every month of 1583–9999, with
 * values built independently by the two chrono helpers below. Fixed tables then cover ISO weeks
 * and Mondays at year turns, the padded German name tables, the federal state table and its code
 * lookup, text parsing with a fallback, and birthday anniversaries around 29 February.
 */
#include "core/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/federal_states.h"
#include "core/holidays.h"

namespace zim {
namespace {

using namespace std::chrono;

// 2000 is divisible by 400 and so is a leap year, while 1900 and 2100 are divisible by 100 only
// and are not.
static_assert(IsLeapYear(2000) && IsLeapYear(2024) && !IsLeapYear(1900) && !IsLeapYear(2100) &&
              !IsLeapYear(2025));
static_assert(DaysInYear(2024) == 366 && DaysInYear(2023) == 365);
static_assert(DaysInMonth(2100, 2) == 28 && DaysInMonth(2000, 2) == 29);
static_assert(DaysInMonth(2025, 4) == 30 && DaysInMonth(2025, 12) == 31);
// Month numbers outside 1..12 are expected to give 30 rather than fail.
static_assert(DaysInMonth(2025, 0) == 30 && DaysInMonth(2025, 13) == 30);
static_assert(DayOfYear(2024, 12, 31) == 366 && DayOfYear(2023, 3, 1) == 60);
static_assert(DateOfDayOfYear(2024, 60) == CalendarDay{2024, 2, 29});
// Day numbers past the year's end or before its start roll over: day 366 of the common year 2023
// is 1 January 2024.
static_assert(DateOfDayOfYear(2023, 366) == CalendarDay{2024, 1, 1});
static_assert(DateOfDayOfYear(2024, 0) == CalendarDay{2023, 12, 31});
static_assert(WeekdayIndex(2024, 1) == 1);  // Monday
// 4 January 2025 is a Saturday and 3 January a Friday, so this checks both sides of the weekend
// test.
static_assert(IsWeekend(2025, DayOfYear(2025, 1, 4)) && !IsWeekend(2025, DayOfYear(2025, 1, 3)));

// Arguments run year, month, day here; the day-model test defines its own D with the day first.
TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// Day of year as days since 1 January plus one, so 1 January gives 1 and 31 December 2024 gives
// 366.
int ChronoDayOfYear(year_month_day ymd) {
    return static_cast<int>((sys_days{ymd} - sys_days{ymd.year() / January / 1}).count()) + 1;
}

// ISO week by its definition: week 1 is the week holding 4 January.
IsoWeekNumber ChronoIsoWeek(sys_days day) {
    // Subtracting chrono weekdays wraps modulo 7, so a Sunday steps back six days and a Monday
    // steps back none.
    const auto mondayOf = [](sys_days d) { return d - (weekday{d} - Monday); };
    // The Monday of the week that holds 4 January, which is the first day of ISO week 1 of year y.
    const auto week1Monday = [&](int y) { return mondayOf(sys_days{year{y} / January / 4}); };
    const sys_days monday = mondayOf(day);
    int y = static_cast<int>(year_month_day{day}.year());
    // Monday 30 December 2024 equals week1Monday(2025), so that week counts as 2025 week 1; Friday
    // 1 January 2021 has Monday 28 December 2020, which lies before week1Monday(2021) = 4 January,
    // so it counts as 2020.
    if (monday >= week1Monday(y + 1)) {
        ++y;
    } else if (monday < week1Monday(y)) {
        --y;
    }
    // Whole weeks since week 1's Monday, plus one, give the week number.
    return {y, static_cast<int>((monday - week1Monday(y)).count() / 7 + 1)};
}

// Each ASSERT stops the test at the first mismatch, and the scoped trace names that date in the
// failure.
TEST(Dates, EveryDayFrom1900To2100AgreesWithChrono) {
    for (sys_days day = sys_days{1900y / January / 1}; day <= sys_days{2100y / December / 31};
         day += days{1}) {
        const year_month_day ymd{day};
        const int y = static_cast<int>(ymd.year());
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
        const TDateTime date = FromSysDays(day);
        const int doy = DayOfYear(y, m, d);
        const int weekdayIndex = static_cast<int>(weekday{day}.c_encoding());  // 0 = Sunday
        SCOPED_TRACE(DateToText(date));

        ASSERT_EQ(doy, ChronoDayOfYear(ymd));
        ASSERT_EQ(DateOfDayOfYear(y, doy), (CalendarDay{y, m, d}));
        ASSERT_EQ(WeekdayIndex(y, doy), weekdayIndex);
        ASSERT_EQ(WeekdayIndexOfDate(date), weekdayIndex);
        // Adding a fraction of a day checks that these functions look only at the whole day and
        // ignore the time of day.
        ASSERT_EQ(WeekdayIndexOfDate(date + 0.75), weekdayIndex);
        ASSERT_EQ(IsWeekend(y, doy), weekdayIndex == 0 || weekdayIndex == 6);
        ASSERT_EQ(IsSunday(date), weekdayIndex == 0);
        ASSERT_EQ(IsSaturday(date), weekdayIndex == 6);
        ASSERT_EQ(IsoWeek(date + 0.5), ChronoIsoWeek(day));
        ASSERT_EQ(MondayOfWeek(date + 0.5), FromSysDays(day - (weekday{day} - Monday)));
        ASSERT_EQ(YearOf(date), y);
        ASSERT_EQ(MonthOf(date), m);
        ASSERT_EQ(DayOf(date), d);
        ASSERT_EQ(FirstOfMonth(date + 0.5), FromSysDays(sys_days{ymd.year() / ymd.month() / 1}));
        ASSERT_EQ(FirstOfYear(date + 0.5), FromSysDays(sys_days{ymd.year() / January / 1}));
    }
}

// year_month_day_last gives the last day of each month, an independent reference for DaysInMonth.
TEST(Dates, DaysInMonthAgreesWithChrono) {
    for (int y = 1583; y <= 9999; ++y) {
        ASSERT_EQ(DaysInYear(y), year{y}.is_leap() ? 366 : 365) << y;
        for (unsigned m = 1; m <= 12; ++m) {
            ASSERT_EQ(static_cast<unsigned>(DaysInMonth(y, static_cast<int>(m))),
                      static_cast<unsigned>(year_month_day_last{year{y} / month{m} / last}.day()))
                << y << "-" << m;
        }
    }
}

// Days at the turn of the year may belong to the other ISO year: 3 January 2021 still lies in week
// 53 of 2020, and 30 December 2024 already lies in week 1 of 2025.
TEST(Dates, IsoWeekAtTurnsOfTheYear) {
    struct Case {
        TDateTime date;
        IsoWeekNumber expected;
    };
    const Case cases[] = {
        {D(2021, 1, 3), {2020, 53}},   {D(2021, 1, 4), {2021, 1}},  {D(2024, 12, 30), {2025, 1}},
        {D(2024, 12, 29), {2024, 52}}, {D(2027, 1, 1), {2026, 53}}, {D(2026, 12, 31), {2026, 53}},
        {D(2025, 1, 1), {2025, 1}},    {D(2023, 1, 1), {2022, 52}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoWeek(c.date), c.expected) << DateToText(c.date);
    }
}

TEST(Dates, MondayOfWeek) {
    struct Case {
        TDateTime date;
        TDateTime monday;
    };
    const Case cases[] = {
        {D(2023, 1, 1), D(2022, 12, 26)},  // a Sunday at the turn of the year
        {D(2025, 6, 15), D(2025, 6, 9)},   // Sunday: six days back
        {D(2025, 6, 9), D(2025, 6, 9)},    // Monday itself
        {D(2025, 6, 14), D(2025, 6, 9)},   // Saturday
        {D(2025, 1, 1), D(2024, 12, 30)},  // Wednesday at the turn of the year
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MondayOfWeek(c.date), c.monday) << DateToText(c.date);
    }
}

// The tables are padded with spaces to a width counted in characters, not bytes: "März" takes five
// bytes in UTF-8, yet it is padded to nine characters like "Januar".
TEST(Dates, NameTablesArePaddedInCharacters) {
    const auto characters = [](std::string_view s) {
        int n = 0;
        for (unsigned char c : s)
            n += (c & 0xC0) != 0x80;
        return n;
    };
    // When the string is all spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, giving
    // an empty result.
    const auto trimmed = [](std::string_view s) { return s.substr(0, s.find_last_not_of(' ') + 1); };

    const char* months[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                            "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(trimmed(MonthNames[i]), months[i]);
        EXPECT_EQ(characters(MonthNames[i]), 9) << months[i];
    }
    // The day tables hold eight entries, with Sunday at both index 0 and index 7.
    const char* days[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                          "Donnerstag", "Freitag", "Samstag",  "Sonntag"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(trimmed(DayNames[i]), days[i]);
        // "Donnerstag" has ten letters, so it is the one name wider than the nine-character
        // padding.
        EXPECT_EQ(characters(DayNames[i]), i == 4 ? 10 : 9) << days[i];
        EXPECT_EQ(DayShortNames[i], std::string_view(days[i]).substr(0, 2));
    }
    EXPECT_EQ(MonthNames[2], "März     ");
    // Only Saturday and the two Sunday slots carry a class code; the weekday slots are empty
    // strings.
    const std::string_view classes[] = {"So", "", "", "", "", "", "Sa", "So"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DayClassCodes[i], classes[i]) << i;
}

TEST(Dates, FederalStatesTableAndCodes) {
    const char* codes[] = {"BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV",
                           "NI", "NW", "RP", "SL", "SN", "ST", "SH", "TH"};
    const char* names[] = {"Baden-Württemberg",
                           "Bayern",
                           "Berlin",
                           "Brandenburg",
                           "Bremen",
                           "Hamburg",
                           "Hessen",
                           "Mecklenburg-Vorpommern",
                           "Niedersachsen",
                           "Nordrhein-Westfalen",
                           "Rheinland-Pfalz",
                           "Saarland",
                           "Sachsen",
                           "Sachsen-Anhalt",
                           "Schleswig-Holstein",
                           "Thüringen"};
    for (int i = 0; i < kFederalStateCount; ++i) {
        EXPECT_EQ(static_cast<int>(FederalStates[i].State), i);
        EXPECT_EQ(FederalStates[i].Code, codes[i]);
        EXPECT_EQ(FederalStates[i].Name, names[i]);
        EXPECT_EQ(static_cast<int>(StateFromCode(codes[i])), i) << codes[i];
    }
    static_assert(StateFromCode("BW") == TBundesLand::BW && StateFromCode("TH") == TBundesLand::TH);
    static_assert(sizeof(TBundesLand) == 1 && static_cast<int>(TBundesLand::SN) == 12);
    // The lookup is case sensitive and exact: lower case, a trailing space, an empty string or a
    // full name all give SN instead of failing.
    for (const char* unknown : {"sn", "", "bw", "XX", "BW ", "Bayern"}) {
        EXPECT_EQ(StateFromCode(unknown), TBundesLand::SN) << '"' << unknown << '"';
    }
}

TEST(Dates, DateFromText) {
    const TDateTime fallback = D(2000, 1, 1);
    EXPECT_EQ(DateFromText("24.12.2025", fallback), D(2025, 12, 24));
    EXPECT_EQ(DateFromText("1.2.2025", fallback), D(2025, 2, 1));
    // Impossible dates, wrong separators, a missing year and day 0 all give the fallback, while
    // one-digit fields such as "1.2.2025" still parse.
    for (const char* bad : {"", "31.02.2025", "heute", "24.12.", "24-12-2025", "00.01.2025"}) {
        EXPECT_EQ(DateFromText(bad, fallback), fallback) << '"' << bad << '"';
    }
    EXPECT_EQ(DateFromText("x", 0), 0);
}

TEST(Dates, DayText) {
    // The day is always two digits with a leading zero, and the time of day is ignored.
    EXPECT_EQ(DayText(D(2025, 3, 7)), "07");
    EXPECT_EQ(DayText(D(2025, 3, 31) + 0.9), "31");
}

TEST(Dates, SameDayInYearOfAndFullYears) {
    struct Case {
        TDateTime birth;
        TDateTime day;
        TDateTime anniversary;  // SameDayInYearOf(birth, day)
        int fullYears;          // FullYears(birth, day)
    };
    // The anniversary is matched by month and day: for a birth on 1 March 1980, 29 February 2024
    // comes before it, so the age is still 43.
    const Case cases[] = {
        {D(1980, 5, 15), D(2025, 5, 14), D(2025, 5, 15), 44},
        {D(1980, 5, 15), D(2025, 5, 15), D(2025, 5, 15), 45},
        {D(1980, 5, 15), D(2025, 12, 31) + 0.5, D(2025, 5, 15), 45},
        {D(1980, 12, 31), D(2025, 1, 1), D(2025, 12, 31), 44},
        {D(1980, 3, 1), D(2024, 2, 29), D(2024, 3, 1), 43},  // leap year shifts the day of year
        {D(1980, 3, 1), D(2024, 3, 1), D(2024, 3, 1), 44},
        // Born on 29 February: shown and a year older on 28 February in common years.
        {D(2000, 2, 29), D(2023, 2, 27), D(2023, 2, 28), 22},
        {D(2000, 2, 29), D(2023, 2, 28), D(2023, 2, 28), 23},
        {D(2000, 2, 29), D(2023, 3, 1), D(2023, 2, 28), 23},
        {D(2000, 2, 29), D(2024, 2, 28), D(2024, 2, 29), 23},
        {D(2000, 2, 29), D(2024, 2, 29), D(2024, 2, 29), 24},
        {D(2000, 2, 29), D(2100, 6, 1), D(2100, 2, 28), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DateToText(c.birth) + " / " + DateToText(c.day));
        EXPECT_EQ(SameDayInYearOf(c.birth, c.day), c.anniversary);
        EXPECT_EQ(FullYears(c.birth, c.day), c.fullYears);
    }
}

// The day model shows a birthday on D when SameDayInYearOf(B, D) == D, with the age
// FullYears(B, D): each year exactly one day, and the age the year difference on it.
TEST(Dates, EveryBirthdayFallsOnExactlyOneDayAYear) {
    // These birth dates sit at the edges: a leap day, the days either side of it, and both ends of
    // a year.
    for (const TDateTime birth :
         {D(2000, 2, 29), D(1999, 2, 28), D(1999, 3, 1), D(1999, 12, 31), D(1999, 1, 1)}) {
        // The range 2000–2104 covers leap years as well as the common year 2100.
        for (int y = 2000; y <= 2104; ++y) {
            int shown = 0;
            // ++ on a TDateTime steps forward by one whole day.
            for (TDateTime day = D(y, 1, 1); day <= D(y, 12, 31); ++day) {
                if (SameDayInYearOf(birth, day) != day)
                    continue;
                ++shown;
                EXPECT_EQ(FullYears(birth, day), y - YearOf(birth))
                    << DateToText(birth) << " " << DateToText(day);
                // On the day before the anniversary, the age must still be one less than the year
                // difference.
                EXPECT_EQ(FullYears(birth, day - 1), y - YearOf(birth) - 1);
            }
            EXPECT_EQ(shown, 1) << DateToText(birth) << " in " << y;
        }
    }
}

}  // namespace
}  // namespace zim
