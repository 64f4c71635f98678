/*
 * Tests how the entry lists of the data file are loaded and saved, and the text lines of each
 * entry kind. LoadEntries reads the six sections in file order into TEntryData: rows of string
 * fields for four kinds, records for Multi and plain strings for notes. SaveEntries writes them
 * back under renumbered keys in a fixed section order, and leaves the other sections in place. The
 * line parsers and formatters are checked on their own, including the defaults they take for
 * unreadable fields. The EntriesFile fixture puts the file under a temporary home; its loadAndSave
 * helper runs load, save and write in that order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/entries.h"
#include "platform/ini_file.h"
#include "support/test_support.h"

namespace zim {
namespace {

// The stored lines of every kind, as they stand in the data file.
const char* const kWorkedExample =
    "[Standard]\n"
    "CountdownDatum=24.12.2010\n"
    "CountdownATM=2\n"
    "[Termine]\n"
    "0000=24.12.2010;Weihnachtsfeier;clYellow;\n"
    "[Geburtstage]\n"
    "0000=17.03.1950;Geburtstag Opa;clFuchsia;\n"
    "[Zyklisch]\n"
    "0000=07.01.2010;14;Altpapier;clYellow;3;\n"
    "[Zeitraum]\n"
    "0000=01.07.2010;13.08.2010;Sommerferien;clGreen;2;\n"
    "[Multi]\n"
    "0000=Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;\n"
    "[Notiz]\n"
    "0000=Zahnarzt anrufen\n";

// Inserts '\r' before every '\n', to make a CRLF copy of an LF text.
std::string WithCrlf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Replaces only the first match, and returns the text unchanged if there is none.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto pos = text.find(from);
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

class EntriesFile : public test::TempHome {
protected:
    // Path of the data file below the temporary home.
    std::string path() const { return root() + "Dokumente/zimWandblatt/zimWandblatt.ini"; }

    // Loads the file, writes all entries back unchanged and saves.
    void loadAndSave() {
        IniFile ini(path());
        const TEntryData data = LoadEntries(ini);
        SaveEntries(ini, data);
        ini.save();
    }
};

TEST_F(EntriesFile, WorkedExampleReadsIntoRowsAndRecords) {
    writeFile(path(), kWorkedExample);
    IniFile ini(path());
    const TEntryData d = LoadEntries(ini);
    EXPECT_EQ(d.termine, (std::vector<TEntryRow>{{"24.12.2010", "Weihnachtsfeier", "clYellow"}}));
    EXPECT_EQ(d.geburtstage, (std::vector<TEntryRow>{{"17.03.1950", "Geburtstag Opa", "clFuchsia"}}));
    // The cyclic row always has six fields; this line has only five, so the last is empty. That
    // empty field adds one ';' when the row is written back.
    EXPECT_EQ(d.zyklisch, (std::vector<TEntryRow>{{"07.01.2010", "14", "Altpapier", "clYellow", "3", ""}}));
    EXPECT_EQ(d.zeitraum,
              (std::vector<TEntryRow>{{"01.07.2010", "13.08.2010", "Sommerferien", "clGreen", "2"}}));
    ASSERT_EQ(d.multi.size(), 1u);
    EXPECT_EQ(d.multi[0].text, "Training");
    EXPECT_EQ(d.multi[0].color, clLime);
    EXPECT_EQ(d.multi[0].mode, 3);
    // The dates of a Multi line are kept verbatim as the rest of the line, trailing ';' included.
    EXPECT_EQ(d.multi[0].dates, "04.01.2010;06.01.2010-08.01.2010;");
    EXPECT_EQ(d.notiz, (std::vector<std::string>{"Zahnarzt anrufen"}));

    const TCountdown c = ReadCountdown(ini);
    EXPECT_EQ(c.date, EncodeDate(2010, 12, 24));
    EXPECT_EQ(c.mode, 2);
}

// Re-written byte for byte, except the extra empty field of the cyclic line; the file keeps
// its line ends.
TEST_F(EntriesFile, WorkedExampleIsWrittenBackByteForByte) {
    const std::string lf = kWorkedExample;
    // The expected output differs from the input only in the cyclic line, which gains ";".
    const std::string expectedLf =
        Replace(lf, "07.01.2010;14;Altpapier;clYellow;3;\n", "07.01.2010;14;Altpapier;clYellow;3;;\n");
    // Runs once with LF and once with CRLF line ends; the saved file must keep the ones it had.
    for (const auto& [input, expected] :
         {std::pair{lf, expectedLf}, std::pair{WithCrlf(lf), WithCrlf(expectedLf)}}) {
        writeFile(path(), input);
        loadAndSave();
        EXPECT_EQ(readFile(path()), expected);
        // A second round changes nothing more.
        loadAndSave();
        EXPECT_EQ(readFile(path()), expected);
    }
}

// Keys are taken in file order, not sorted. On save they become 0000, 0001, … with no gaps.
TEST_F(EntriesFile, KeysAreReadInFileOrderAndRenumberedOnSave) {
    writeFile(path(),
              "[Termine]\n"
              "c=01.01.2011;C;clRed;\n"
              "a=02.01.2011;A;clRed;\n"
              "b=03.01.2011;B;clRed;\n"
              "[Geburtstage]\n"
              "0000=01.01.1950;X;clRed;\n"
              "0002=02.01.1950;Y;clRed;\n"
              "0005=03.01.1950;Z;clRed;\n"
              "[Notiz]\n"
              "z=erste\n"
              "y=zweite\n");
    {
        IniFile ini(path());
        const TEntryData d = LoadEntries(ini);
        ASSERT_EQ(d.termine.size(), 3u);
        EXPECT_EQ(d.termine[0][1], "C");
        EXPECT_EQ(d.termine[1][1], "A");
        EXPECT_EQ(d.termine[2][1], "B");
        EXPECT_EQ(d.notiz, (std::vector<std::string>{"erste", "zweite"}));
    }
    loadAndSave();
    EXPECT_EQ(readFile(path()),
              "[Termine]\n"
              "0000=01.01.2011;C;clRed;\n"
              "0001=02.01.2011;A;clRed;\n"
              "0002=03.01.2011;B;clRed;\n"
              "[Geburtstage]\n"
              "0000=01.01.1950;X;clRed;\n"
              "0001=02.01.1950;Y;clRed;\n"
              "0002=03.01.1950;Z;clRed;\n"
              "[Notiz]\n"
              "0000=erste\n"
              "0001=zweite\n");
}

// On save the entry sections are removed from where they stood and appended after the other
// sections, in the fixed kind order. The leading comment and the foreign sections keep their
// places. A note keeps its ';', because a note is stored as one string.
TEST_F(EntriesFile, SectionsAreRewrittenInTheirOrderAndOtherSectionsKept) {
    writeFile(path(),
              "; Kommentar\n"
              "[Notiz]\n"
              "0000=Zeile; mit Semikolon\n"
              "[Multi]\n"
              "0000=M;clRed;0;\n"
              "[Standard]\n"
              "FarbeHG=clTeal\n"
              "[Zeitraum]\n"
              "0000=01.01.2010;02.01.2010;Z;clRed;1;\n"
              "[Termine]\n"
              "0000=01.01.2010;T;clRed;\n"
              "[Fremd]\n"
              "x=1\n");
    loadAndSave();
    EXPECT_EQ(readFile(path()),
              "; Kommentar\n"
              "[Standard]\n"
              "FarbeHG=clTeal\n"
              "[Fremd]\n"
              "x=1\n"
              "[Termine]\n"
              "0000=01.01.2010;T;clRed;\n"
              "[Zeitraum]\n"
              "0000=01.01.2010;02.01.2010;Z;clRed;1;\n"
              "[Multi]\n"
              "0000=M;clRed;0;\n"
              "[Notiz]\n"
              "0000=Zeile; mit Semikolon\n");
}

// Empty lists remove their sections entirely, headers included; the countdown keys in Standard
// stay.
TEST_F(EntriesFile, EmptyListsLeaveNoEntries) {
    writeFile(path(), kWorkedExample);
    IniFile ini(path());
    SaveEntries(ini, TEntryData{});
    ini.save();
    EXPECT_EQ(readFile(path()), "[Standard]\nCountdownDatum=24.12.2010\nCountdownATM=2\n");
}

// A file that does not exist reads as empty lists and a countdown of date 0 and mode 0.
TEST_F(EntriesFile, MissingFileReadsAsEmpty) {
    IniFile ini(path());
    const TEntryData d = LoadEntries(ini);
    EXPECT_TRUE(d.termine.empty() && d.geburtstage.empty() && d.zyklisch.empty() && d.zeitraum.empty() &&
                d.multi.empty() && d.notiz.empty());
    const TCountdown c = ReadCountdown(ini);
    EXPECT_EQ(c.date, 0);
    EXPECT_EQ(c.mode, 0);
}

TEST_F(EntriesFile, ShortAndMalformedLinesReadWithDefaults) {
    writeFile(path(),
              "[Termine]\n"
              "0000=24.12.2010;Weihnachtsfeier\n"
              "[Multi]\n"
              "0000=Training;clLime;3;04.01.2010\n"
              "0001=Nur Name\n"
              "0002=Name;keine Farbe;x;\n"
              "[Standard]\n"
              "CountdownDatum=31.02.2010\n"
              "CountdownATM=zwei\n");
    IniFile ini(path());
    const TEntryData d = LoadEntries(ini);
    // A line without colour: the colour column stays empty and is written as an empty field.
    ASSERT_EQ(d.termine.size(), 1u);
    // A short line is padded to its kind's three fields. The empty colour is saved as an empty
    // field, giving ";;" at the end.
    EXPECT_EQ(d.termine[0], (TEntryRow{"24.12.2010", "Weihnachtsfeier", ""}));
    ASSERT_EQ(d.multi.size(), 3u);
    // The single date without closing ";" stays as it stood: it is not an item of the set.
    EXPECT_EQ(d.multi[0].dates, "04.01.2010");
    EXPECT_EQ(d.multi[1].text, "Nur Name");
    // A Multi line without a readable colour or mode takes clGreen and 0.
    EXPECT_EQ(d.multi[1].color, clGreen);
    EXPECT_EQ(d.multi[1].mode, 0);
    EXPECT_EQ(d.multi[1].dates, "");
    EXPECT_EQ(d.multi[2].color, clGreen);
    EXPECT_EQ(d.multi[2].mode, 0);
    const TCountdown c = ReadCountdown(ini);
    // An impossible day of the month and a non-numeric mode both read as 0.
    EXPECT_EQ(c.date, 0);
    EXPECT_EQ(c.mode, 0);

    SaveEntries(ini, d);
    ini.save();
    IniFile again(path());
    EXPECT_EQ(again.readString("Termine", "0000", "?"), "24.12.2010;Weihnachtsfeier;;");
    // The Multi dates without a closing ';' are written back exactly as they stood.
    EXPECT_EQ(again.readString("Multi", "0000", "?"), "Training;clLime;3;04.01.2010");
    // The Multi line with only a name gains the default colour and mode on save.
    EXPECT_EQ(again.readString("Multi", "0001", "?"), "Nur Name;clGreen;0;");
}

// Each record type is parsed from its worked-example line and formatted back to the same line.
TEST(EntryLines, WorkedExamplesFormatAndParse) {
    TTerminRecord t{EncodeDate(2010, 12, 24), "Weihnachtsfeier", clYellow};
    EXPECT_EQ(TerminLine(t), "24.12.2010;Weihnachtsfeier;clYellow;");
    const TTerminRecord t2 = ParseTerminLine("17.03.1950;Geburtstag Opa;clFuchsia;");
    EXPECT_EQ(t2.date, EncodeDate(1950, 3, 17));
    EXPECT_EQ(t2.text, "Geburtstag Opa");
    EXPECT_EQ(t2.color, clFuchsia);
    EXPECT_EQ(TerminLine(t2), "17.03.1950;Geburtstag Opa;clFuchsia;");

    const TZyklischRecord y = ParseZyklischLine("07.01.2010;14;Altpapier;clYellow;3;");
    EXPECT_EQ(y.date, EncodeDate(2010, 1, 7));
    EXPECT_EQ(y.interval, 14);
    EXPECT_EQ(y.text, "Altpapier");
    EXPECT_EQ(y.color, clYellow);
    EXPECT_EQ(y.mode, 3);
    EXPECT_EQ(ZyklischLine(y), "07.01.2010;14;Altpapier;clYellow;3;");

    const TVonBisRecord z = ParseVonBisLine("01.07.2010;13.08.2010;Sommerferien;clGreen;2;");
    EXPECT_EQ(z.first, EncodeDate(2010, 7, 1));
    EXPECT_EQ(z.last, EncodeDate(2010, 8, 13));
    EXPECT_EQ(z.text, "Sommerferien");
    EXPECT_EQ(z.color, clGreen);
    EXPECT_EQ(z.mode, 2);
    EXPECT_EQ(VonBisLine(z), "01.07.2010;13.08.2010;Sommerferien;clGreen;2;");

    const TMultiRecord m = ParseMultiLine("Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;");
    EXPECT_EQ(m.text, "Training");
    EXPECT_EQ(m.color, clLime);
    EXPECT_EQ(m.mode, 3);
    EXPECT_EQ(m.dates, "04.01.2010;06.01.2010-08.01.2010;");
    EXPECT_EQ(MultiLine(m), "Training;clLime;3;04.01.2010;06.01.2010-08.01.2010;");

    // Colours without identifier are written as "$" and eight digits.
    t.color = 0xA56E3A;
    EXPECT_EQ(TerminLine(t), "24.12.2010;Weihnachtsfeier;$00A56E3A;");
}

// Unreadable fields take fixed defaults. A Termin line gets date 0 and clWhite for a missing or
// unknown colour name. Zyklisch and Zeitraum lines get mode 3, and an unreadable interval or last
// date becomes 0. An empty Multi line gets clGreen and mode 0.
TEST(EntryLines, UnreadableFieldsTakeTheReaderDefaults) {
    const TTerminRecord t = ParseTerminLine("kein Datum;Text");
    EXPECT_EQ(t.date, 0);
    EXPECT_EQ(t.text, "Text");
    EXPECT_EQ(t.color, clWhite);
    EXPECT_EQ(ParseTerminLine("24.12.2010;Text;rot;").color, clWhite);

    const TZyklischRecord y = ParseZyklischLine("07.01.2010;vierzehn;Altpapier;clYellow;;");
    EXPECT_EQ(y.interval, 0);
    EXPECT_EQ(y.mode, 3);

    const TVonBisRecord z = ParseVonBisLine("01.07.2010;;Sommerferien;clGreen;");
    EXPECT_EQ(z.first, EncodeDate(2010, 7, 1));
    EXPECT_EQ(z.last, 0);
    EXPECT_EQ(z.mode, 3);

    const TMultiRecord m = ParseMultiLine("");
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(m.color, clGreen);
    EXPECT_EQ(m.mode, 0);
    EXPECT_EQ(m.dates, "");
}

// The line is split at ';', the fields are trimmed (" b " becomes "b"), and each kind keeps its
// own number of leading fields: 3 for T and G, 6 for Y, 5 for Z. EntryRowLine joins them and ends
// the line with ';'.
TEST(EntryLines, RowsTakeTheFieldsOfTheirKind) {
    const std::string line = "a; b ;c;d;e;f;g;";
    EXPECT_EQ(EntryRowFromLine(TEntryKind::T, line), (TEntryRow{"a", "b", "c"}));
    EXPECT_EQ(EntryRowFromLine(TEntryKind::G, line), (TEntryRow{"a", "b", "c"}));
    EXPECT_EQ(EntryRowFromLine(TEntryKind::Y, line), (TEntryRow{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(EntryRowFromLine(TEntryKind::Z, line), (TEntryRow{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(EntryRowLine({"a", "b", "c"}), "a;b;c;");
}

// rows() returns the list of the kind itself, checked by address, in both its const and non-const
// overloads. Multi entries are records rather than rows, so kind M throws logic_error.
TEST(EntryData, RowsAreTheListOfTheirKindAndKindMHasNone) {
    TEntryData data;
    const TEntryData& readOnly = data;
    const struct {
        TEntryKind kind;
        const std::vector<TEntryRow>* list;
    } cases[] = {{TEntryKind::T, &data.termine},
                 {TEntryKind::G, &data.geburtstage},
                 {TEntryKind::Y, &data.zyklisch},
                 {TEntryKind::Z, &data.zeitraum}};
    for (const auto& c : cases) {
        EXPECT_EQ(&data.rows(c.kind), c.list) << EntryKindLetter(c.kind);
        EXPECT_EQ(&readOnly.rows(c.kind), c.list) << EntryKindLetter(c.kind);
    }
    EXPECT_THROW(data.rows(TEntryKind::M), std::logic_error);
    EXPECT_THROW(readOnly.rows(TEntryKind::M), std::logic_error);
}

// Keys are padded with zeros to four digits; from 10000 on, all digits are written.
TEST(EntryKeys, FourDigitsThenMore) {
    EXPECT_EQ(EntryKey(0), "0000");
    EXPECT_EQ(EntryKey(7), "0007");
    EXPECT_EQ(EntryKey(9999), "9999");
    EXPECT_EQ(EntryKey(10000), "10000");
    EXPECT_EQ(EntryKey(123456), "123456");
}

// Zyklisch has the letter 'Y' and Zeitraum 'Z', so letters do not follow section initials.
TEST(EntryKinds, SectionsAndLetters) {
    const struct {
        TEntryKind kind;
        const char* section;
        char letter;
    } cases[] = {{TEntryKind::T, "Termine", 'T'},
                 {TEntryKind::G, "Geburtstage", 'G'},
                 {TEntryKind::Y, "Zyklisch", 'Y'},
                 {TEntryKind::Z, "Zeitraum", 'Z'},
                 {TEntryKind::M, "Multi", 'M'}};
    for (const auto& c : cases) {
        EXPECT_EQ(EntrySection(c.kind), c.section);
        EXPECT_EQ(EntryKindLetter(c.kind), c.letter);
    }
}

// Each initialiser sets its dates to the given day, clears the text, sets the kind's colour and
// zeroes the interval, but keeps whatever mode the record held before.
TEST(EntryRecords, InitialisersSetTheirValuesAndLeaveTheMode) {
    const TDateTime today = EncodeDate(2024, 2, 29);
    TTerminRecord t{1, "alt", clRed};
    InitTerminRecord(t, today);
    EXPECT_EQ(t.date, today);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(t.color, 0x00FFFF);

    TVonBisRecord z{1, 2, "alt", clRed, 2};
    InitVonBisRecord(z, today);
    EXPECT_EQ(z.first, today);
    EXPECT_EQ(z.last, today);
    EXPECT_EQ(z.text, "");
    EXPECT_EQ(z.color, 0x008000);
    EXPECT_EQ(z.mode, 2);

    TZyklischRecord y{1, "alt", clRed, 14, 1};
    InitZyklischRecord(y, today);
    EXPECT_EQ(y.date, today);
    EXPECT_EQ(y.text, "");
    EXPECT_EQ(y.color, 0x00FFFF);
    EXPECT_EQ(y.interval, 0);
    EXPECT_EQ(y.mode, 1);

    TMultiRecord m{"01.01.2010;", "alt", clRed, 2};
    InitMultiRecord(m);
    EXPECT_EQ(m.dates, "");
    EXPECT_EQ(m.text, "");
    EXPECT_EQ(m.color, 0x00FF00);
    EXPECT_EQ(m.mode, 2);
}

// MakeTextSafe turns each ';' into ',' and each '\r' or '\n' into a space, so "\r\n" becomes two
// spaces. Non-ASCII text passes unchanged.
TEST(MakeTextSafe, SeparatorsAndLineBreaksCannotReachTheFile) {
    EXPECT_EQ(MakeTextSafe("Essen; Trinken;"), "Essen, Trinken,");
    EXPECT_EQ(MakeTextSafe("zwei\r\nZeilen"), "zwei  Zeilen");
    EXPECT_EQ(MakeTextSafe("Grüße"), "Grüße");
    const TTerminRecord t{EncodeDate(2010, 12, 24), MakeTextSafe("A;B"), clRed};
    // With the ';' gone, the text stays one field, so the colour after it is still read in its
    // place.
    EXPECT_EQ(ParseTerminLine(TerminLine(t)).text, "A,B");
    EXPECT_EQ(ParseTerminLine(TerminLine(t)).color, clRed);
}

// Line breaks in a row field or a note are made into spaces on save, so the values cannot start a
// section of their own in the file.
TEST_F(EntriesFile, LineBreakInAValueCannotForgeSections) {
    TEntryData d;
    d.termine.push_back({"01.01.2010", "Text\n[Standard]\nFarbeHG=clRed", "clRed"});
    d.notiz.push_back("Notiz\r\n[Termine]");
    // The directory is created here because this test writes no file before saving.
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    {
        IniFile ini(path());
        SaveEntries(ini, d);
        ini.save();
    }
    IniFile ini(path());
    EXPECT_FALSE(ini.sectionExists("Standard"));
    const TEntryData back = LoadEntries(ini);
    ASSERT_EQ(back.termine.size(), 1u);
    EXPECT_EQ(back.termine[0], (TEntryRow{"01.01.2010", "Text [Standard] FarbeHG=clRed", "clRed"}));
    EXPECT_EQ(back.notiz, (std::vector<std::string>{"Notiz  [Termine]"}));
}

// The file is made read-only. SaveEntries only changes the IniFile in memory; save must throw
// IniWriteError with this message and leave the file's bytes untouched.
TEST_F(EntriesFile, RefusedSaveReportsAndLeavesTheFileAsItWas) {
    writeFile(path(), kWorkedExample);
    ASSERT_EQ(::chmod(path().c_str(), 0444), 0);
    IniFile ini(path());
    TEntryData d = LoadEntries(ini);
    d.termine.clear();
    d.notiz.push_back("neu");
    SaveEntries(ini, d);
    try {
        ini.save();
        ADD_FAILURE() << "save did not fail";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "nach " + path() + " kann nicht geschrieben werden (die Datei ist schreibgeschützt)");
    }
    EXPECT_EQ(readFile(path()), kWorkedExample);
}

// Two lines with the same key are both loaded, in file order. After SaveEntries the second is
// stored under 0001.
TEST_F(EntriesFile, AKeyWrittenTwiceKeepsBothEntries) {
    writeFile(path(),
              "[Termine]\n0000=01.01.2011;erster;clRed;\n0000=02.01.2011;zweiter;clLime;\n"
              "[Notiz]\n0=eins\n0=zwei\n");
    IniFile ini(path());
    const TEntryData d = LoadEntries(ini);
    ASSERT_EQ(d.termine.size(), 2u);
    EXPECT_EQ(d.termine[1][1], "zweiter");
    EXPECT_EQ(d.notiz, (std::vector<std::string>{"eins", "zwei"}));
    SaveEntries(ini, d);
    EXPECT_EQ(ini.readString("Termine", "0001", ""), "02.01.2011;zweiter;clLime;");
}

// A file full of broken and unusual input must load without throwing, and must survive a save and
// a reload with the same entry counts.
TEST_F(EntriesFile, HandEditedFileLoadsWithoutFailing) {
    std::string junk;
    // Every byte value except '\n', so each junk value stays on one line while holding '\r', ';',
    // '=' and NUL.
    for (int i = 0; i < 256; ++i) {
        if (i != '\n')
            junk += static_cast<char>(i);
    }
    // A one-mebibyte value, used to check that long texts are not cut.
    const std::string longText(1 << 20, 'x');
    std::string text = "\xEF\xBB\r\n";  // half a byte-order mark
    text += "[Termine]\r\n";
    text += "ohne Gleichheitszeichen\r\n";
    text += "0000=24.12.2010;" + longText + ";clRed;\r\n";
    text += "0001=" + junk + "\r\n";
    text += "=nur Wert\r\n";
    text += "[Zyklisch]\r\n";
    text += "0000=" + junk + ";" + junk + ";" + junk + ";" + junk + ";" + junk + ";\r\n";
    text += "[Multi]\r\n";
    text += "0000=" + junk + "\r\n";
    text += "0001=;;;;;;;;\r\n";
    // A second Termine section; its entries are appended after those of the first.
    text += "[Termine]\r\n";  // the same section a second time
    text += "0002=01.01.2011;zweiter Teil;clLime;\r\n";
    text += "[Zeitraum\r\n";
    text += "[Notiz]\r\n";
    text += "0000=" + longText + "\r\n";
    // The explicit length 5 keeps the NUL bytes, which a C string literal would otherwise end at.
    text += std::string("\x00\x01\x02\r\n", 5);
    text += "[Standard]\r\n";
    text += "CountdownDatum=" + junk + "\r\n";
    text += "CountdownATM=" + junk + "\r\n";
    writeFile(path(), text);
    IniFile ini(path());
    TEntryData d;
    ASSERT_NO_THROW(d = LoadEntries(ini));
    // Both parts of the section twice, in file order; the long text is not cut.
    ASSERT_GE(d.termine.size(), 3u);
    EXPECT_EQ(d.termine.front()[1], longText);
    EXPECT_EQ(d.termine.back(), (TEntryRow{"01.01.2011", "zweiter Teil", "clLime"}));
    EXPECT_EQ(d.zyklisch.size(), 1u);
    ASSERT_EQ(d.multi.size(), 2u);
    // "" text, colour and mode take the first three of the eight ';', so five are left as the
    // dates.
    EXPECT_EQ(d.multi[1].dates, ";;;;;");
    ASSERT_FALSE(d.notiz.empty());
    EXPECT_EQ(d.notiz[0], longText);
    const TCountdown c = ReadCountdown(ini);
    EXPECT_EQ(c.date, 0);
    EXPECT_EQ(c.mode, 0);

    // The records of the editor's dialogs can be made from every stored line.
    for (const auto& row : d.termine) {
        EXPECT_NO_THROW(ParseTerminLine(EntryRowLine(row)));
        EXPECT_NO_THROW(ParseVonBisLine(EntryRowLine(row)));
        EXPECT_NO_THROW(ParseZyklischLine(EntryRowLine(row)));
        EXPECT_NO_THROW(ParseMultiLine(EntryRowLine(row)));
    }

    // Saving and loading again keeps the entries.
    SaveEntries(ini, d);
    ASSERT_NO_THROW(ini.save());
    IniFile again(path());
    const TEntryData back = LoadEntries(again);
    EXPECT_EQ(back.termine.size(), d.termine.size());
    EXPECT_EQ(back.termine.front()[1], longText);
    EXPECT_EQ(back.multi.size(), d.multi.size());
    EXPECT_EQ(back.notiz.size(), d.notiz.size());
}

}  // namespace
}  // namespace zim
