/*
 * Checks the German public-holiday calendar on several fronts. Easter is tested against an
 * independent algorithm and against known dates. Each state's complete list of holidays is
 * compared for one year before and one year after the recent changes of law, and single changes
 * are checked year by year. Further tests cover the edge cases of the lookup by day of year, the
 * DayClass labels, and the DayCounts filters with CountDays. CountDays is finally compared with a
 * day-by-day count over random multi-year ranges. The loops rely on TBundesLand ordinals 0 to
 * kFederalStateCount-1 being the states, and on FederalStates being indexed by that ordinal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/holidays.h"

namespace zim {
namespace {

using enum TBundesLand;

// As static_asserts these require EasterDayOfYear and DayOfYear to work at compile time. 22 March,
// as in 2285, is the earliest date Easter can fall on.
static_assert(EasterDayOfYear(2024) == DayOfYear(2024, 3, 31));
static_assert(EasterDayOfYear(2285) == DayOfYear(2285, 3, 22));

// The whole part of a TDateTime is the day; later tests add fractions to show that the time of day
// is ignored.
TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// Casts any ordinal, including ones outside the enumeration, so loops can cover every state and
// one beyond.
TBundesLand State(int ordinal) {
    return static_cast<TBundesLand>(ordinal);
}

// Anonymous Gregorian algorithm (Meeus), independent of the computus under test.
CalendarDay MeeusEaster(int y) {
    // Worked for 2024: a=10, b=20, c=24, d=5, e=0, f=1, g=6, h=4, i=6, k=0, l=5, m=0. So
    // h+l-7m+114 = 123, giving month 123/31 = 3 and day 123%31+1 = 31, which is 31 March and
    // matches the static_assert above.
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    return {y, (h + l - 7 * m + 114) / 31, (h + l - 7 * m + 114) % 31 + 1};
}

// 1583 is the first full Gregorian year. ASSERT stops at the first mismatch instead of reporting
// thousands.
TEST(Holidays, EasterAgreesWithMeeusFrom1583To9999) {
    for (int y = 1583; y <= 9999; ++y) {
        ASSERT_EQ(DateOfDayOfYear(y, EasterDayOfYear(y)), MeeusEaster(y)) << y;
    }
}

TEST(Holidays, KnownEasterSundays) {
    const CalendarDay known[] = {{1954, 4, 18}, {1981, 4, 19}, {2008, 3, 23}, {2011, 4, 24}, {2024, 3, 31},
                                 {2025, 4, 20}, {2038, 4, 25}, {2049, 4, 18}, {2285, 3, 22}};
    for (const auto& e : known) {
        EXPECT_EQ(DateOfDayOfYear(e.year, EasterDayOfYear(e.year)), e) << e.year;
        // Checks that the lookup by date agrees with the day-of-year computation for the same
        // Sunday.
        EXPECT_EQ(HolidayNameOfDate(BE, D(e.year, e.month, e.day)), "Ostersonntag") << e.year;
    }
}

// "dd.mm name" of every holiday of the year in the state.
std::vector<std::string> HolidaysOfYear(int year, TBundesLand state) {
    std::vector<std::string> result;
    // Runs to DaysInYear, so 366 is included in leap years.
    for (int doy = 1; doy <= DaysInYear(year); ++doy) {
        const std::string name = HolidayName(year, doy, state);
        if (name.empty())
            continue;
        const CalendarDay day = DateOfDayOfYear(year, doy);
        char buf[16];
        // Zero-padded "dd.mm" keeps the strings comparable; the 16-byte buffer holds the five
        // characters and the terminator.
        std::snprintf(buf, sizeof buf, "%02d.%02d", day.day, day.month);
        result.push_back(std::string(buf) + " " + name);
    }
    return result;
}

// Takes its argument by value so it can sort a copy.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// everywhere lists the holidays shared by all states and byState each state's additions. Every
// state needs an entry, even an empty one.
struct YearOfHolidays {
    int year;
    std::vector<std::string> everywhere;
    std::map<TBundesLand, std::vector<std::string>> byState;
};

// 2016 lies before every change of holiday law since; 2025 after all of them.
const YearOfHolidays kYears[] = {
    {2016,
     {"01.01 Neujahr", "25.03 Karfreitag", "27.03 Ostersonntag", "28.03 Ostermontag", "01.05 Maifeiertag",
      "05.05 Himmelfahrt", "15.05 Pfingstsonntag", "16.05 Pfingstmontag", "03.10 Tag der Einheit",
      "25.12 Weihnachten", "26.12 Weihnachten"},
     {
         {BW, {"06.01 Heilige Drei Könige", "26.05 Fronleichnam", "01.11 Allerheiligen"}},
         {BY,
          {"06.01 Heilige Drei Könige", "26.05 Fronleichnam", "15.08 Mariä Aufnahme", "01.11 Allerheiligen"}},
         {BE, {}},
         {BB, {"31.10 Reformationstag"}},
         {HB, {}},
         {HH, {}},
         {HE, {"26.05 Fronleichnam"}},
         {MV, {"31.10 Reformationstag"}},
         {NI, {}},
         {NW, {"26.05 Fronleichnam", "01.11 Allerheiligen"}},
         {RP, {"26.05 Fronleichnam", "01.11 Allerheiligen"}},
         {SL, {"26.05 Fronleichnam", "15.08 Mariä Aufnahme", "01.11 Allerheiligen"}},
         {SN, {"31.10 Reformationstag", "16.11 Buß-und Bettag"}},
         {ST, {"06.01 Heilige Drei Könige", "31.10 Reformationstag"}},
         {SH, {}},
         {TH, {"31.10 Reformationstag"}},
     }},
    {2025,
     {"01.01 Neujahr", "18.04 Karfreitag", "20.04 Ostersonntag", "21.04 Ostermontag", "01.05 Maifeiertag",
      "29.05 Himmelfahrt", "08.06 Pfingstsonntag", "09.06 Pfingstmontag", "03.10 Tag der Einheit",
      "25.12 Weihnachten", "26.12 Weihnachten"},
     {
         {BW, {"06.01 Heilige Drei Könige", "19.06 Fronleichnam", "01.11 Allerheiligen"}},
         {BY,
          {"06.01 Heilige Drei Könige", "19.06 Fronleichnam", "15.08 Mariä Aufnahme", "01.11 Allerheiligen"}},
         {BE, {"08.03 Frauentag", "08.05 Tag der Befreiung"}},
         {BB, {"31.10 Reformationstag"}},
         {HB, {"31.10 Reformationstag"}},
         {HH, {"31.10 Reformationstag"}},
         {HE, {"19.06 Fronleichnam"}},
         {MV, {"08.03 Frauentag", "31.10 Reformationstag"}},
         {NI, {"31.10 Reformationstag"}},
         {NW, {"19.06 Fronleichnam", "01.11 Allerheiligen"}},
         {RP, {"19.06 Fronleichnam", "01.11 Allerheiligen"}},
         {SL, {"19.06 Fronleichnam", "15.08 Mariä Aufnahme", "01.11 Allerheiligen"}},
         {SN, {"31.10 Reformationstag", "19.11 Buß-und Bettag"}},
         {ST, {"06.01 Heilige Drei Könige", "31.10 Reformationstag"}},
         {SH, {"31.10 Reformationstag"}},
         {TH, {"20.09 Weltkindertag", "31.10 Reformationstag"}},
     }},
};

// The expected list is built as the nationwide holidays plus the state's own, and both sides are
// sorted. Order therefore does not matter, but a missing or doubled holiday does. The two
// "Weihnachten" entries differ by their date prefix.
TEST(Holidays, EveryHolidayOfTheYearPerState) {
    for (const auto& y : kYears) {
        // Guards against a state being left out of the table and so going untested.
        ASSERT_EQ(y.byState.size(), static_cast<std::size_t>(kFederalStateCount));
        for (const auto& [state, extra] : y.byState) {
            std::vector<std::string> expected = y.everywhere;
            expected.insert(expected.end(), extra.begin(), extra.end());
            EXPECT_EQ(Sorted(HolidaysOfYear(y.year, state)), Sorted(expected))
                << y.year << " " << FederalStates[static_cast<int>(state)].Code;
        }
    }
}

// The dates around each change check the first year it applies and the year before.
// Reformationstag starts in 2017 in HB and in 2018 in HH, NI and SH, and is in BW only in 2017.
// Frauentag starts in 2019 in BE and 2023 in MV, Weltkindertag in 2019 in TH, and "Tag der
// Befreiung" in BE falls only in 2020 and 2025.
TEST(Holidays, ChangesTakeEffectInTheirYear) {
    struct Case {
        TBundesLand state;
        TDateTime date;
        const char* name;
    };
    const Case cases[] = {
        {HB, D(2016, 10, 31), ""},
        {HB, D(2017, 10, 31), "Reformationstag"},
        {HB, D(2018, 10, 31), "Reformationstag"},
        {HH, D(2016, 10, 31), ""},
        {HH, D(2018, 10, 31), "Reformationstag"},
        {NI, D(2016, 10, 31), ""},
        {NI, D(2018, 10, 31), "Reformationstag"},
        {SH, D(2016, 10, 31), ""},
        {SH, D(2018, 10, 31), "Reformationstag"},
        {SH, D(2040, 10, 31), "Reformationstag"},
        {BW, D(2016, 10, 31), ""},
        {BW, D(2017, 10, 31), "Reformationstag"},
        {BW, D(2018, 10, 31), ""},
        {BE, D(2018, 10, 31), ""},
        {BB, D(1950, 10, 31), "Reformationstag"},
        {BE, D(2018, 3, 8), ""},
        {BE, D(2019, 3, 8), "Frauentag"},
        {BE, D(2030, 3, 8), "Frauentag"},
        {MV, D(2022, 3, 8), ""},
        {MV, D(2023, 3, 8), "Frauentag"},
        {BB, D(2023, 3, 8), ""},
        {TH, D(2018, 9, 20), ""},
        {TH, D(2019, 9, 20), "Weltkindertag"},
        {TH, D(2030, 9, 20), "Weltkindertag"},
        {BE, D(2019, 9, 20), ""},
        {BE, D(2019, 5, 8), ""},
        {BE, D(2020, 5, 8), "Tag der Befreiung"},
        {BE, D(2021, 5, 8), ""},
        {BE, D(2024, 5, 8), ""},
        {BE, D(2025, 5, 8), "Tag der Befreiung"},
        {BE, D(2026, 5, 8), ""},
        {BB, D(2020, 5, 8), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HolidayNameOfDate(c.state, c.date), c.name)
            << FederalStates[static_cast<int>(c.state)].Code << " " << DateToText(c.date);
    }
    // 31 October 2017 must be Reformationstag in every state.
    for (int s = 0; s < kFederalStateCount; ++s) {
        EXPECT_EQ(HolidayNameOfDate(State(s), D(2017, 10, 31)), "Reformationstag") << s;
    }
}

TEST(Holidays, AscensionOnFirstOfMayWins) {
    for (int s = 0; s < kFederalStateCount; ++s) {
        // In 2008 Ascension fell on 1 May. A day carries one name, and it must be Himmelfahrt
        // rather than Maifeiertag.
        EXPECT_EQ(HolidayNameOfDate(State(s), D(2008, 5, 1)), "Himmelfahrt") << s;
    }
}

TEST(Holidays, DayOfPrayerAndRepentanceOnlyInSaxony) {
    for (const TDateTime day : {D(2023, 11, 22), D(2024, 11, 20), D(2025, 11, 19), D(2026, 11, 18)}) {
        for (int s = 0; s < kFederalStateCount; ++s) {
            EXPECT_EQ(HolidayNameOfDate(State(s), day), State(s) == SN ? "Buß-und Bettag" : "")
                << s << " " << DateToText(day);
        }
    }
    // Always the Wednesday between 16 and 22 November, and the only one.
    using namespace std::chrono;
    // std::chrono gives the weekday independently of the code under test. For each November day
    // from 1900 to 2100, the holiday must hold exactly when the day is a Wednesday from the 16th
    // to the 22nd; in 2025 that is the 19th.
    for (int y = 1900; y <= 2100; ++y) {
        for (int d = 1; d <= 30; ++d) {
            const sys_days day{year{y} / November / d};
            const bool expected = weekday{day} == Wednesday && d >= 16 && d <= 22;
            ASSERT_EQ(HolidayNameOfDate(SN, FromSysDays(day)) == "Buß-und Bettag", expected)
                << y << "-11-" << d;
        }
    }
}

TEST(Holidays, StateOutsideTheEnumerationHasOnlyNationwideHolidays) {
    // Ordinals that name no state still get the nationwide holidays. Every state-specific day is
    // empty for them, even 31 October 2017, which every listed state has.
    for (const int ordinal : {16, 200, 255}) {
        const TBundesLand state = State(ordinal);
        EXPECT_EQ(HolidayNameOfDate(state, D(2025, 1, 1)), "Neujahr");
        EXPECT_EQ(HolidayNameOfDate(state, D(2025, 6, 9)), "Pfingstmontag");
        for (const TDateTime day : {D(2025, 1, 6), D(2025, 6, 19), D(2025, 8, 15), D(2017, 10, 31),
                                    D(2025, 11, 1), D(2025, 11, 19), D(2025, 3, 8)}) {
            EXPECT_EQ(HolidayNameOfDate(state, day), "") << ordinal << " " << DateToText(day);
        }
    }
}

// The lookup by day of year returns empty for days outside the year rather than failing. In leap
// year 2024, day 366 is 31 December and day 360 is 25 December, because 335 days lie before 1
// December.
TEST(Holidays, DayOfYearOutsideTheYearIsNoHoliday) {
    EXPECT_EQ(HolidayName(2025, 0, BY), "");
    EXPECT_EQ(HolidayName(2025, 366, BY), "");
    EXPECT_EQ(HolidayName(2025, -5, BY), "");
    EXPECT_EQ(HolidayName(2024, 366, BY), "");  // 31 December
    EXPECT_EQ(HolidayName(2024, 360, BY), "Weihnachten");
}

// With withHolidays set, a holiday gives "FT" and wins over the weekend labels "Sa" and "So".
// Otherwise weekends get their label and other days an empty string. The 0.99 fraction shows the
// time of day is ignored.
TEST(Holidays, DayClass) {
    struct Case {
        TDateTime date;
        TBundesLand state;
        bool withHolidays;
        const char* expected;
    };
    const Case cases[] = {
        {D(2025, 6, 10), BY, true, ""},     // Tuesday
        {D(2025, 6, 14), BY, true, "Sa"},   //
        {D(2025, 6, 15), BY, true, "So"},   //
        {D(2025, 6, 19), BY, true, "FT"},   // Fronleichnam, Thursday
        {D(2025, 6, 19), HB, true, ""},     //   not in Bremen
        {D(2025, 6, 19), BY, false, ""},    //
        {D(2025, 4, 20), BY, true, "FT"},   // Easter Sunday: the holiday wins
        {D(2025, 4, 20), BY, false, "So"},  //
        {D(2025, 11, 1), BY, true, "FT"},   // All Saints on a Saturday
        {D(2025, 11, 1), BY, false, "Sa"},  //
        {D(2025, 6, 14) + 0.99, BY, true, "Sa"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayClass(c.date, c.state, c.withHolidays), c.expected)
            << DateToText(c.date) << " " << c.withHolidays;
    }
}

// The table shows the filters. Filter 0 drops holidays; filter 1 drops Sundays and holidays;
// filter 2 drops weekends and holidays; filter 3 counts every day. A filter outside 0 to 3 counts
// every day.
TEST(Holidays, DayCountsPerFilter) {
    struct Case {
        TDateTime date;
        bool counts[4];  // filter 0, 1, 2, 3
    };
    const Case cases[] = {
        {D(2025, 6, 10), {true, true, true, true}},     // Tuesday
        {D(2025, 6, 14), {true, true, false, true}},    // Saturday
        {D(2025, 6, 15), {true, false, false, true}},   // Sunday
        {D(2025, 6, 19), {false, false, false, true}},  // Fronleichnam in BY
        {D(2025, 4, 20), {false, false, false, true}},  // Easter Sunday
        {D(2025, 11, 1), {false, false, false, true}},  // All Saints, Saturday
    };
    for (const auto& c : cases) {
        for (int filter = 0; filter < 4; ++filter) {
            EXPECT_EQ(DayCounts(filter, BY, c.date), c.counts[filter])
                << DateToText(c.date) << " filter " << filter;
        }
        for (const DayFilter other : {-1, 4, 99})
            EXPECT_TRUE(DayCounts(other, BY, c.date));
    }
    // 31 October 2025 is a holiday in SN but an ordinary Friday in BW, so the filter depends on
    // the state.
    EXPECT_FALSE(DayCounts(kWithoutHolidays, SN, D(2025, 10, 31)));
    EXPECT_TRUE(DayCounts(kWithoutHolidays, BW, D(2025, 10, 31)));
}

// Counts whole days from first to last inclusive, ignoring fractions; last before first gives 0.
// December 2025 has 31 days, 8 of them weekend days, plus two holidays on weekdays. So filter 0
// gives 31-2=29, filter 1 gives 31-4-2=25, filter 2 gives 31-8-2=21, and filters 3 and 7 give 31.
TEST(Holidays, CountDays) {
    struct Case {
        DayFilter filter;
        TBundesLand state;
        TDateTime first;
        TDateTime last;
        int expected;
    };
    // December 2025: Monday 1st; weekend days 6/7, 13/14, 20/21, 27/28; Christmas Thursday and Friday.
    const TDateTime first = D(2025, 12, 1);
    const TDateTime last = D(2025, 12, 31);
    const Case cases[] = {
        {0, BY, first, last, 29},
        {1, BY, first, last, 25},
        {2, BY, first, last, 21},
        {3, BY, first, last, 31},
        {7, BY, first, last, 31},
        {2, BY, first + 0.9, last + 0.1, 21},
        {3, BY, first, first, 1},
        {3, BY, first + 0.5, first + 0.25, 1},
        {0, BY, first, first, 1},
        {3, BY, last, first, 0},
        {0, BY, D(2025, 12, 25), D(2025, 12, 25), 0},
        {3, SN, D(2024, 1, 1), D(2024, 12, 31), 366},
        // 2025 in Saxony: 104 weekend days, 13 holidays (11 nationwide and 2 of its own), of which
        // only Ostersonntag and Pfingstsonntag fall on a weekend.
        {0, SN, D(2025, 1, 1), D(2025, 12, 31), 365 - 13},
        {2, SN, D(2025, 1, 1), D(2025, 12, 31), 365 - 104 - 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountDays(c.filter, c.state, c.first, c.last), c.expected)
            << "filter " << c.filter << " " << DateToText(c.first) << " - " << DateToText(c.last);
    }
}

// The counting by weekday arithmetic against the plain test of every single day: all states (and
// one outside the enumeration), every filter, ranges that start and end anywhere in a year and run
// over several years, including the holiday changes of 2017 to 2025.
TEST(Holidays, CountDaysAgreesWithTestingEveryDay) {
    // The reference count calls DayCounts on each day number in turn, relying on an int converting
    // to a TDateTime of that day.
    const auto everyDay = [](DayFilter filter, TBundesLand state, int first, int last) {
        int count = 0;
        for (int day = first; day <= last; ++day)
            count += DayCounts(filter, state, day) ? 1 : 0;
        return count;
    };
    // The fixed seed makes every run identical. The failure message gives state, filter, start and
    // length so a case can be replayed.
    std::mt19937 random(20261213);
    const int from = static_cast<int>(D(1990, 1, 1));
    const int to = static_cast<int>(D(2040, 12, 31));
    // `<=` takes in one ordinal past the last state.
    for (int state = 0; state <= kFederalStateCount; ++state) {
        for (int run = 0; run < 60; ++run) {
            const int first = std::uniform_int_distribution<int>(from, to)(random);
            // Every third run spans up to 4000 days, more than ten years, and the others up to
            // 400, so both long and short ranges are compared.
            const int length = std::uniform_int_distribution<int>(0, run % 3 == 0 ? 4000 : 400)(random);
            for (DayFilter filter = 0; filter <= 3; ++filter) {
                ASSERT_EQ(CountDays(filter, State(state), first, first + length),
                          everyDay(filter, State(state), first, first + length))
                    << "state " << state << " filter " << filter << " " << DateToText(first) << " + "
                    << length;
            }
        }
    }
}

}  // namespace
}  // namespace zim
