// The editor's changes merged into a data file that was changed outside meanwhile: the table of
// rows added, changed and deleted on each side and on both, for entries (found by their date
// or text wherever they stand) and for note lines (found by their place), and the option keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_merge.h"
#include "platform/ini_file.h"

namespace zim {
namespace {

// Each row holds a date, a text and a colour. The variants of B below keep B's date, its text, or
// both, so each one tests which shared field lets the merge pair a changed row with B.
const std::string A = "01.01.2030;Alpha;clRed;";
const std::string B = "02.01.2030;Beta;clRed;";
const std::string C = "03.01.2030;Gamma;clRed;";
const std::string B_mine = "02.01.2030;Beta im Editor;clRed;";  // same date
const std::string B_theirs = "02.01.2030;Beta;clLime;";         // same date and text
const std::string B_moved = "09.01.2030;Beta;clRed;";           // same text
const std::string X = "10.02.2030;Neu im Editor;clYellow;";
const std::string Y = "11.02.2030;Neu von außen;clYellow;";

// One row-merge scenario: mine and theirs are both edits of a shared base. Each conflict pair
// gives the editor's row first and the file's row second.
struct Case {
    const char* name;
    TRows mine;
    TRows theirs;
    TRows expected;  // with every conflict decided for the editor's version
    std::vector<std::pair<std::string, std::string>> conflicts = {};  // mine, theirs
};

TEST(MergeRows, EntriesAddedChangedAndDeletedOnEachSide) {
    const TRows base = {A, B, C};
    const Case cases[] = {
        {"nothing changed", {A, B, C}, {A, B, C}, {A, B, C}},
        {"added in the editor", {A, B, C, X}, {A, B, C}, {A, B, C, X}},
        {"added outside", {A, B, C}, {A, B, C, Y}, {A, B, C, Y}},
        {"added on both sides", {A, B, C, X}, {A, B, C, Y}, {A, B, C, X, Y}},
        {"the same row added on both sides", {A, B, C, X}, {A, B, X, C}, {A, B, X, C}},
        {"changed in the editor", {A, B_mine, C}, {A, B, C}, {A, B_mine, C}},
        {"changed outside", {A, B, C}, {A, B_theirs, C}, {A, B_theirs, C}},
        {"changed on both sides alike", {A, B_mine, C}, {A, B_mine, C}, {A, B_mine, C}},
        {"changed on both sides", {A, B_mine, C}, {A, B_theirs, C}, {A, B_mine, C}, {{B_mine, B_theirs}}},
        {"changed outside by its date", {A, B_mine, C}, {A, B_moved, C}, {A, B_mine, C}, {{B_mine, B_moved}}},
        {"deleted in the editor", {A, C}, {A, B, C}, {A, C}},
        {"deleted outside", {A, B, C}, {A, C}, {A, C}},
        {"deleted on both sides", {A, C}, {A, C}, {A, C}},
        {"changed in the editor, deleted outside", {A, B_mine, C}, {A, C}, {A, B_mine, C}},
        {"deleted in the editor, changed outside", {A, C}, {A, B_theirs, C}, {A, B_theirs, C}},
        // The editor's lists are sorted by date and another editor writes its own order: a
        // change is found wherever the row stands.
        {"both changed, in other orders",
         {C, B_mine, A, X},
         {B_theirs, C, A},
         {B_mine, C, A, X},
         {{B_mine, B_theirs}}},
        // Neither date nor text in common: a row deleted and another added, not a conflict.
        {"replaced in the editor, changed outside", {A, X, C}, {A, B_theirs, C}, {A, X, B_theirs, C}},
        {"everything at once", {B_mine, C, X}, {A, B_theirs, Y}, {B_mine, X, Y}, {{B_mine, B_theirs}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The identity for kind T pairs a row with a base row by an equal date or an equal text.
        // So B_mine, B_theirs and B_moved all pair with B, while X and Y pair with nothing and
        // count as added.
        const TRowMerge merge = MergeRows(base, c.mine, c.theirs, RowIdentityOf(TEntryKind::T));
        // Resolving with Mine must yield the expected table. Where only one side touched a row,
        // that side's edit is kept.
        EXPECT_EQ(merge.Resolve(TConflictChoice::Mine), c.expected);
        // ASSERT rather than EXPECT, so the loop below never indexes past the conflicts actually
        // found.
        ASSERT_EQ(merge.conflicts.size(), c.conflicts.size());
        for (size_t i = 0; i < c.conflicts.size(); ++i) {
            // Every conflicting case here starts from B, so each conflict's base row is B itself.
            EXPECT_EQ(merge.conflicts[i].base, B);
            EXPECT_EQ(merge.conflicts[i].mine, c.conflicts[i].first);
            EXPECT_EQ(merge.conflicts[i].theirs, c.conflicts[i].second);
        }
    }
}

TEST(MergeRows, AConflictIsDecidedForTheEditorTheFileOrBoth) {
    const TRowMerge merge =
        MergeRows({A, B, C}, {A, B_mine, C, X}, {A, B_theirs, C}, RowIdentityOf(TEntryKind::T));
    ASSERT_EQ(merge.conflicts.size(), 1u);
    // X is added only by the editor and conflicts with nothing, so it survives every choice. Only
    // the row in conflict differs between the three results.
    EXPECT_EQ(merge.Resolve(TConflictChoice::Mine), (TRows{A, B_mine, C, X}));
    EXPECT_EQ(merge.Resolve(TConflictChoice::Theirs), (TRows{A, B_theirs, C, X}));
    // Both keeps the two versions in B's place, the file's version first and the editor's after
    // it.
    EXPECT_EQ(merge.Resolve(TConflictChoice::Both), (TRows{A, B_theirs, B_mine, C, X}));
}

TEST(MergeRows, EqualRowsAreCountedNotMerged) {
    // Two equal rows, one deleted in the editor, none touched outside: one stays.
    const TRowMerge merge = MergeRows({A, A, B}, {A, B}, {A, A, B, Y}, RowIdentityOf(TEntryKind::T));
    EXPECT_EQ(merge.Resolve(TConflictChoice::Mine), (TRows{A, B, Y}));
    EXPECT_TRUE(merge.conflicts.empty());
}

TEST(MergeRows, EveryKindIsFoundByItsDateOrText) {
    struct KindCase {
        TEntryKind kind;
        std::string base, mine, theirs;
    };
    const KindCase cases[] = {
        {TEntryKind::G, "17.03.1950;Opa;clFuchsia;", "17.03.1950;Opa Karl;clFuchsia;",
         "17.03.1950;Opa;clRed;"},
        {TEntryKind::Y, "07.01.2010;14;Altpapier;clYellow;3;;", "07.01.2010;7;Altpapier;clYellow;3;",
         "08.01.2010;14;Altpapier;clYellow;3;;"},
        {TEntryKind::Z, "01.07.2010;13.08.2010;Sommerferien;clGreen;2;",
         "01.07.2010;14.08.2010;Sommerferien;clGreen;2;", "01.07.2010;13.08.2010;Ferien;clGreen;2;"},
        {TEntryKind::M, "Training;clLime;3;04.01.2010;", "Training;clLime;3;04.01.2010;05.01.2010;",
         "Sport;clLime;3;04.01.2010;"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.base);
        // In each case the editor and the file change different fields of the one base row, while
        // a shared field still pairs both rows with it. So every kind must report exactly one
        // conflict.
        const TRowMerge merge = MergeRows({c.base}, {c.mine}, {c.theirs}, RowIdentityOf(c.kind));
        ASSERT_EQ(merge.conflicts.size(), 1u);
        EXPECT_EQ(merge.conflicts[0].mine, c.mine);
        EXPECT_EQ(merge.conflicts[0].theirs, c.theirs);
    }
}

TEST(MergeRows, NoteLinesByTheirPlace) {
    const TRows base = {"eins", "zwei", "drei"};
    const Case cases[] = {
        {"a line changed in the editor", {"eins", "ZWEI", "drei"}, base, {"eins", "ZWEI", "drei"}},
        {"lines added at either end on either side",
         {"null", "eins", "zwei", "drei"},
         {"eins", "zwei", "drei", "vier"},
         {"null", "eins", "zwei", "drei", "vier"}},
        {"a line inserted here, another changed there",
         {"eins", "eineinhalb", "zwei", "drei"},
         {"eins", "zwei", "DREI"},
         {"eins", "eineinhalb", "zwei", "DREI"}},
        {"a line deleted here, another added there",
         {"eins", "drei"},
         {"eins", "zwei", "zweieinhalb", "drei"},
         {"eins", "zweieinhalb", "drei"}},
        {"the same line changed on both sides",
         {"eins", "zwei!", "drei"},
         {"eins", "zwei?", "drei"},
         {"eins", "zwei!", "drei"},
         {{"zwei!", "zwei?"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no identity, rows pair by their place among unchanged neighbours. An inserted or
        // deleted line therefore does not turn the lines after it into changes.
        const TRowMerge merge = MergeRows(base, c.mine, c.theirs, nullptr);
        EXPECT_EQ(merge.Resolve(TConflictChoice::Mine), c.expected);
        ASSERT_EQ(merge.conflicts.size(), c.conflicts.size());
        for (size_t i = 0; i < c.conflicts.size(); ++i) {
            // The only conflicting case edits the middle line on both sides.
            EXPECT_EQ(merge.conflicts[i].base, "zwei");
            EXPECT_EQ(merge.conflicts[i].mine, c.conflicts[i].first);
            EXPECT_EQ(merge.conflicts[i].theirs, c.conflicts[i].second);
        }
    }
}

TEST(MergeEntryLines, EachSectionMergedAndItsConflictsNamed) {
    TEntryLines base, mine, now;
    base.sections[0] = {A, B};
    mine.sections[0] = {A, B_mine};
    now.sections[0] = {A, B_theirs, Y};
    base.sections[kNoteRows] = {"Notiz"};
    mine.sections[kNoteRows] = {"Notiz", "neu"};
    now.sections[kNoteRows] = {"Notiz geändert"};
    // Sections merge separately. In the notes, the editor appends a line and the file rewrites the
    // first line, which are different places. So the single conflict lies in the entries.
    const TEntryMerge merge = MergeEntryLines(base, mine, now);
    ASSERT_EQ(merge.conflicts.size(), 1u);
    // A conflict names its section by index, and RowSectionName turns that index into the
    // section's title.
    EXPECT_EQ(RowSectionName(merge.conflicts[0].section), "Termine");
    // Deciding for Theirs takes B_theirs and keeps Y from outside. The editor's note line "neu"
    // still survives because it was never in conflict.
    const TEntryLines merged = merge.Resolve(TConflictChoice::Theirs);
    EXPECT_EQ(merged.sections[0], (TRows{A, B_theirs, Y}));
    EXPECT_EQ(merged.sections[kNoteRows], (TRows{"Notiz geändert", "neu"}));
    EXPECT_EQ(RowSectionName(kNoteRows), "Notiz");
}

// The lines are those SaveEntries stores, so a file written from them is the same file.
TEST(MergeEntryLines, LinesAreStoredAsSaveEntriesStoresTheRows) {
    // The data fills each list: cyclic rows of six and of five fields, a multi record with a
    // single date and a range, and note lines containing ";" and a carriage return, which the line
    // form must carry unchanged.
    TEntryData data;
    data.termine = {{"24.12.2010", "Weihnachtsfeier", "clYellow"}};
    data.zyklisch = {{"07.01.2010", "14", "Altpapier", "clYellow", "3", ""},
                     {"08.01.2010", "7", "Müll", "clRed", "3"}};
    TMultiRecord multi;
    multi.text = "Training";
    multi.color = 0x00FF00;
    multi.mode = 3;
    multi.dates = "04.01.2010;06.01.2010-08.01.2010;";
    data.multi = {multi};
    data.notiz = {"Zahnarzt; anrufen", "zweite\rZeile"};
    IniFile bySave(""), byLines("");
    SaveEntries(bySave, data);
    // EntryLinesOf splits the data into per-section lines and SaveEntryLines writes them out. The
    // text must match what SaveEntries writes, so merged lines can be saved in place of the data.
    SaveEntryLines(byLines, EntryLinesOf(data));
    EXPECT_EQ(byLines.toText(), bySave.toText());
}

TEST(MergeOptionValues, AKeyChangedOnlyOutsideStaysAsTheFileHasIt) {
    struct OptionCase {
        const char* name;
        std::optional<std::string> writtenAtLoad, fileAtLoad, mine, now;
        std::optional<std::string> expected;  // nullopt: the file's line stays
    };
    using std::nullopt;
    // The cases show the rule. If the editor's value equals what it wrote at load and the file's
    // value has changed since load, the file wins, even by deleting the key; nullopt then keeps
    // the file's line. Otherwise the editor's value is written, also over a change made outside.
    const OptionCase cases[] = {
        {"changed nowhere", "2", "2", "2", "2", "2"},
        {"changed outside", "2", "2", "2", "7", nullopt},
        {"changed in the editor", "2", "2", "5", "2", "5"},
        {"changed on both sides: the editor's", "2", "2", "5", "7", "5"},
        {"missing, the editor writes its default", "2", nullopt, "2", nullopt, "2"},
        {"added outside", "2", nullopt, "2", "7", nullopt},
        {"deleted outside", "2", "2", "2", nullopt, nullopt},
        {"written differently by the editor, unchanged outside", "clRed", "$000000FF", "clRed", "$000000FF",
         "clRed"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = [](const std::optional<std::string>& v) {
            // An absent value becomes an empty key list, so TagRand is missing from that map
            // altogether.
            return v ? TKeyValues{{"TagRand", *v}} : TKeyValues{};
        };
        // A second key, unchanged everywhere; the editor's order is kept.
        TKeyValues mine = {{"Modus", "1"}};
        if (c.mine)
            mine.emplace_back("TagRand", *c.mine);
        const auto merged = MergeOptionValues(map(c.writtenAtLoad), map(c.fileAtLoad), mine, map(c.now));
        // The editor's keys come back in the editor's order. The TagRand entry is present even
        // when its value is nullopt.
        ASSERT_EQ(merged.size(), 2u);
        EXPECT_EQ(merged[0], (std::pair<std::string, std::optional<std::string>>("Modus", "1")));
        EXPECT_EQ(merged[1].first, "TagRand");
        EXPECT_EQ(merged[1].second, c.expected);
    }
}

}  // namespace
}  // namespace zim
