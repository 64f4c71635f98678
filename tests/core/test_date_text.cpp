// DateFromText reads the stored form "dd.mm.yyyy" on a path of its own; it must agree with
// the general reader TryTextToDate on every text of that shape.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "core/dates.h"

namespace zim {
namespace {

TEST(DateText, StoredFormAgreesWithTheGeneralReaderOnEveryDay) {
    constexpr TDateTime kFallback = -1;
    // Every day of the first and last years of the date type and of the years in use.
    const std::pair<int, int> ranges[] = {{1, 3}, {1582, 2500}, {9997, 9999}};
    for (const auto& [firstYear, lastYear] : ranges) {
        const int first = WholeDay(EncodeDate(firstYear, 1, 1));
        const int last = WholeDay(EncodeDate(lastYear, 12, 31));
        for (int day = first; day <= last; ++day) {
            const std::string text = DateToText(day);
            TDateTime general = 0;
            ASSERT_TRUE(TryTextToDate(text, general)) << text;
            ASSERT_EQ(general, day) << text;
            ASSERT_EQ(DateFromText(text, kFallback), day) << text;
        }
    }
}

TEST(DateText, ImpossibleDatesOfTheStoredShapeGiveTheDefault) {
    constexpr TDateTime kFallback = -1;
    char text[16];
    for (int year : {0, 1, 1600, 1899, 1900, 2000, 2023, 2024, 2100, 9999}) {
        for (int month = 0; month <= 99; ++month) {
            for (int day = 0; day <= 99; ++day) {
                std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
                TDateTime expected = 0;
                if (!TryTextToDate(text, expected))
                    expected = kFallback;
                ASSERT_EQ(DateFromText(text, kFallback), expected) << text;
            }
        }
    }
    // Same length and dots, but not all digits: the general reader decides.
    for (const char* odd : {" 1.01.2024", "01.0a.2024", "+1.01.2024", "01.01.-024", "01.01.20 4"}) {
        TDateTime expected = 0;
        if (!TryTextToDate(odd, expected))
            expected = kFallback;
        EXPECT_EQ(DateFromText(odd, kFallback), expected) << '"' << odd << '"';
    }
}

}  // namespace
}  // namespace zim
