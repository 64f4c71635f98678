/*
 * Tests how a day record is filled from the calendar INI file: birthdays, appointments, cycles,
 * periods and multi-date entries, their weekday and holiday filters, age texts and the countdown.
 * The fixture writes a file into a temporary home, opens it, loads its key lists with
 * LoadEntryKeys, then fills one day with FillDayFromRecord. The tests show that keys are taken
 * only when loaded, while values are read again on every fill. Later tests cover where the display
 * window starts, building a day list with BuildDays and reading it with FindDay, and that a list
 * built once matches filling each day from the file.
 */
#include <gtest/gtest.h>

#include "core/dates.h"
#include "core/day_model.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace zim {
namespace {

// Arguments run day, month, year here, in the order of the stored "dd.mm.yyyy" texts.
TDateTime D(int d, int m, int y) {
    return EncodeDate(y, m, d);
}

class DayModelTest : public test::TempHome {
protected:
    // Writes the data file, loads its key lists and returns the filled day.
    TKalenderTagRecord Fill(const std::string& content, TDateTime date, TDateTime reference = 0,
                            TBundesLand state = TBundesLand::SN) {
        writeFile(path(), content);
        // Each call replaces the previous file object, so a fill reads only the content just
        // written.
        ini_ = std::make_unique<IniFile>(path());
        LoadEntryKeys(*ini_);
        TKalenderTagRecord day;
        day.Date = date;
        // A reference of 0 means none was given, so the day becomes its own reference date; the
        // countdown counts from it.
        day.ReferenceDate = reference == 0 ? date : reference;
        FillDayFromRecord(ini_.get(), day, state);
        return day;
    }
    std::string path() const { return root() + "zimWandblatt.ini"; }
    std::unique_ptr<IniFile> ini_;
};

// Kinds come out in the fixed order G, T, Y, Z, M, whatever order the sections have in the file.
TEST_F(DayModelTest, EntriesComeInKindOrderThenFileOrder) {
    const std::string data =
        "[Multi]\n0000=Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;\n"
        "[Zeitraum]\n0000=01.01.2010;13.01.2010;Ferien;clGreen;3;\n"
        "[Zyklisch]\n0000=07.01.2010;14;Altpapier;clYellow;3;\n"
        "[Termine]\nb=07.01.2010;Zweiter;clRed;\na=07.01.2010;Erster;$00A56E3A;\n"
        "[Geburtstage]\n0000=07.01.1950;Opa;clFuchsia;\n";
    const auto day = Fill(data, D(7, 1, 2010));
    // The birthday text starts with the age, 2010 − 1950 = 60. The two appointments keep their
    // file order b then a, not key order.
    EXPECT_EQ(day.Texts, "60 Opa;Zweiter;Erster;Altpapier;Ferien;Training;");
    EXPECT_EQ(day.Kinds, "G;T;T;Y;Z;M;");
    // Colours pass through unchanged, including the "$" hex form.
    EXPECT_EQ(day.Colors, "clFuchsia;clRed;$00A56E3A;clYellow;clGreen;clLime;");
}

// Taken together, the cases show these rules. Birthdays repeat yearly, even before the birth year.
// A cycle repeats every interval days, both before and after its first date; an interval of 0 or
// text shows only on that date, and a negative one is not seen on a later cycle day. Filter 2
// hides Saturdays, Sundays and holidays, filter 1 hides Sundays, and filter 3 or no filter shows
// every tested day. A reversed or open-ended period never shows, and a Multi list needs its
// closing ";".
TEST_F(DayModelTest, WhichDaysAnEntryFallsOn) {
    struct Case {
        const char* what;
        std::string data;
        TDateTime date;
        bool shows;
    } cases[] = {
        {"birthday every year", "[Geburtstage]\n0=12.03.1976;X;c;\n", D(12, 3, 2024), true},
        {"birthday before birth", "[Geburtstage]\n0=12.03.1976;X;c;\n", D(12, 3, 1970), true},
        {"birthday other day", "[Geburtstage]\n0=12.03.1976;X;c;\n", D(13, 3, 2024), false},
        {"unreadable birthday on 30 Dec", "[Geburtstage]\n0=kaputt;X;c;\n", D(30, 12, 2024), true},
        {"unreadable appointment not on 30 Dec", "[Termine]\n0=kaputt;X;c;\n", D(30, 12, 2024), false},
        {"29 Feb in leap year", "[Geburtstage]\n0=29.02.2000;X;c;\n", D(29, 2, 2024), true},
        {"29 Feb on 28 Feb otherwise", "[Geburtstage]\n0=29.02.2000;X;c;\n", D(28, 2, 2025), true},
        {"29 Feb not on 1 Mar", "[Geburtstage]\n0=29.02.2000;X;c;\n", D(1, 3, 2025), false},
        {"29 Feb not on 28 Feb of leap year", "[Geburtstage]\n0=29.02.2000;X;c;\n", D(28, 2, 2024), false},
        {"cycle after first", "[Zyklisch]\n0=10.01.2025;7;X;c;3;\n", D(17, 1, 2025), true},
        {"cycle before first", "[Zyklisch]\n0=10.01.2025;7;X;c;3;\n", D(3, 1, 2025), true},
        {"cycle off day", "[Zyklisch]\n0=10.01.2025;7;X;c;3;\n", D(4, 1, 2025), false},
        {"interval 0 on first date", "[Zyklisch]\n0=10.01.2025;0;X;c;3;\n", D(10, 1, 2025), true},
        {"interval 0 elsewhere", "[Zyklisch]\n0=10.01.2025;0;X;c;3;\n", D(11, 1, 2025), false},
        {"interval negative elsewhere", "[Zyklisch]\n0=10.01.2025;-7;X;c;3;\n", D(17, 1, 2025), false},
        {"interval text", "[Zyklisch]\n0=10.01.2025;abc;X;c;3;\n", D(10, 1, 2025), true},
        {"cycle filter 2 on Saturday", "[Zyklisch]\n0=04.01.2025;7;X;c;2;\n", D(11, 1, 2025), false},
        {"period inside", "[Zeitraum]\n0=01.07.2010;13.08.2010;X;c;3;\n", D(1, 7, 2010), true},
        {"period last day", "[Zeitraum]\n0=01.07.2010;13.08.2010;X;c;3;\n", D(13, 8, 2010), true},
        {"period after", "[Zeitraum]\n0=01.07.2010;13.08.2010;X;c;3;\n", D(14, 8, 2010), false},
        {"period filter 2 Sunday", "[Zeitraum]\n0=01.07.2010;13.08.2010;X;c;2;\n", D(4, 7, 2010), false},
        {"period filter 2 holiday", "[Zeitraum]\n0=01.01.2025;31.12.2025;X;c;2;\n", D(1, 5, 2025), false},
        {"period filter missing is every day", "[Zeitraum]\n0=01.07.2010;13.08.2010;X;c;\n", D(4, 7, 2010),
         true},
        {"period reversed", "[Zeitraum]\n0=13.08.2010;01.07.2010;X;c;3;\n", D(1, 8, 2010), false},
        {"period without end", "[Zeitraum]\n0=01.07.2010;;X;c;3;\n", D(1, 7, 2010), false},
        {"multi single date", "[Multi]\n0=X;c;3;04.01.2010;06.01.2010-08.01.2010;\n", D(4, 1, 2010), true},
        {"multi range", "[Multi]\n0=X;c;3;04.01.2010;06.01.2010-08.01.2010;\n", D(7, 1, 2010), true},
        {"multi gap", "[Multi]\n0=X;c;3;04.01.2010;06.01.2010-08.01.2010;\n", D(5, 1, 2010), false},
        {"multi without closing ;", "[Multi]\n0=X;c;3;04.01.2010\n", D(4, 1, 2010), false},
        {"multi filter 1 Sunday", "[Multi]\n0=X;c;1;01.01.2010-31.01.2010;\n", D(3, 1, 2010), false},
    };
    for (const auto& c : cases) {
        const auto day = Fill(c.data, c.date);
        // A day counts as showing an entry when its text list is not empty.
        EXPECT_EQ(!day.Texts.empty(), c.shows) << c.what;
    }
}

TEST_F(DayModelTest, AgeTextsAndEmptyItems) {
    auto day = Fill("[Geburtstage]\n0=12.03.1976;Anna;clRed;\n", D(12, 3, 2024));
    EXPECT_EQ(day.Texts, "48 Anna;");
    day = Fill("[Geburtstage]\n0=12.03.1976;Anna;clRed;\n", D(12, 3, 1970));
    // Before the birth year the age is negative: 1970 − 1976 = −6.
    EXPECT_EQ(day.Texts, "-6 Anna;");
    day = Fill("[Geburtstage]\n0=29.02.2000;Leo;c;\n", D(28, 2, 2025));
    EXPECT_EQ(day.Texts, "25 Leo;");
    // An empty text keeps its place in all three lists.
    day = Fill("[Termine]\n0=01.02.2025;;clRed;\n1=01.02.2025;Zwei;clLime;\n", D(1, 2, 2025));
    EXPECT_EQ(day.Texts, ";Zwei;");
    EXPECT_EQ(day.Kinds, "T;T;");
    EXPECT_EQ(day.Colors, "clRed;clLime;");
    // A T line without a colour still shows.
    day = Fill("[Termine]\n0=01.02.2025;Ohne Farbe\n", D(1, 2, 2025));
    EXPECT_EQ(day.Texts, "Ohne Farbe;");
    // A missing colour still adds an empty item, so the three lists keep the same number of items.
    EXPECT_EQ(day.Colors, ";");
}

// The countdown runs only from the reference date to the target date. 1 December gives 23, the
// target day gives 0, and days before the reference or after the target give nothing.
TEST_F(DayModelTest, Countdown) {
    const std::string data = "[Standard]\nCountdownDatum=24.12.2025\nCountdownATM=3\n";
    struct Case {
        TDateTime date;
        TDateTime reference;
        const char* expected;
    } cases[] = {
        {D(23, 12, 2025), D(1, 12, 2025), "1"}, {D(24, 12, 2025), D(1, 12, 2025), "0"},
        {D(25, 12, 2025), D(1, 12, 2025), ""},  {D(30, 11, 2025), D(1, 12, 2025), ""},
        {D(1, 12, 2025), D(1, 12, 2025), "23"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fill(data, c.date, c.reference).CountdownText, c.expected) << DateToText(c.date);
    }
    // Filter 0: a holiday shows no number and is not counted.
    const std::string holidays = "[Standard]\nCountdownDatum=27.12.2025\nCountdownATM=0\n";
    EXPECT_EQ(Fill(holidays, D(25, 12, 2025)).CountdownText, "");
    // With filter 0, 25 and 26 December are holidays and are not counted, so from 24 December only
    // 27 December remains, giving 1.
    EXPECT_EQ(Fill(holidays, D(24, 12, 2025)).CountdownText, "1");
    // No countdown without a date or with the date of day 0.
    EXPECT_EQ(Fill("[Standard]\nCountdownATM=3\n", D(1, 1, 2025)).CountdownText, "");
    EXPECT_EQ(Fill("[Standard]\nCountdownDatum=30.12.1899\n", D(1, 1, 1899)).CountdownText, "");
}

// The key list is a snapshot taken at load time: key 0001, added later, is never read, while key
// 0000 shows its new value.
TEST_F(DayModelTest, ValuesAreReadAgainButKeysOnlyWhenLoaded) {
    writeFile(path(), "[Termine]\n0000=01.02.2025;Alt;c;\n");
    IniFile ini(path());
    LoadEntryKeys(ini);
    // Right after loading, the key list is not marked stale.
    EXPECT_FALSE(EntryKeysStale);
    TKalenderTagRecord day;
    day.Date = day.ReferenceDate = D(1, 2, 2025);
    ini.writeString("Termine", "0000", "01.02.2025;Neu;c;");
    ini.writeString("Termine", "0001", "01.02.2025;Dazu;c;");
    FillDayFromRecord(&ini, day, TBundesLand::SN);
    EXPECT_EQ(day.Texts, "Neu;");
    ini.eraseSection("Termine");
    day = {};
    day.Date = day.ReferenceDate = D(1, 2, 2025);
    FillDayFromRecord(&ini, day, TBundesLand::SN);  // a vanished key reads as an empty value
    EXPECT_EQ(day.Texts, "");
    // With no file, the call is only expected to return.
    FillDayFromRecord(nullptr, day, TBundesLand::SN);
}

// Mode 2 starts on this week's Monday, unless the reference is itself a Monday, in which case it
// starts a week earlier. Mode 1 always starts on the previous week's Monday. Modes 0 and 7 start
// on this week's Monday; for Sunday 12 January that is 6 January.
TEST_F(DayModelTest, DisplayWindow) {
    struct Case {
        TDateTime reference;
        int mode;
        TDateTime start;
    } cases[] = {
        {D(6, 1, 2025), 2, D(30, 12, 2024)}, {D(7, 1, 2025), 2, D(6, 1, 2025)},
        {D(6, 1, 2025), 1, D(30, 12, 2024)}, {D(7, 1, 2025), 1, D(30, 12, 2024)},
        {D(7, 1, 2025), 0, D(6, 1, 2025)},   {D(12, 1, 2025), 0, D(6, 1, 2025)},
        {D(12, 1, 2025), 7, D(6, 1, 2025)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayWindowStart(c.reference, c.mode), c.start)
            << DateToText(c.reference) << " " << c.mode;
    }
}

TEST_F(DayModelTest, BuildAndFindDays) {
    writeFile(path(), "[Termine]\n0=02.02.2025;A;clRed;\n");
    IniFile ini(path());
    LoadEntryKeys(ini);
    TKalenderTagList list;
    BuildDays(&ini, &list, TBundesLand::SN, D(1, 2, 2025), D(1, 2, 2025), D(3, 2, 2025));
    // The list holds one record per day, first to last inclusive: 1 to 3 February gives 3.
    EXPECT_EQ(list.size(), 3u);
    TKalenderTagRecord day;
    FindDay(list, day, D(2, 2, 2025));
    EXPECT_EQ(day.Texts, "A;");
    EXPECT_EQ(day.Date, D(2, 2, 2025));
    day.Kinds = "T;";
    day.CountdownText = "5";
    // A date that is not in the list clears Texts and Colors but leaves Kinds and CountdownText as
    // they were.
    FindDay(list, day, D(9, 2, 2025));
    EXPECT_EQ(day.Texts, "");
    EXPECT_EQ(day.Colors, "");
    EXPECT_EQ(day.Kinds, "T;");
    EXPECT_EQ(day.CountdownText, "5");
    // Without a file, the list is left as it was.
    BuildDays(nullptr, &list, TBundesLand::SN, 0, 0, 5);
    EXPECT_EQ(list.size(), 3u);
    FreeDays(list);
    EXPECT_TRUE(list.empty());
}

// Entries read once fill every day as reading the file again for that day does: over fourteen
// months around a leap day, with every kind, day filters in and out of range, unreadable fields
// and a countdown; also after the file object that was read is gone.
TEST_F(DayModelTest, EntriesReadOnceFillEveryDayAsTheFileDoes) {
    // The file adds edge cases on top of the per-kind tests: spaces around fields, filter 9, a
    // line with no colour or filter, an unreadable date, and a period that spans the turn of the
    // year.
    writeFile(
        path(),
        "[Standard]\nCountdownDatum=15.03.2024\nCountdownATM=2\n"
        "[Geburtstage]\n0=29.02.2000;Leo;c1;\n1=03.01.1950;Opa;c2;\n2=kaputt;Niemand;c3;\n"
        "3=17.02.1990 ; Anna ;c4\n"
        "[Termine]\n0=14.02.2024;Valentin;clRed;\n1=14.02.2024;;clLime;\n2=01.03.2025;Spaet\n"
        "[Zyklisch]\n0=05.01.2024;3;Drei;c;3;\n1=20.02.2024;7;Woche;c;0;\n2=01.01.2024;0;Einmal;c;1;\n"
        "3=10.01.2024;-5;Negativ;c;2;\n4=10.01.2024;abc;Text;c;9;\n5=31.12.2024;11;Ohne Filter;c\n"
        "[Zeitraum]\n0=01.02.2024;10.03.2024;Ferien;clGreen;2;\n1=10.03.2024;01.02.2024;Rueckwaerts;c;3;\n"
        "2=20.12.2023;;Offen;c;3;\n3=25.12.2024;06.01.2025;Winter;c;1;\n"
        "[Multi]\n0=Training;clLime;3;04.01.2024;26.02.2024-04.03.2024;\n1=Nur Werktage;c;0;"
        "01.01.2024-31.12.2024;\n2=Ohne Ende;c;3;04.01.2024\n");
    const TDateTime reference = D(20, 2, 2024);
    const TDateTime first = D(1, 1, 2024);
    const TDateTime last = D(28, 2, 2025);
    TKalenderTagList list;
    {
        // This file object is destroyed at the closing brace, so the list must not depend on it
        // afterwards.
        const IniFile ini(path());
        LoadEntryKeys(ini);
        BuildDays(&ini, &list, TBundesLand::BY, reference, first, last);
    }
    const IniFile ini(path());
    int withEntries = 0;
    int withCountdown = 0;
    for (TDateTime d = first; d <= last; ++d) {
        TKalenderTagRecord fromFile;
        // FillDay reads each day afresh from a second file object, using the same loaded keys, and
        // gives the expected values.
        FillDay(&ini, fromFile, TBundesLand::BY, reference, d, EntryKeys());
        TKalenderTagRecord fromList;
        FindDay(list, fromList, d);
        EXPECT_EQ(fromList.Texts, fromFile.Texts) << DateToText(d);
        EXPECT_EQ(fromList.Kinds, fromFile.Kinds) << DateToText(d);
        EXPECT_EQ(fromList.Colors, fromFile.Colors) << DateToText(d);
        EXPECT_EQ(fromList.CountdownText, fromFile.CountdownText) << DateToText(d);
        withEntries += !fromFile.Texts.empty();
        withCountdown += !fromFile.CountdownText.empty();
    }
    // The file gives the comparison something to compare.
    EXPECT_GT(withEntries, 300);
    EXPECT_GT(withCountdown, 10);
    TKalenderTagRecord leapDay;
    FindDay(list, leapDay, D(28, 2, 2025));
    // On 28 February 2025 Leo turns 25. The three-day cycle from 5 January 2024 also lands there:
    // 366 + 54 = 420 days, which is 140 × 3.
    EXPECT_EQ(leapDay.Texts, "25 Leo;Drei;");
}

TEST(AppendItem, ReplacesSeparatorsAndTrims) {
    std::string list;
    // A ";" inside an item becomes a space and the outer spaces are trimmed, so "  a;b  " adds "a
    // b;". An empty item still adds ";".
    AppendItem(list, "  a;b  ");
    AppendItem(list, "");
    EXPECT_EQ(list, "a b;;");
}

}  // namespace
}  // namespace zim
