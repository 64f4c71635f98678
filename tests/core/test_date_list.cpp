/*
 * Tests the date-list text: items each ended by ";", which are single dates, closed ranges "a-b",
 * or ranges open at either end. Fixed cases check membership, day counts with Saturdays, Sundays
 * and state holidays switched on or off, and adding, removing and compressing single days, down to
 * the exact output text. Randomised tests compare CountListDays with a day-by-day count built on
 * DayClass. They also replay random block edits, each followed by compression, against a std::set
 * of chosen days, checking membership, count and that compressing twice changes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "core/date_list.h"
#include "core/holidays.h"

namespace zim {
namespace {

using enum TBundesLand;

// Whole day numbers from EncodeDate. Adding a fraction gives a time of day, which the list
// functions treat as the same day.
TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

TEST(DateList, DateInList) {
    struct Case {
        const char* list;
        TDateTime date;
        bool expected;
    };
    const char* may = "01.05.2025-03.05.2025;10.05.2025;";
    // "20.05.2025-;" reaches every later day and "-01.01.2025;" every earlier one. Both bounds of
    // a range are inclusive, and spaces and unpadded day or month still parse.
    const Case cases[] = {
        {may, D(2025, 5, 1), true},
        {may, D(2025, 5, 2) + 0.75, true},
        {may, D(2025, 5, 3), true},
        {may, D(2025, 5, 10), true},
        {may, D(2025, 5, 4), false},
        {may, D(2025, 4, 30), false},
        {may, D(2025, 5, 11), false},
        {"20.05.2025-;", D(2025, 5, 20), true},
        {"20.05.2025-;", D(2999, 12, 31), true},
        {"20.05.2025-;", D(2025, 5, 19), false},
        {"-01.01.2025;", D(1900, 1, 1), true},
        {"-01.01.2025;", D(2025, 1, 1), true},
        {"-01.01.2025;", D(2025, 1, 2), false},
        {" 1.5.2025 - 3.5.2025 ;", D(2025, 5, 2), true},
        // Without ";" there is no item.
        {"10.05.2025", D(2025, 5, 10), false},
        {"20.05.2025-", D(2025, 6, 1), false},
        {"01.05.2025;10.05.2025", D(2025, 5, 10), false},
        {"", D(2025, 5, 10), false},
        // Unreadable dates count as day 0.
        {"xx-yy;", D(2025, 5, 10), false},
        {"xx-10.05.2025;", D(2025, 5, 10), true},
        {"10.05.2025-xx;", D(2025, 5, 11), true},
        {"31.02.2025;", D(2025, 3, 3), false},
    };
    // An end that reads as day 0, as in "10.05.2025-xx;", behaves like an open end. A start of day
    // 0 begins at the calendar's first day. "31.02.2025;" does not roll over into March.
    for (const auto& c : cases) {
        EXPECT_EQ(DateInList(c.list, c.date), c.expected) << '"' << c.list << "\" " << DateToText(c.date);
        // A set read once answers alike after its text is gone.
        std::string text = c.list;
        // DateSet parses the list once. Overwriting the text with ";" of the same length then
        // checks that contains answers from the set's own data, not from the string.
        const DateSet set(text);
        text.assign(text.size(), ';');
        EXPECT_EQ(set.contains(c.date), c.expected) << '"' << c.list << "\" " << DateToText(c.date);
    }
}

TEST(DateList, CountListDays) {
    struct Case {
        const char* list;
        bool saturdays, sundays, holidays;
        int expected;
    };
    // December 2025 in Bavaria: 21 working days, 4 Saturdays, 4 Sundays, 2 holidays.
    const char* december = "01.12.2025-31.12.2025;";
    // 01.11.2025 is both a Saturday and a holiday, yet it counts only under the holiday switch, so
    // a day falls into just one class. 06.–08.12.2025 are a Saturday, a Sunday and a Monday. The
    // last-but-one case counts only Monday 01.12, because its second date has no closing ";".
    const Case cases[] = {
        {december, false, false, false, 21},
        {december, true, false, false, 25},
        {december, false, true, false, 25},
        {december, false, false, true, 23},
        {december, true, true, true, 31},
        {"01.11.2025;", true, true, false, 0},  // All Saints on a Saturday is a holiday
        {"01.11.2025;", false, false, true, 1},
        {"06.12.2025;07.12.2025;08.12.2025;", false, false, false, 1},
        {"06.12.2025;07.12.2025;08.12.2025;", true, true, false, 3},
        // An open end counts its first day only; an open start counts from 30.12.1899
        // (Saturday, Sunday, Neujahr, Tuesday).
        {"20.12.2025-;", true, false, false, 1},
        {"20.12.2025-;", false, false, false, 0},
        {"-02.01.1900;", false, false, false, 1},
        {"-02.01.1900;", true, true, true, 4},
        {"01.12.2025;02.12.2025", false, false, false, 1},
        {"", true, true, true, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CountListDays(c.list, BY, c.saturdays, c.sundays, c.holidays), c.expected)
            << '"' << c.list << "\" " << c.saturdays << c.sundays << c.holidays;
    }
    // 31.10.2025 is a Friday, a holiday in SN but not in BY, so the state passed in decides the
    // class.
    EXPECT_EQ(CountListDays("31.10.2025;", SN, false, false, false), 0);
    EXPECT_EQ(CountListDays("31.10.2025;", BY, false, false, false), 1);
}

// The days of a range by class, found by asking every day for its class.
struct DaysByClass {
    int working = 0, saturdays = 0, sundays = 0, holidays = 0;

    // Adds each switched-on class to the working days, the same total CountListDays must give for
    // the same switches.
    int counted(bool sa, bool so, bool ft) const {
        return working + (sa ? saturdays : 0) + (so ? sundays : 0) + (ft ? holidays : 0);
    }
};

DaysByClass CountDayByDay(int first, int last, TBundesLand state) {
    DaysByClass days;
    for (int day = first; day <= last; ++day) {
        // DayClass gives an empty string for a working day and "Sa" or "So" for weekend days. Any
        // other text is counted here as a holiday.
        const std::string dayClass = DayClass(day, state, true);
        if (dayClass.empty())
            ++days.working;
        else if (dayClass == "Sa")
            ++days.saturdays;
        else if (dayClass == "So")
            ++days.sundays;
        else
            ++days.holidays;
    }
    return days;
}

TEST(DateList, CountListDaysAgreesWithCountingDayByDay) {
    // A fixed seed, so a failing round can be reproduced.
    std::mt19937 random(99991231);
    const int lowest = static_cast<int>(D(1900, 1, 1));
    const int highest = static_cast<int>(D(9999, 12, 31));
    std::uniform_int_distribution<int> dayOf(lowest, highest), lengthOf(0, 3 * 366), stateOf(0, 15),
        switchesOf(0, 7);
    for (int round = 0; round < 200; ++round) {
        const int first = dayOf(random);
        // Ranges of up to three years, cut at 31.12.9999 so the end stays a valid date.
        const int last = std::min(first + lengthOf(random), highest);
        const auto state = static_cast<TBundesLand>(stateOf(random));
        const int switches = switchesOf(random);
        // Bit 1 switches Saturdays, bit 2 Sundays and bit 4 holidays, so 0..7 covers all eight
        // combinations.
        const bool sa = switches & 1, so = switches & 2, ft = switches & 4;
        const std::string list = DateToText(first) + "-" + DateToText(last) + ";";
        ASSERT_EQ(CountListDays(list, state, sa, so, ft),
                  CountDayByDay(first, last, state).counted(sa, so, ft))
            << list << " state " << static_cast<int>(state) << " switches " << switches;
    }

    // Open ranges: from 30.12.1899 up to a date, and the whole calendar ("-31.12.9999;").
    const int dayZero = 0;
    for (int round = 0; round < 3; ++round) {
        // Round 0 takes the whole calendar. The other rounds take 31 December of a year from 1900
        // to 2099, because a day number modulo 200 gives 0..199.
        const int last = round == 0 ? highest : static_cast<int>(D(1900 + dayOf(random) % 200, 12, 31));
        const auto state = static_cast<TBundesLand>(stateOf(random));
        const DaysByClass expected = CountDayByDay(dayZero, last, state);
        const std::string list = "-" + DateToText(last) + ";";
        for (int switches = 0; switches < 8; ++switches) {
            const bool sa = switches & 1, so = switches & 2, ft = switches & 4;
            EXPECT_EQ(CountListDays(list, state, sa, so, ft), expected.counted(sa, so, ft))
                << list << " state " << static_cast<int>(state) << " switches " << switches;
            // Ten open items count ten times as much, beside a single date and an open end.
            std::string ten;
            for (int i = 0; i < 10; ++i)
                ten += list;
            // The single date "last;" and the open end "last-;" (which counts only its first day)
            // each add the count of the day last on its own.
            const int single = CountDayByDay(last, last, state).counted(sa, so, ft);
            EXPECT_EQ(
                CountListDays(ten + DateToText(last) + ";" + DateToText(last) + "-;", state, sa, so, ft),
                10 * expected.counted(sa, so, ft) + 2 * single);
        }
    }
}

TEST(DateList, CountListDaysStopsAtTheLargestInt) {
    std::string list;
    // Each "-31.12.9999;" is 12 characters long and counts the whole calendar. A thousand of them
    // exceed the int range.
    for (int i = 0; i < 1000; ++i)
        list += "-31.12.9999;";
    // The total stops at INT_MAX instead of wrapping around.
    EXPECT_EQ(CountListDays(list, BY, true, true, true), std::numeric_limits<int>::max());
    // substr keeps exactly 700 items. 700 × 2958466 = 2070926200 is still below INT_MAX, so this
    // sum must come out exact.
    EXPECT_EQ(CountListDays(list.substr(0, 12 * 700), BY, true, true, true), 700 * 2958466);
}

struct EditCase {
    const char* list;
    TDateTime date;
    const char* expected;
};

// gtest's PrintToString uses this overload to show a failing case as the quoted list followed by
// the date.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << '"' << c.list << "\" " << DateToText(c.date);
}

TEST(DateList, AddDateToList) {
    // A day next to an item's start or end extends that item; any other day becomes a new single
    // item in ascending place. Only the first neighbour grows, so 05.01 joins 01–04 but not 06,
    // and joining the two is left to CompressDateList.
    const EditCase cases[] = {
        {"01.01.2025-03.01.2025;06.01.2025;", D(2025, 1, 4), "01.01.2025-04.01.2025;06.01.2025;"},
        // Only the first neighbour takes the day.
        {"01.01.2025-04.01.2025;06.01.2025;", D(2025, 1, 5), "01.01.2025-05.01.2025;06.01.2025;"},
        {"10.01.2025;20.01.2025;", D(2025, 1, 1) + 0.6, "01.01.2025;10.01.2025;20.01.2025;"},
        {"01.01.2025;10.01.2025;", D(2025, 1, 5), "01.01.2025;05.01.2025;10.01.2025;"},
        {"01.01.2025;10.01.2025;", D(2025, 1, 20), "01.01.2025;10.01.2025;20.01.2025;"},
        {"10.01.2025;", D(2025, 1, 9), "09.01.2025-10.01.2025;"},
        {"10.01.2025;", D(2025, 1, 11), "10.01.2025-11.01.2025;"},
        {"10.01.2025-12.01.2025;", D(2025, 1, 9), "09.01.2025-12.01.2025;"},
        {"", D(2025, 1, 9), "09.01.2025;"},
        // Already there: unchanged, byte for byte.
        {"01.01.2025-05.01.2025;x", D(2025, 1, 3), "01.01.2025-05.01.2025;x"},
        {"1.1.2025;", D(2025, 1, 1), "1.1.2025;"},
        // Copied items keep their own texts.
        {" 1.1.2025-3.1.2025;9.1.2025;", D(2025, 1, 4), " 1.1.2025-04.01.2025;9.1.2025;"},
        {"3.1.2025;", D(2025, 1, 2), "02.01.2025-3.1.2025;"},
        // A text after the last ";" is not an item and is not written back.
        {"01.01.2025;junk", D(2025, 1, 5), "01.01.2025;05.01.2025;"},
        // Open ranges.
        {"20.01.2025-;", D(2025, 1, 19), "19.01.2025-;"},
        {"20.01.2025-;", D(2025, 1, 10), "10.01.2025;20.01.2025-;"},
        {"-10.01.2025;", D(2025, 1, 11), "-11.01.2025;"},
        {"-10.01.2025;", D(2025, 1, 20), "-10.01.2025;20.01.2025;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddDateToList(c.list, c.date), c.expected) << testing::PrintToString(c);
    }
}

TEST(DateList, RemoveDateFromList) {
    // Removing an inner day splits a range in two. Removing an end shortens the range, down to a
    // single date if one day is left, and removing the only day leaves "". Open ranges split into
    // a closed part and a part that stays open.
    const EditCase cases[] = {
        {"01.01.2025-03.01.2025;", D(2025, 1, 2), "01.01.2025;03.01.2025;"},
        {"01.01.2025-05.01.2025;", D(2025, 1, 3), "01.01.2025-02.01.2025;04.01.2025-05.01.2025;"},
        {"01.01.2025-05.01.2025;", D(2025, 1, 1) + 0.5, "02.01.2025-05.01.2025;"},
        {"01.01.2025-05.01.2025;", D(2025, 1, 5), "01.01.2025-04.01.2025;"},
        {"01.01.2025-02.01.2025;", D(2025, 1, 1), "02.01.2025;"},
        {"01.01.2025-02.01.2025;", D(2025, 1, 2), "01.01.2025;"},
        {"01.01.2025;05.01.2025;09.01.2025;", D(2025, 1, 5), "01.01.2025;09.01.2025;"},
        {"05.01.2025;", D(2025, 1, 5), ""},
        // Not there: unchanged, byte for byte.
        {"01.01.2025;05.01.2025;x", D(2025, 1, 3), "01.01.2025;05.01.2025;x"},
        // Copied items and kept bounds keep their own texts.
        {" 1.1.2025-5.1.2025;9.1.2025;", D(2025, 1, 3), " 1.1.2025-02.01.2025;04.01.2025-5.1.2025;9.1.2025;"},
        {"1.1.2025-3.1.2025;", D(2025, 1, 2), "1.1.2025;3.1.2025;"},
        // Open ranges keep their open side.
        {"-05.01.2025;", D(2025, 1, 3), "-02.01.2025;04.01.2025-05.01.2025;"},
        {"01.01.2025-;", D(2025, 1, 3), "01.01.2025-02.01.2025;04.01.2025-;"},
        {"01.01.2025-;", D(2025, 1, 1), "02.01.2025-;"},
        {"01.01.2025-;", D(2025, 1, 2), "01.01.2025;03.01.2025-;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RemoveDateFromList(c.list, c.date), c.expected) << testing::PrintToString(c);
    }
}

TEST(DateList, CompressDateList) {
    struct Case {
        const char* list;
        const char* expected;
    };
    // Items that overlap or touch are joined, dates are rewritten padded, and text after the last
    // ";" is dropped. Open items stay as written and take in no neighbours, while closed items
    // beside them still join, and the open start behind January keeps its place.
    const Case cases[] = {
        {"01.01.2025-04.01.2025;05.01.2025;", "01.01.2025-05.01.2025;"},
        {"01.01.2025-05.01.2025;06.01.2025;", "01.01.2025-06.01.2025;"},
        {"05.01.2025;06.01.2025;", "05.01.2025;06.01.2025;"},
        {"05.01.2025;06.01.2025-08.01.2025;", "05.01.2025;06.01.2025-08.01.2025;"},
        {"01.01.2025-05.01.2025;03.01.2025-10.01.2025;11.01.2025-12.01.2025;20.01.2025;",
         "01.01.2025-12.01.2025;20.01.2025;"},
        {"01.01.2025-10.01.2025;03.01.2025-04.01.2025;", "01.01.2025-10.01.2025;"},
        {"01.01.2025-02.01.2025;04.01.2025-05.01.2025;", "01.01.2025-02.01.2025;04.01.2025-05.01.2025;"},
        {" 1.1.2025-3.1.2025;7.1.2025;", "01.01.2025-03.01.2025;07.01.2025;"},
        {"01.01.2025;x", "01.01.2025;"},
        {"", ""},
        // Open ranges stay as they are and take no neighbours.
        {"20.05.2025-;", "20.05.2025-;"},
        {"-05.01.2025;", "-05.01.2025;"},
        {"01.01.2025-05.01.2025;06.01.2025-;", "01.01.2025-05.01.2025;06.01.2025-;"},
        {"-05.01.2025;06.01.2025-07.01.2025;08.01.2025;", "-05.01.2025;06.01.2025-08.01.2025;"},
        {"01.01.2025-05.01.2025;-10.12.2024;", "01.01.2025-05.01.2025;-10.12.2024;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompressDateList(c.list), c.expected) << '"' << c.list << '"';
    }
}

TEST(DateList, WorkedSequenceOfTheDialog) {
    std::string list = "01.01.2025-03.01.2025;06.01.2025;";
    list = AddDateToList(list, D(2025, 1, 4));
    EXPECT_EQ(list, "01.01.2025-04.01.2025;06.01.2025;");
    list = AddDateToList(list, D(2025, 1, 5));
    EXPECT_EQ(list, "01.01.2025-05.01.2025;06.01.2025;");
    // The two additions leave 01–05 and 06 as separate, touching items; only compressing joins
    // them.
    list = CompressDateList(list);
    EXPECT_EQ(list, "01.01.2025-06.01.2025;");
}

// The dialog adds or removes a block of days and then compresses. Whatever it does, the list
// must hold exactly the days chosen, in ascending, non-overlapping items.
TEST(DateList, EditsAgreeWithASetOfDays) {
    const int firstDay = static_cast<int>(D(2025, 1, 1));
    const int span = 60;
    std::mt19937 random(20250101);
    // coin gives 0..2, so two steps in three add and one removes. Blocks of 1 to 6 days start
    // within the 60-day window.
    std::uniform_int_distribution<int> startOf(0, span - 1), lengthOf(1, 6), coin(0, 2);
    std::set<int> chosen;
    std::string list;
    for (int step = 0; step < 3000; ++step) {
        const bool add = coin(random) != 0;
        const int start = firstDay + startOf(random);
        const int length = lengthOf(random);
        // Days past the window are skipped, so chosen never holds a day outside it.
        for (int day = start; day < start + length && day < firstDay + span; ++day) {
            list = add ? AddDateToList(list, day) : RemoveDateFromList(list, day);
            if (add) {
                chosen.insert(day);
            } else {
                chosen.erase(day);
            }
        }
        list = CompressDateList(list);
        SCOPED_TRACE(list);
        // Two days on either side of the window are checked too, to catch items that spread beyond
        // their days.
        for (int day = firstDay - 2; day < firstDay + span + 2; ++day) {
            ASSERT_EQ(DateInList(list, day), chosen.count(day) == 1) << DateToText(day) << " step " << step;
        }
        // With every switch on each day counts, so the count must equal the number of chosen days.
        ASSERT_EQ(CountListDays(list, BY, true, true, true), static_cast<int>(chosen.size()));
        // Compressing again changes nothing.
        ASSERT_EQ(CompressDateList(list), list);
    }
}

}  // namespace
}  // namespace zim
