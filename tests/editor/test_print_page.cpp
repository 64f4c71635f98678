// The printed calendar page on a recording renderer: geometry, alignment, header, week column,
// day cells with holidays, entries and colours; the design values of a print; the job name and
// the printer position of the print dialog.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/dates.h"
#include "core/day_model.h"
#include "editor/calendar_page.h"
#include "editor/print_dialog.h"
#include "editor/recording_page_renderer.h"
#include "platform/ini_file.h"
#include "support/gui_support.h"
#include "support/test_support.h"

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zim::test {
namespace {

constexpr double kLine = 5;  // line height of the recording font
constexpr double kChar = 2;  // width of one character
constexpr double kPen = 0.2;
constexpr double kEps = 1e-9;

TDateTime D(int day, int month, int year) {
    return DateFromText(std::to_string(day) + "." + std::to_string(month) + "." + std::to_string(year), 0);
}

QString DateQ(TDateTime d) {
    return QString::fromStdString(DateToText(d));
}

// A4 landscape with margins of 20 mm, as in the worked example.
RecordingPageRenderer ExamplePage() {
    RecordingPageRenderer r(kLine, kChar);
    r.SetLandscape(true);
    r.SetMargins(20, 20, 20, 20);
    return r;
}

TEST(CalendarGeometryTest, WorkedExampleOfA4Landscape) {
    RecordingPageRenderer r = ExamplePage();
    const TCalendarGeometry g = CalendarGeometry(r);
    EXPECT_DOUBLE_EQ(g.W, 297);
    EXPECT_DOUBLE_EQ(g.Ht, 210);
    EXPECT_DOUBLE_EQ(g.L, 5);
    EXPECT_DOUBLE_EQ(g.H, 6);
    EXPECT_NEAR(g.C, 250.0 / 7, kEps);  // 35.71...
    EXPECT_NEAR(g.C, 35.714, 0.001);
    EXPECT_DOUBLE_EQ(g.R, 40.75);
    EXPECT_EQ(g.N, 6);
}

TEST(CalendarGeometryTest, FollowsMarginsAndLineHeight) {
    struct Case {
        double line, left, right, top, bottom;
        double C, R;
        int N;
    };
    const Case cases[] = {
        // H = L + 1; C = (297 - ML - MR - H - 1) / 7; R = (210 - MT - MB - H - 1) / 4; N = R / H
        {4, 10, 10, 10, 10, (297 - 20 - 5 - 1) / 7.0, (210 - 20 - 5 - 1) / 4.0, 9},
        {5, 0, 0, 0, 0, (297 - 6 - 1) / 7.0, (210 - 6 - 1) / 4.0, 8},
        {7, 30, 10, 25, 5, (297 - 40 - 8 - 1) / 7.0, (210 - 30 - 8 - 1) / 4.0, 5},
    };
    for (const Case& c : cases) {
        RecordingPageRenderer r(c.line, kChar);
        r.SetLandscape(true);
        r.SetMargins(c.left, c.right, c.top, c.bottom);
        const TCalendarGeometry g = CalendarGeometry(r);
        EXPECT_NEAR(g.C, c.C, kEps) << c.line;
        EXPECT_NEAR(g.R, c.R, kEps) << c.line;
        EXPECT_EQ(g.N, c.N) << c.line;
    }
}

TEST(CalendarGeometryTest, AlignmentRule) {
    struct Case {
        int alignment;
        double expectedLeft;  // for the text "abcd" (8 mm) in the column x = 50, C = 30
    };
    const Case cases[] = {
        {0, 51},               // left-aligned at x + 2p
        {2, 50 + 30 - 1 - 8},  // right-aligned ending at x + C - 2p
        {1, 65 - 4},           // centred on x + C / 2
        {3, 61},
        {-1, 61},
    };
    for (const Case& c : cases) {
        RecordingPageRenderer r(kLine, kChar);
        r.SetYPos(42);
        PrintAligned(r, QStringLiteral("abcd"), 50, 30, c.alignment);
        ASSERT_EQ(r.texts.size(), 1u);
        EXPECT_DOUBLE_EQ(r.texts[0].x, c.expectedLeft) << c.alignment;
        EXPECT_DOUBLE_EQ(r.texts[0].baseline, 42);
    }
}

TEST(CalendarGeometryTest, WeekLabelOfTheTurnOfTheYear) {
    EXPECT_EQ(WeekLabel(D(29, 12, 2008)), "1. KW");
    EXPECT_EQ(WeekLabel(D(28, 12, 2008)), "52. KW");
    EXPECT_EQ(WeekLabel(D(28, 12, 2020)), "53. KW");
    EXPECT_EQ(WeekLabel(D(5, 1, 2009)), "2. KW");
}

// ---- The page ---------------------------------------------------------------------------------

class CalendarPageTest : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        EnsureApplication<QGuiApplication>();
    }
    void TearDown() override {
        FreeDays(days_);
        TempHome::TearDown();
    }

    // Prints the page for `from` with the data file's [Standard] settings and sections.
    RecordingPageRenderer print(TDateTime from, const std::string& standard, const std::string& sections,
                                bool withColors = true) {
        const std::string path = root() + "daten/zimWandblatt.ini";
        writeFile(path, "[Standard]\n" + standard + sections);
        IniFile file(path);
        ReadKalenderSettings(file, design_);
        RecordingPageRenderer r = ExamplePage();
        TCalendarPageInput input;
        input.weeksFrom = from;
        input.design = &design_;
        input.withColors = withColors;
        input.dataFile = &file;
        input.logo = CalendarLogo();
        EntryKeysStale = true;  // the key lists are the module's: load this test's file
        PrintCalendarPage(r, input, days_);
        return r;
    }

    static constexpr double C = 250.0 / 7;
    static constexpr double R = 40.75;
    static double cellX(int c) { return 26 + c * C; }
    static double cellY(int row) { return 27 + row * R; }

    // The texts printed inside a day cell, top to bottom.
    static std::vector<RecordingPageRenderer::Text> cellTexts(const RecordingPageRenderer& r, int row,
                                                              int c) {
        std::vector<RecordingPageRenderer::Text> found;
        for (const auto& t : r.texts) {
            const double middle = t.x + t.width / 2;
            if (t.rotation == 0 && t.baseline > cellY(row) && t.baseline < cellY(row) + R &&
                middle > cellX(c) && middle < cellX(c) + C)
                found.push_back(t);
        }
        return found;
    }
    static std::vector<QString> cellLines(const RecordingPageRenderer& r, int row, int c) {
        std::vector<QString> lines;
        for (const auto& t : cellTexts(r, row, c))
            lines.push_back(t.text);
        return lines;
    }
    // The rectangle drawn as the frame of a day cell.
    static const RecordingPageRenderer::Rect* cellRect(const RecordingPageRenderer& r, int row, int c) {
        for (const auto& rect : r.rects) {
            if (std::abs(rect.rect.left - (cellX(c) + 0.5)) < kEps &&
                std::abs(rect.rect.top - (cellY(row) + 0.5)) < kEps)
                return &rect;
        }
        return nullptr;
    }

    TKalenderRecord design_;
    TKalenderTagList days_;
};

TEST_F(CalendarPageTest, LogoHeaderAndWeekColumn) {
    const RecordingPageRenderer r = print(D(31, 12, 2008), "", "");

    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_DOUBLE_EQ(r.pictures[0].rect.left, 20.5);
    EXPECT_DOUBLE_EQ(r.pictures[0].rect.top, 20);
    EXPECT_DOUBLE_EQ(r.pictures[0].rect.right, 25.5);
    EXPECT_DOUBLE_EQ(r.pictures[0].rect.bottom, 26.5);
    EXPECT_EQ(r.pictures[0].size, QSize(120, 100));

    // The names as stored, blanks included, centred in their columns at MT + L.
    for (int k = 0; k < 7; ++k) {
        const QString name = QString::fromUtf8(DayNames[k + 1].data(), DayNames[k + 1].size());
        const auto found = r.textsEqual(name);
        ASSERT_EQ(found.size(), 1u) << name.toStdString();
        const double x = 26 + k * C;
        EXPECT_NEAR(found[0].x, x + C / 2 - kChar * name.size() / 2, kEps) << name.toStdString();
        EXPECT_DOUBLE_EQ(found[0].baseline, 25);
        EXPECT_EQ(found[0].rotation, 0);
        const auto& frame = r.rects[static_cast<size_t>(k)];
        EXPECT_NEAR(frame.rect.left, x + 0.5, kEps);
        EXPECT_NEAR(frame.rect.right, x + C - 0.5, kEps);
        EXPECT_DOUBLE_EQ(frame.rect.top, 20);
        EXPECT_DOUBLE_EQ(frame.rect.bottom, 26.5);
    }
    EXPECT_EQ(r.textsEqual("Montag   ").size(), 1u);
    EXPECT_EQ(r.textsEqual("Donnerstag").size(), 1u);

    // Week labels upwards, centred in their rows, from the week of 29.12.2008 on.
    const QString labels[] = {"1. KW", "2. KW", "3. KW", "4. KW"};
    for (int row = 0; row < 4; ++row) {
        const auto found = r.textsEqual(labels[row]);
        ASSERT_EQ(found.size(), 1u) << row;
        EXPECT_EQ(found[0].rotation, 90);
        EXPECT_DOUBLE_EQ(found[0].x, 25);  // ML + H - 2p
        const double y = 27 + row * R;
        EXPECT_NEAR(found[0].baseline, y + R - (R - 10) / 2, kEps);
        const auto& frame = r.rects[static_cast<size_t>(7 + row)];
        EXPECT_DOUBLE_EQ(frame.rect.left, 20.5);
        EXPECT_DOUBLE_EQ(frame.rect.right, 25.5);
        EXPECT_NEAR(frame.rect.top, y + 0.5, kEps);
        EXPECT_NEAR(frame.rect.bottom, y + R - 0.5, kEps);
    }
    // The font is back upright after the week column.
    EXPECT_EQ(r.Font().rotation, 0);
}

TEST_F(CalendarPageTest, TwentyEightDaysFromTheMondayOfTheChosenWeek) {
    struct Case {
        TDateTime from;
        TDateTime monday;
    };
    const Case cases[] = {
        {D(31, 12, 2008), D(29, 12, 2008)},  // a Wednesday
        {D(4, 1, 2009), D(29, 12, 2008)},    // a Sunday: the Monday six days earlier
        {D(29, 12, 2008), D(29, 12, 2008)},  // a Monday
        {D(15, 3, 2026), D(9, 3, 2026)},     // a Sunday
    };
    for (const Case& c : cases) {
        const RecordingPageRenderer r = print(c.from, "", "");
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 7; ++col) {
                const auto texts = cellTexts(r, row, col);
                ASSERT_FALSE(texts.empty()) << row << "/" << col;
                EXPECT_EQ(texts[0].text, DateQ(c.monday + 7 * row + col)) << row << "/" << col;
                EXPECT_NEAR(texts[0].baseline, cellY(row) + 1 + kLine, kEps);
            }
        }
    }
}

TEST_F(CalendarPageTest, HolidayEntriesAndLinesPerCell) {
    // 01.01.2009 (row 0, Thursday) is New Year's Day, 02.01. holds one entry, 03.01. eight
    // entries, 05.01. an empty text before "Nach leer".
    std::string entries = "[Termine]\n";
    for (int i = 1; i <= 8; ++i)
        entries += "s" + std::to_string(i) + "=03.01.2009;Eintrag " + std::to_string(i) + ";clRed;\n";
    for (int i = 1; i <= 6; ++i)
        entries += "n" + std::to_string(i) + "=01.01.2009;Neu " + std::to_string(i) + ";clLime;\n";
    entries += "z=02.01.2009;Zahnarzt;clYellow;\nleer=05.01.2009;;clRed;\nnach=05.01.2009;Nach leer;clRed;\n";
    const RecordingPageRenderer r = print(D(31, 12, 2008), "", entries);

    EXPECT_EQ(cellLines(r, 0, 4), (std::vector<QString>{"02.01.2009", "Zahnarzt"}));
    // More entries than lines: the first N = 6 in the order of the day record.
    EXPECT_EQ(cellLines(r, 0, 5), (std::vector<QString>{"03.01.2009", "Eintrag 1", "Eintrag 2", "Eintrag 3",
                                                        "Eintrag 4", "Eintrag 5", "Eintrag 6"}));
    // A holiday takes one of the N lines.
    EXPECT_EQ(cellLines(r, 0, 3),
              (std::vector<QString>{"01.01.2009", "Neujahr", "Neu 1", "Neu 2", "Neu 3", "Neu 4", "Neu 5"}));
    // An empty text takes no line.
    const auto monday = cellTexts(r, 1, 0);
    ASSERT_EQ(monday.size(), 2u);
    EXPECT_EQ(monday[1].text, "Nach leer");
    EXPECT_NEAR(monday[1].baseline, cellY(1) + 1 + 2 * kLine, kEps);
    // The lines follow each other by the line height.
    const auto full = cellTexts(r, 0, 5);
    for (size_t i = 1; i < full.size(); ++i)
        EXPECT_NEAR(full[i].baseline - full[i - 1].baseline, kLine, kEps);
    // Nothing else on the page: 7 names, 4 week labels, 28 dates, 1 holiday, 1 + 6 + 5 + 1 entries.
    EXPECT_EQ(r.texts.size(), 7u + 4u + 28u + 1u + 13u);
}

TEST_F(CalendarPageTest, EveryTextFollowsTheAlignment) {
    const std::string entries = "[Termine]\na=02.01.2009;Zahnarzt;clYellow;\n";
    for (int alignment : {0, 1, 2}) {
        const RecordingPageRenderer r =
            print(D(31, 12, 2008), "TerminAusrichtung=" + std::to_string(alignment) + "\n", entries);
        for (const auto& t : r.texts) {
            if (t.rotation != 0)
                continue;
            // The column of the text: header and cells share the column edges.
            const int col = static_cast<int>(std::floor((t.x - 26) / C));
            const double x = 26 + col * C;
            switch (alignment) {
                case 0:
                    EXPECT_NEAR(t.x, x + 1, kEps) << t.text.toStdString();
                    break;
                case 2:
                    EXPECT_NEAR(t.x + t.width, x + C - 1, kEps) << t.text.toStdString();
                    break;
                default:
                    EXPECT_NEAR(t.x + t.width / 2, x + C / 2, kEps) << t.text.toStdString();
                    break;
            }
        }
    }
}

// A text wider than its column is shortened with "…" to what fits between the column's
// margins, whatever the alignment, instead of running over the next days and off the paper.
TEST_F(CalendarPageTest, TextsWiderThanTheColumnAreShortenedInsideIt) {
    // 40 characters of 2 mm: 80 mm against a column of 35.7 mm, 33.7 mm inside its margins.
    const QString longText = QStringLiteral("Elternabend der Grundschule am Sonnenhof");
    const std::string entries = "[Termine]\na=02.01.2009;" + longText.toStdString() + ";clYellow;\n";
    for (int alignment : {0, 1, 2}) {
        SCOPED_TRACE(alignment);
        const RecordingPageRenderer r =
            print(D(31, 12, 2008), "TerminAusrichtung=" + std::to_string(alignment) + "\n", entries);
        EXPECT_TRUE(r.textsEqual(longText).empty());
        // 15 characters and the ellipsis are 32 mm; one more would not fit.
        const QString shortened = longText.left(15) + QStringLiteral("…");
        const auto found = r.textsEqual(shortened);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_GE(found[0].x, cellX(4) + 1 - kEps);
        EXPECT_LE(found[0].x + found[0].width, cellX(4) + C - 1 + kEps);
        EXPECT_EQ(cellLines(r, 0, 4), (std::vector<QString>{"02.01.2009", shortened}));
    }
}

TEST(PageRendererTest, ElidedTextFitsTheWidth) {
    const RecordingPageRenderer r(kLine, kChar);
    struct Case {
        const char* text;
        double width;
        const char* expected;
    };
    const Case cases[] = {
        {"Zahnarzt", 16, "Zahnarzt"},  // fits exactly
        {"Zahnarzt", 15.9, "Zahnar…"}, {"Zahnarzt", 4, "Z…"}, {"Zahnarzt", 2, "…"},
        {"Zahnarzt", 1.9, ""},         {"", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Elided(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.expected))
            << c.text << " in " << c.width;
    }
    // A character outside the basic plane is never cut in half.
    const QString clef = QStringLiteral("ab") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("cd");
    EXPECT_EQ(r.Elided(clef, 8), QStringLiteral("ab…"));
}

TEST_F(CalendarPageTest, DayAndEntryColoursOnlyWithTheColourBox) {
    const std::string standard =
        "FarbeNormal=$00EEEEEE\nFarbeSA=$0000FFFF\nFarbeSO=$00FF0000\nFarbeFT=$000000FF\n"
        "FarbeTransparent=$0000FF00\n";
    const std::string entries =
        "[Termine]\na=02.01.2009;Zahnarzt;clFuchsia;\nb=02.01.2009;Kaputt;unlesbar;\n";

    const RecordingPageRenderer colored = print(D(31, 12, 2008), standard, entries, true);
    const std::map<int, TColor> dayColors = {
        {0, 0xEEEEEE},                 // Monday 29.12.
        {3, 0x0000FF},                 // Thursday 01.01., New Year's Day
        {4, 0xEEEEEE}, {5, 0x00FFFF},  // Saturday
        {6, 0xFF0000},                 // Sunday
    };
    for (const auto& [col, color] : dayColors) {
        const auto* frame = cellRect(colored, 0, col);
        ASSERT_NE(frame, nullptr) << col;
        ASSERT_TRUE(frame->brush.has_value()) << col;
        EXPECT_EQ(*frame->brush, color) << col;
        EXPECT_EQ(frame->pen, clBlack) << col;
    }
    // The bands of the two entries of 02.01.: the entry's colour, the default for an unreadable one.
    std::vector<RecordingPageRenderer::Rect> bands;
    for (const auto& rect : colored.rects) {
        if (rect.pen != clBlack)
            bands.push_back(rect);
    }
    ASSERT_EQ(bands.size(), 2u);
    const double x = cellX(4);
    const double firstLine = cellY(0) + 1 + 2 * kLine;  // the baseline below the date
    EXPECT_EQ(*bands[0].brush, clFuchsia);
    EXPECT_EQ(bands[0].pen, clFuchsia);
    EXPECT_NEAR(bands[0].rect.left, x + 0.5 + kPen, kEps);
    EXPECT_NEAR(bands[0].rect.right, x + C - 0.5 - kPen, kEps);
    EXPECT_NEAR(bands[0].rect.top, firstLine - kLine + 1, kEps);
    EXPECT_NEAR(bands[0].rect.bottom, firstLine + 1, kEps);
    EXPECT_EQ(*bands[1].brush, 0x00FF00);
    EXPECT_NEAR(bands[1].rect.top, firstLine + 1, kEps);
    // The pen is black again after the bands: the next cell is framed in black.
    EXPECT_EQ(cellRect(colored, 0, 5)->pen, clBlack);

    const RecordingPageRenderer plain = print(D(31, 12, 2008), standard, entries, false);
    EXPECT_EQ(plain.rects.size(), 7u + 4u + 28u);
    for (const auto& rect : plain.rects) {
        EXPECT_FALSE(rect.brush.has_value());
        EXPECT_EQ(rect.pen, clBlack);
    }
    EXPECT_EQ(cellLines(plain, 0, 4), (std::vector<QString>{"02.01.2009", "Zahnarzt", "Kaputt"}));
}

TEST_F(CalendarPageTest, HolidaysOfTheStateOfTheDataFile) {
    // Epiphany is a holiday in Bavaria, not in Saxony (the default state). Its name is wider
    // than the column in the recording font and is shortened.
    EXPECT_EQ(cellLines(print(D(5, 1, 2009), "Bundesland=BY\n", ""), 0, 1),
              (std::vector<QString>{"06.01.2009", "Heilige Drei Kö…"}));
    EXPECT_EQ(cellLines(print(D(5, 1, 2009), "", ""), 0, 1), (std::vector<QString>{"06.01.2009"}));
}

// ---- Design values ----------------------------------------------------------------------------

class KalenderSettingsTest : public TempHome {};

// A data file without colour keys prints in the colours of a new data file's wallpaper, so the
// black dates stay readable.
TEST_F(KalenderSettingsTest, AFileWithoutColoursPrintsTheColoursOfANewDataFile) {
    const std::string path = root() + "d.ini";
    writeFile(path, "[Standard]\n");
    TKalenderRecord rec;
    IniFile file(path);
    ReadKalenderSettings(file, rec);
    namespace k = design_key;
    const std::pair<TColor TKalenderRecord::*, std::string_view> colours[] = {
        {&TKalenderRecord::FarbeSA, k::FarbeSA},         {&TKalenderRecord::FarbeSO, k::FarbeSO},
        {&TKalenderRecord::FarbeFT, k::FarbeFT},         {&TKalenderRecord::FarbeNormal, k::FarbeNormal},
        {&TKalenderRecord::FarbeHG, k::FarbeHG},         {&TKalenderRecord::FarbeHeute, k::FarbeHeute},
        {&TKalenderRecord::FarbeGitter, k::FarbeGitter}, {&TKalenderRecord::FarbeSchrift, k::FarbeSchrift},
    };
    for (const auto& [field, key] : colours)
        EXPECT_EQ(rec.*field, EditorDefaultColor(key)) << key;
    EXPECT_NE(rec.FarbeNormal, clBlack);
    EXPECT_EQ(rec.FarbeSA, clSilver);
    EXPECT_EQ(rec.FarbeFT, clRed);
}

TEST_F(KalenderSettingsTest, DefaultsAndColoursOfThePreviousPrint) {
    const std::string path = root() + "d.ini";
    writeFile(path, "[Standard]\nTerminAusrichtung=2\nBundesland=BY\nFarbeSA=clRed\nFarbeFT=$00123456\n");
    TKalenderRecord rec;
    rec.FarbeSO = clLime;  // as left by an earlier print
    rec.FarbeSA = clBlue;
    {
        IniFile file(path);
        ReadKalenderSettings(file, rec);
    }
    EXPECT_EQ(rec.TerminAusrichtung, 2);
    EXPECT_EQ(rec.Bundesland, "BY");
    EXPECT_EQ(rec.FarbeSA, clRed);
    EXPECT_EQ(rec.FarbeFT, 0x123456);
    EXPECT_EQ(rec.FarbeSO, clLime);
    // Before any print, the colours a new data file gets: teal cells, not black ones.
    EXPECT_EQ(rec.FarbeNormal, clTeal);

    writeFile(path, "[Standard]\n");
    IniFile empty(path);
    ReadKalenderSettings(empty, rec);
    EXPECT_EQ(rec.TerminAusrichtung, 1);
    EXPECT_EQ(rec.Bundesland, "SN");
    EXPECT_EQ(rec.Modus, 1);
    EXPECT_EQ(rec.TagBreite, 80);
    EXPECT_EQ(rec.TagHoehe, 60);
    EXPECT_EQ(rec.TagRand, 2);
    EXPECT_EQ(rec.FarbeSA, clRed);
    EXPECT_EQ(rec.FarbeFT, 0x123456);
}

// ---- Job name and printer position ------------------------------------------------------------

TEST(PrintDialogRulesTest, SafeJobName) {
    const std::pair<QString, QString> cases[] = {
        {"Drucken", "Drucken"},
        {"Kalender drucken", "Kalender_drucken"},
        {"a  b", "a_b"},
        {"Größe: 10%", "Größe_10_"},
        {"a/b\\c", "a_b_c"},
        {"$-@_~", "$-@_~"},
        {"ÄÖÜßäöü", "ÄÖÜßäöü"},
        {"é__x", "_x"},
        {"", ""},
    };
    for (const auto& [caption, expected] : cases)
        EXPECT_EQ(SafeJobName(caption), expected) << caption.toStdString();
}

TEST(PrintDialogRulesTest, PrinterPosition) {
    struct Case {
        const char* key;
        int printers;
        int position;
    };
    const Case cases[] = {
        {"", 3, -1},  {"0", 3, 0},  {"2", 3, 2},   {"3", 3, -1},
        {"7", 1, -1}, {"x", 3, -1}, {" 1 ", 3, 1}, {"0", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterPosition(c.key, c.printers), c.position) << c.key << "/" << c.printers;
}

}  // namespace
}  // namespace zim::test
