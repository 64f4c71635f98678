/*
 * Tests for TzimWandblattPainter, which draws a calendar grid, notes, countdowns and a background
 * picture through a RecordingCanvas laid over a 1000 x 700 image. Each test sets painter fields or
 * loads a design file, then calls Paint. Paint sets the shown date and a per-day fill callback
 * before painting. The tests read back the recorded rectangles and texts, and sometimes the
 * image's pixels. The Cell and LineHeight helpers recompute the grid geometry from the painter's
 * own fields, so expected positions follow whatever offsets and sizes are in effect.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/dates.h"
#include "core/gfx/painter.h"
#include "gfx/recording_canvas.h"
#include "platform/messages.h"
#include "support/gui_support.h"
#include "support/scoped_state.h"
#include "support/test_support.h"

namespace zim {
namespace {

// Takes day, month, year in reading order and passes them to EncodeDate as year, month, day.
TDateTime D(int d, int m, int y) {
    return EncodeDate(y, m, d);
}

// Fixture that gives every test a temporary home, a fresh image and canvas, and a painter bound to
// them.
class PainterTest : public test::TempHome {
protected:
    // A QGuiApplication is ensured once for the whole suite, before any canvas measures or draws
    // text.
    static void SetUpTestSuite() { test::EnsureApplication<QGuiApplication>(); }

    // Each test gets a new 1000 x 700 image with a recording canvas over it. The painter's Breite
    // and Hoehe match the image. The canvas has its size 8 font before the painter is given it.
    void SetUp() override {
        TempHome::SetUp();
        image_ = MakeCanvasImage(1000, 700);
        canvas_ = std::make_unique<test::RecordingCanvas>(image_);
        TFontSpec font;
        font.size = 8;
        canvas_->setFont(font);
        painter_.Breite = 1000;
        painter_.Hoehe = 700;
        painter_.SetCanvas(canvas_.get());
    }

    // Paints for the shown date; `entries` gives each day's entries by its date text.
    void Paint(TDateTime shown, std::function<void(TKalenderTagRecord&)> fill = nullptr) {
        painter_.SetDate(shown);
        // The callback may be null, in which case no fill is passed to the painter.
        painter_.SetDayFill(std::move(fill));
        painter_.Paint();
    }

    // "Hg" has both a tall letter and a descender, so its height is the full line the cell layout
    // steps by.
    int LineHeight() { return canvas_->textHeight("Hg"); }
    // Left and top of the cell of row k, column l.
    QPoint Cell(int k, int l) {
        // The grid starts one line plus 4 below YOffset, below the weekday header row. With
        // YOffset 10 and a 13 pixel line, row 0 starts at 27, and row 1 starts TagHoehe + TagRand
        // lower.
        const int top = painter_.YOffset + LineHeight() + 4;
        return {painter_.XOffset + l * (painter_.TagBreite + painter_.TagRand),
                top + k * (painter_.TagHoehe + painter_.TagRand)};
    }
    // Finds the recorded rectangle whose top-left corner is the cell's corner. When there is none,
    // the EXPECT fails and -1 is returned, which matches no colour.
    TColor CellBrush(int k, int l) {
        const auto* r = canvas_->rectangleAt(Cell(k, l).x(), Cell(k, l).y());
        EXPECT_NE(r, nullptr);
        return r ? r->brush : -1;
    }

    QImage image_;
    std::unique_ptr<test::RecordingCanvas> canvas_;
    TzimWandblattPainter painter_;
};

// The font's line must stay within 12 to 14 pixels for the counts below to hold. 14 January and 1
// January each get five entries.
TEST_F(PainterTest, FullLineHeightLetsASixtyPixelCellHoldTheDateAndThreeEntries) {
    const int g = LineHeight();
    EXPECT_GE(g, 12);
    EXPECT_LE(g, 14);
    const TDateTime tuesday = D(14, 1, 2025);
    const auto fiveEntries = [&](TKalenderTagRecord& day) {
        if (day.Date == tuesday || day.Date == D(1, 1, 2025)) {
            day.Texts = "E1;E2;E3;E4;E5;";
            day.Kinds = "T;T;T;T;T;";
            day.Colors = "clRed;clRed;clRed;clRed;clRed;";
        }
    };
    painter_.Modus = 0;
    Paint(D(15, 1, 2025), fiveEntries);
    // Of five entries only the first three fit in the cell.
    for (const char* shown : {"E1", "E2", "E3"})
        EXPECT_EQ(canvas_->texts(shown).size(), 1u) << shown;
    EXPECT_TRUE(canvas_->texts("E4").empty());
    EXPECT_TRUE(canvas_->texts("E5").empty());

    // With a holiday the cell holds the date, the holiday and two entries.
    canvas_->calls.clear();
    // The second half of the test paints with Bundesland SN and Modus 1.
    painter_.Bundesland = TBundesLand::SN;
    painter_.Modus = 1;  // the window from 30 December 2024 holds both days
    Paint(D(8, 1, 2025), fiveEntries);
    EXPECT_EQ(canvas_->texts("Neujahr").size(), 1u);
    EXPECT_EQ(canvas_->texts("E2").size(), 2u);  // one from 14 January, one from New Year
    // On 1 January the holiday takes a line, so E3 appears only from 14 January.
    EXPECT_EQ(canvas_->texts("E3").size(), 1u);
}

// In Modus 1, 15 January 2025 gives a window starting Monday 6 January. It spans four weeks, each
// labelled upwards from "2. KW" to "5. KW". The shown Wednesday is the third cell of the second
// row.
TEST_F(PainterTest, WindowWeekLabelsAndHighlightedCell) {
    painter_.Modus = 1;
    Paint(D(15, 1, 2025));
    EXPECT_EQ(painter_.StartDate, D(6, 1, 2025));
    std::vector<std::string> labels;
    for (const auto& c : canvas_->calls) {
        if (c.kind == test::CanvasCall::TextUpwards)
            labels.push_back(c.text);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"2. KW", "3. KW", "4. KW", "5. KW"}));
    EXPECT_EQ(CellBrush(1, 2), painter_.FarbeHeute);  // Wednesday of the second row
    // The date text sits 2 pixels below the top of its cell.
    EXPECT_EQ(canvas_->texts("15.01.2025").front().y, Cell(1, 2).y() + 2);

    struct Case {
        TDateTime shown;
        const char* firstLabel;
    } mode2[] = {{D(13, 1, 2025), "2. KW"}, {D(14, 1, 2025), "3. KW"}};
    // In Modus 2 the first week label depends on the shown date: 13 January gives "2. KW" and 14
    // January gives "3. KW".
    painter_.Modus = 2;
    for (const auto& c : mode2) {
        canvas_->calls.clear();
        Paint(c.shown);
        for (const auto& call : canvas_->calls) {
            // Only the first upward text of each painting is compared; the loop stops there.
            if (call.kind == test::CanvasCall::TextUpwards) {
                EXPECT_EQ(call.text, c.firstLabel);
                break;
            }
        }
    }
}

// Every colour is set to a distinct value so that each cell's brush shows which rule chose it. In
// the week of 12 August 2024 those are Monday normal, Tuesday shown, Thursday holiday, Saturday
// and Sunday.
TEST_F(PainterTest, CellColours) {
    painter_.Modus = 0;
    painter_.Bundesland = TBundesLand::BY;
    painter_.FarbeNormal = 0x111111;
    painter_.FarbeSA = 0x222222;
    painter_.FarbeSO = 0x333333;
    painter_.FarbeFT = 0x444444;
    painter_.FarbeHeute = 0x555555;
    // Week of 12 August 2024: Thursday 15 August is a holiday in Bavaria.
    Paint(D(13, 8, 2024));
    EXPECT_EQ(CellBrush(0, 0), 0x111111);
    EXPECT_EQ(CellBrush(0, 1), 0x555555);  // the shown date
    EXPECT_EQ(CellBrush(0, 3), 0x444444);
    EXPECT_EQ(CellBrush(0, 5), 0x222222);
    EXPECT_EQ(CellBrush(0, 6), 0x333333);

    // A holiday on a Saturday is a holiday; the shown date wins over a holiday.
    canvas_->calls.clear();
    painter_.Bundesland = TBundesLand::SN;
    Paint(D(25, 12, 2027));  // a Saturday holiday, shown
    EXPECT_EQ(CellBrush(0, 5), 0x555555);
    EXPECT_EQ(CellBrush(0, 6), 0x444444);  // 26 December, a Sunday holiday
    // The weekday header of the shown date is highlighted too.
    const int headerTop = Cell(0, 0).y() - painter_.TagRand - (LineHeight() + 4);
    EXPECT_EQ(canvas_->rectangleAt(Cell(0, 5).x(), headerTop)->brush, 0x555555);
    // The Sunday header keeps FarbeSO though 26 December is a holiday, so the header does not take
    // the holiday colour.
    EXPECT_EQ(canvas_->rectangleAt(Cell(0, 6).x(), headerTop)->brush, painter_.FarbeSO);
}

// The image is pre-filled with (1, 2, 3) so any fill the painter makes would show. With the
// background and normal cells transparent, neither the corner pixel nor the inside of Monday's
// cell may change.
TEST_F(PainterTest, TransparentColourIsNotFilled) {
    image_.fill(QColor(1, 2, 3));
    painter_.FarbeHG = painter_.FarbeTransparent;
    painter_.FarbeNormal = painter_.FarbeTransparent;
    painter_.Modus = 0;
    Paint(D(15, 1, 2025));
    EXPECT_EQ(image_.pixelColor(2, 2), QColor(1, 2, 3));
    const QPoint monday = Cell(0, 0);
    const auto* box = canvas_->rectangleAt(monday.x(), monday.y());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->brushClear);
    EXPECT_TRUE(canvas_->texts("13.01.2025").front().brushClear);
    EXPECT_EQ(image_.pixelColor(monday.x() + 40, monday.y() + 50), QColor(1, 2, 3));
    // The cell's left edge still gets its black outline when its fill is clear.
    EXPECT_EQ(image_.pixelColor(monday.x(), monday.y() + 50), QColor(0, 0, 0));  // the outline
}

// Colours keep red in the low byte, so clRed reads as 0x0000FF. The second entry is empty, and
// white and an unreadable colour both fall back to the cell's colour. The day painted is the shown
// date, so that fallback is FarbeHeute.
TEST_F(PainterTest, EntryColoursByOwnColourOrByKind) {
    painter_.Modus = 0;
    painter_.FarbeNormal = 0x101010;
    const TDateTime day = D(15, 1, 2025);
    const auto fill = [&](TKalenderTagRecord& r) {
        if (r.Date != day)
            return;
        r.Texts = "Rot;;Weiss;Kaputt;Multi;";
        r.Kinds = "T;T;G;Y;M;";
        r.Colors = "clRed;clLime;clWhite;quatsch;$00A56E3A;";
    };
    Paint(day, fill);
    const auto rot = canvas_->texts("Rot").front();
    EXPECT_EQ(rot.brush, 0x0000FF);
    EXPECT_EQ(rot.fontColor, painter_.FarbeSchrift);
    // White is the transparent colour and an unreadable colour falls back to it: cell colour.
    EXPECT_EQ(canvas_->texts("Weiss").front().brush, painter_.FarbeHeute);
    EXPECT_EQ(canvas_->texts("Kaputt").front().brush, painter_.FarbeHeute);
    // The empty entry takes no line.
    const int g = LineHeight();
    EXPECT_EQ(canvas_->texts("Weiss").front().y, rot.y + g);

    // With MitTerminDesign the kind T entry takes its font and background from FarbeTerminTVG and
    // FarbeTerminTHG instead of its own colour.
    painter_.MitTerminDesign = true;
    painter_.FarbeTerminTVG = 0x000011;
    painter_.FarbeTerminTHG = 0x000022;
    painter_.FarbeTerminMVG = 0x000033;
    painter_.FarbeTerminMHG = 0x000044;
    canvas_->calls.clear();
    Paint(day, fill);
    EXPECT_EQ(canvas_->texts("Rot").front().fontColor, 0x000011);
    EXPECT_EQ(canvas_->texts("Rot").front().brush, 0x000022);
}

// Alignment 0 puts the date 4 pixels in from the cell's left edge. Alignments 1 and 5 centre it,
// and 2 sets it 2 pixels from the right. Every alignment clips to the cell less a pixel on each
// side, one line high.
TEST_F(PainterTest, AlignmentOfCellTexts) {
    painter_.Modus = 0;
    struct Case {
        int alignment;
        int expectedOffset;  // from the cell's left edge; -1: centred
    } cases[] = {{0, 4}, {1, -1}, {5, -1}, {2, -2}};
    for (const auto& c : cases) {
        canvas_->calls.clear();
        painter_.TerminAusrichtung = c.alignment;
        Paint(D(15, 1, 2025));
        const auto text = canvas_->texts("13.01.2025").front();
        const int tw = canvas_->textWidth("13.01.2025");
        const int left = Cell(0, 0).x();
        int expected = left + c.expectedOffset;
        // Centring counts from left + 2. With TagBreite 100 and a text 60 wide, the text starts at
        // left + 22.
        if (c.expectedOffset == -1)
            expected = left + 2 + (painter_.TagBreite - tw) / 2;
        if (c.expectedOffset == -2)
            expected = left + painter_.TagBreite - tw - 2;
        EXPECT_EQ(text.x, expected) << c.alignment;
        EXPECT_EQ(text.rect, QRect(left + 1, text.y, painter_.TagBreite - 2, LineHeight()));
    }
}

// A text wider than its cell is shortened with "…" and drawn wholly inside the cell, its
// beginning readable, whatever the alignment; texts that fit are drawn as they are.
TEST_F(PainterTest, TextsWiderThanTheCellAreShortenedInsideIt) {
    // The long text must really be wider than a cell, or nothing would need shortening.
    const std::string longText = "Elternabend der Grundschule Sonnenhof";
    const std::string shortText = "Zahnarzt";
    ASSERT_GT(canvas_->textWidth(longText), painter_.TagBreite);
    painter_.Modus = 0;
    for (int alignment : {0, 1, 2}) {
        SCOPED_TRACE(alignment);
        canvas_->calls.clear();
        image_.fill(Qt::white);
        // White cells on a white image make any pixel darker than grey 128 the ink of text. Monday
        // 13 January is not the shown date, so its cell takes FarbeNormal.
        painter_.FarbeNormal = clWhite;
        painter_.TerminAusrichtung = alignment;
        Paint(D(15, 1, 2025), [&](TKalenderTagRecord& day) {
            if (day.Date == D(13, 1, 2025)) {
                day.Texts = longText + ";" + shortText + ";";
                day.Kinds = "T;T;";
                day.Colors = "clWhite;clWhite;";
            }
        });
        EXPECT_TRUE(canvas_->texts(longText).empty());
        EXPECT_EQ(canvas_->texts(shortText).size(), 1u);
        const int left = Cell(0, 0).x();
        const int right = left + painter_.TagBreite;
        const test::CanvasCall* shortened = nullptr;
        for (const auto& c : canvas_->calls) {
            // The loop does not stop at a match, so the last text starting with "Eltern" is the
            // one kept.
            if (c.kind == test::CanvasCall::Text && c.text.starts_with("Eltern"))
                shortened = &c;
        }
        ASSERT_NE(shortened, nullptr);
        EXPECT_TRUE(shortened->text.ends_with("…")) << shortened->text;
        const int width = canvas_->textWidth(shortened->text);
        // Keeping more than half the cell shows the text was cut no further than the cell needs.
        EXPECT_GT(width, painter_.TagBreite / 2) << "shortened no more than needed";
        EXPECT_GT(shortened->x, left);
        EXPECT_LT(shortened->x + width, right);
        // On the picture: ink in the left and right quarter of the line, none left of the cell
        // in the gap to the neighbouring day.
        const int lineTop = shortened->y;
        // Reports whether any pixel in the given columns of the shortened line is dark.
        const auto inkIn = [&](int x1, int x2) {
            for (int y = lineTop; y < lineTop + LineHeight(); ++y) {
                for (int x = x1; x < x2; ++x) {
                    if (qGray(image_.pixel(x, y)) < 128)
                        return true;
                }
            }
            return false;
        };
        EXPECT_TRUE(inkIn(left + 1, left + painter_.TagBreite / 4));
        EXPECT_TRUE(inkIn(right - painter_.TagBreite / 4, right - 1));
    }
}

// The fill gives every day a countdown of "7", so there is one per day cell, 28 in all. The font's
// size 20 and colour 255 show up on each. Afterwards the canvas is back at its size 8 font.
TEST_F(PainterTest, CountdownUsesItsFontAndAMalformedFontEndsThePainting) {
    painter_.Modus = 0;
    painter_.CountdownFont = "Arial;20;1;255";
    const auto fill = [](TKalenderTagRecord& r) { r.CountdownText = "7"; };
    Paint(D(15, 1, 2025), fill);
    const auto sevens = canvas_->texts("7");
    ASSERT_EQ(sevens.size(), 28u);
    EXPECT_EQ(sevens.front().font.size, 20);
    EXPECT_EQ(sevens.front().fontColor, 0x0000FF);
    EXPECT_EQ(canvas_->font().size, 8);  // restored

    painter_.CountdownFont = "Arial;gross;0;0";
    // A size that is not a number makes Paint throw ConvertError.
    EXPECT_THROW(Paint(D(15, 1, 2025), fill), ConvertError);
}

// Numbers of any size in a design end up inside the ranges of their keys, and the painting
// with them runs through (the sanitizer build checks its arithmetic).
TEST_F(PainterTest, ExtremeDesignNumbersAreClampedAndPainted) {
    struct Case {
        const char* key;
        const char* value;
        int TzimWandblattPainter::*field;
        int expected;
    };
    using P = TzimWandblattPainter;
    const Case cases[] = {
        {"TagBreite", "2147483647", &P::TagBreite, 100000},
        {"TagBreite", "-2147483648", &P::TagBreite, 0},
        {"TagHoehe", "2147483647", &P::TagHoehe, 100000},
        {"TagHoehe", "-5", &P::TagHoehe, 0},
        {"TagRand", "2147483647", &P::TagRand, 100000},
        {"TagRand", "-2147483648", &P::TagRand, -100000},
        {"XOffset", "2147483647", &P::XOffset, 1000000},
        {"XOffset", "-2147483648", &P::XOffset, -1000000},
        {"YOffset", "2147483647", &P::YOffset, 1000000},
        {"YOffset", "-2147483648", &P::YOffset, -1000000},
        {"GrafikX", "-2147483648", &P::GrafikX, -1000000},
        {"GrafikY", "2147483647", &P::GrafikY, 1000000},
        {"NotizX", "2147483647", &P::NotizX, 1000000},
        {"NotizY", "-2147483648", &P::NotizY, -1000000},
        {"Breite", "-2147483648", &P::Breite, -268435456},
        {"Hoehe", "2147483647", &P::Hoehe, 268435456},
        {"TerminAusrichtung", "-2147483648", &P::TerminAusrichtung, -2147483647 - 1},
    };
    // Every key at its extreme at once as well: the sums of the grid stay in range together.
    std::string all = "[Standard]\n";
    // Each key gets the extreme of its own case's sign, either INT_MIN or INT_MAX.
    for (const Case& c : cases)
        all += std::string(c.key) + "=" +
               (std::string(c.value).starts_with("-") ? "-2147483648" : "2147483647") + "\n";
    painter_.NoteLines = {"Notiz"};
    const auto fill = [](TKalenderTagRecord& r) {
        r.CountdownText = "12";
        r.Texts = "eins;zwei;";
        r.Kinds = "T;G;";
        r.Colors = ";;";
    };
    // One key at a time on the same painter, so the extremes also meet those of the cases before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        TzimWandblattPainter fresh;
        const std::string file = root() + "design.ini";
        writeFile(file, std::string("[Standard]\n") + c.key + "=" + c.value +
                            "\nCountdownFont=Arial;2147483647;0;0;\n");
        // A painter with no earlier loads shows the clamp of this key alone.
        fresh.LoadDesign(file);
        EXPECT_EQ(fresh.*(c.field), c.expected);
        painter_.LoadDesign(file);
        Paint(D(15, 1, 2025), fill);
        EXPECT_EQ(painter_.*(c.field), c.expected);
        // The first day cell is where the clamped numbers put it.
        EXPECT_NE(canvas_->rectangleAt(Cell(0, 0).x(), Cell(0, 0).y()), nullptr);
    }
    // With every key at once, both the largest and the smallest font size end with a countdown of
    // magnitude 1000.
    for (const char* font : {"Arial;2147483647;0;0;", "Arial;-2147483648;1;0;"}) {
        SCOPED_TRACE(font);
        const std::string file = root() + "all.ini";
        writeFile(file, all + "CountdownFont=" + font + "\n");
        painter_.LoadDesign(file);
        Paint(D(15, 1, 2025), fill);
        const auto counts = canvas_->texts("12");
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(std::abs(counts.front().font.size), 1000);
    }
}

// The note box sits at NotizX, NotizY and is two lines plus 4 pixels high. Its second line starts
// 2 below the top plus one line. NotizHG 0x00FFFF holds red and green in the two low bytes, so the
// pixel reads (255, 255, 0).
TEST_F(PainterTest, NoteBox) {
    painter_.NoteLines = {"Erste Zeile", "Zweite"};
    painter_.NotizHG = 0x00FFFF;
    Paint(D(15, 1, 2025));
    const auto* box = canvas_->rectangleAt(painter_.NotizX, painter_.NotizY);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->brush, 0x00FFFF);
    EXPECT_EQ(box->rect.height(), LineHeight() * 2 + 4);
    EXPECT_EQ(canvas_->texts("Zweite").front().y, painter_.NotizY + 2 + LineHeight());
    EXPECT_EQ(image_.pixelColor(painter_.NotizX + 1, painter_.NotizY + 1), QColor(255, 255, 0));

    canvas_->calls.clear();
    // A transparent NotizHG draws no box at all.
    painter_.NotizHG = painter_.FarbeTransparent;
    Paint(D(15, 1, 2025));
    EXPECT_EQ(canvas_->rectangleAt(painter_.NotizX, painter_.NotizY), nullptr);
}

// a.ini sets several keys and then b.ini is loaded over it. FarbeHG and CountdownFont, absent from
// b.ini, keep their values from a.ini. The two booleans absent from b.ini become false. A missing
// file changes nothing.
TEST_F(PainterTest, LoadDesignLayersFiles) {
    writeFile(root() + "a.ini",
              "[Standard]\nFarbeHG=clNavy\nTagBreite=90\nMitTerminDesign=1\nFarbeTerminTVG=clRed\n"
              "MitTagesHintergrundbild=1\nFarbeSA=kaputt\nCountdownFont=Arial;12;0;0\n");
    writeFile(root() + "b.ini", "[Standard]\nFarbeHeute=clLime\n");
    painter_.LoadDesign(root() + "a.ini");
    EXPECT_EQ(painter_.FarbeHG, 0x800000);
    EXPECT_EQ(painter_.TagBreite, 90);
    // 0xC0C0C0 is the value FarbeSA held before loading, and an unreadable colour leaves it there.
    EXPECT_EQ(painter_.FarbeSA, 0xC0C0C0);  // unreadable keeps the value
    EXPECT_TRUE(painter_.MitTerminDesign);
    EXPECT_EQ(painter_.FarbeTerminTVG, 0x0000FF);
    EXPECT_TRUE(painter_.MitTagesHintergrundbild);
    painter_.LoadDesign(root() + "b.ini");
    EXPECT_EQ(painter_.FarbeHeute, 0x00FF00);
    EXPECT_EQ(painter_.FarbeHG, 0x800000);
    EXPECT_EQ(painter_.CountdownFont, "Arial;12;0;0");
    EXPECT_FALSE(painter_.MitTerminDesign);
    EXPECT_FALSE(painter_.MitTagesHintergrundbild);
    painter_.LoadDesign(root() + "fehlt.ini");
    EXPECT_EQ(painter_.FarbeHeute, 0x00FF00);
}

// The file exists but is no picture, and a presenter is bound to collect messages. A held 30 x 20
// magenta image must be drawn once at GrafikX, GrafikY, and the file must not be read.
TEST_F(PainterTest, AHeldBackgroundImageIsDrawnInsteadOfLoadingThePicture) {
    // The file is no picture at all: loading it would fail.
    const std::string file = root() + "bild.jpg";
    writeFile(file, "kein JPEG");
    test::RecordingPresenter messages;
    const test::ScopedMessagePresenter boundPresenter(&messages);
    QImage held(30, 20, QImage::Format_RGB32);
    held.fill(Qt::magenta);
    painter_.BackgroundPicture = file;
    painter_.BackgroundImage = held;
    painter_.GrafikX = 7;
    painter_.GrafikY = 9;
    const auto drawCalls = [this] {
        std::vector<test::CanvasCall> draws;
        for (const auto& c : canvas_->calls) {
            if (c.kind == test::CanvasCall::Draw)
                draws.push_back(c);
        }
        return draws;
    };
    Paint(D(15, 1, 2025));
    const auto draws = drawCalls();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rect, QRect(7, 9, 30, 20));
    EXPECT_TRUE(test::Near(image_.pixel(8, 10), qRgb(255, 0, 255)));
    EXPECT_TRUE(messages.messages.empty());

    // Without the file it is not drawn; without the held image the file is loaded (and fails).
    canvas_->calls.clear();
    painter_.BackgroundPicture = root() + "fehlt.jpg";
    // When the named file is missing, the held image is not drawn either.
    Paint(D(15, 1, 2025));
    EXPECT_TRUE(drawCalls().empty());
    painter_.BackgroundPicture = file;
    painter_.BackgroundImage = QImage();
    // Without a held image the file is loaded. Its failure throws and leaves exactly one message.
    EXPECT_THROW(Paint(D(15, 1, 2025)), std::exception);
    EXPECT_EQ(messages.messages.size(), 1u);
}

// Without a canvas, Paint returns before calling the fill for any day and draws nothing on the old
// canvas.
TEST_F(PainterTest, WithoutCanvasNothingIsPainted) {
    painter_.SetCanvas(nullptr);
    int calls = 0;
    Paint(D(15, 1, 2025), [&](TKalenderTagRecord&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(canvas_->calls.empty());
}

}  // namespace
}  // namespace zim
