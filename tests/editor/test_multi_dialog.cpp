// The calendar grid in its five modes and the multi-date dialog built on it.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <map>

#include "controls/color_button.h"
#include "core/date_list.h"
#include "core/dates.h"
#include "editor/dialog_test_support.h"
#include "editor/multi_dialog.h"
#include "support/scoped_state.h"

namespace zim {
namespace {

using test::ModalDriver;
using test::Press;
using test::Type;

// Takes day, month and year in reading order and hands them to EncodeDate in year, month, day
// order, so the tables below read like German dates: D(15, 6, 2025) is 15 June 2025.
TDateTime D(int day, int month, int year) {
    return EncodeDate(year, month, day);
}
std::string Text(TDateTime date) {
    // Negative values, which CellDate returns for cells without a date, print as "-1", so expected
    // and actual values compare as strings and a failure shows readable dates instead of raw
    // numbers.
    return date < 0 ? "-1" : DateToText(date);
}

// Colours that tell every kind of cell apart in a picture of the grid.
constexpr TColor kSaturday = 0x0000C0;
constexpr TColor kSunday = 0x00C000;
constexpr TColor kHoliday = 0xC00000;
constexpr TColor kWorkday = 0xE0E0E0;
// The colour for cells that hold no date, such as 29 February of a common year, which the grid
// reports as -1.
constexpr TColor kNoDate = 0xB0B0B0;

// Sets all five cell colours to the distinct constants above, so every pixel check maps back to
// one kind of day; the grid's defaults give Saturday and Sunday the same colour, so the two could
// not otherwise be told apart.
void UseDistinctColours(TzimKalenderGrid& grid) {
    grid.SetFarbeSamstag(kSaturday);
    grid.SetFarbeSonntag(kSunday);
    grid.SetFarbeFeiertag(kHoliday);
    grid.SetFarbeWerktag(kWorkday);
    grid.SetFarbeFalschesDatum(kNoDate);
}

// The colour in the middle of a cell, as painted.
QColor CellColour(const QImage& picture, const TzimKalenderGrid& grid, int col, int row) {
    // Only the centre pixel is sampled, so a border drawn round a cell, like the red corner pixels
    // of the selected cell checked later, does not change the result.
    return picture.pixelColor(grid.CellRect(col, row).center());
}

// Dark pixels in a cell: the strokes of its text.
int TextPixels(const QImage& picture, const TzimKalenderGrid& grid, int col, int row) {
    // The cell is shrunk by one pixel on each side so grid lines are not counted; a pixel counts
    // as dark when its lightness, 0 to 255 in Qt, is below 100.
    const QRect cell = grid.CellRect(col, row).adjusted(1, 1, -1, -1);
    int dark = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            dark += picture.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        }
    }
    return dark;
}

// ---- The grid ------------------------------------------------------------------------------

TEST(KalenderGrid, StartsTodayInYearModeWithTheDefaultColours) {
    // In year mode the current cell is column = day of the month and row = month, so today's cell
    // is current straight after construction, on the first day of today's year as ErsterTag.
    TzimKalenderGrid grid;
    EXPECT_EQ(grid.Datum(), SystemDate());
    EXPECT_EQ(grid.Modus(), kgmJahr);
    EXPECT_EQ(grid.Bundesland(), TBundesLand::SN);
    EXPECT_EQ(grid.ErsterTag(), FirstOfYear(SystemDate()));
    EXPECT_EQ(grid.FarbeSamstag(), 0xA56E3A);
    EXPECT_EQ(grid.FarbeSonntag(), 0xA56E3A);
    EXPECT_EQ(grid.FarbeFeiertag(), clMaroon);
    EXPECT_EQ(grid.FarbeWerktag(), clInfoBk);
    EXPECT_EQ(grid.FarbeFalschesDatum(), clSilver);
    EXPECT_EQ(grid.Col(), DayOf(SystemDate()));
    EXPECT_EQ(grid.Row(), MonthOf(SystemDate()));
}

// One row of the table below: the mode and date put on the grid, the cell asked about, and the
// date expected in it, with -1 for a cell that holds no date.
struct CellCase {
    TzimKalenderGridModus modus;
    TDateTime datum;
    int col;
    int row;
    TDateTime expected;
};

TEST(KalenderGrid, CellDateInEveryMode) {
    // In kgmJahr2 the column is the weekday offset of the 1st plus the day, with Monday in column
    // 1: January 2025 starts on a Wednesday, so its day 1 is in column 3 and day 31 in column 33,
    // and June starts on a Sunday, so 1 June is in column 7 and 30 June in column 36. Cases also
    // cover row and column 0, which are header cells, and indexes past the grid.
    const std::vector<CellCase> cases = {
        // A year by day of the month; 2025 is no leap year.
        {kgmJahr, D(15, 6, 2025), 1, 1, D(1, 1, 2025)},
        {kgmJahr, D(15, 6, 2025), 31, 12, D(31, 12, 2025)},
        {kgmJahr, D(15, 6, 2025), 28, 2, D(28, 2, 2025)},
        {kgmJahr, D(15, 6, 2025), 29, 2, -1},
        {kgmJahr, D(15, 6, 2025), 31, 4, -1},
        {kgmJahr, D(15, 6, 2025), 0, 1, -1},
        {kgmJahr, D(15, 6, 2025), 1, 0, -1},
        {kgmJahr, D(15, 6, 2025), 32, 1, -1},
        {kgmJahr, D(15, 6, 2025), 1, 13, -1},
        {kgmJahr, D(15, 6, 2025), -1, 5, -1},
        {kgmJahr, D(1, 3, 2024), 29, 2, D(29, 2, 2024)},
        {kgmTag, D(15, 6, 2025), 30, 11, D(30, 11, 2025)},
        {kgmTag, D(15, 6, 2025), 31, 11, -1},
        // A year by weekday: 1 January 2025 is a Wednesday, 1 June 2025 a Sunday.
        {kgmJahr2, D(15, 6, 2025), 3, 1, D(1, 1, 2025)},
        {kgmJahr2, D(15, 6, 2025), 2, 1, -1},
        {kgmJahr2, D(15, 6, 2025), 33, 1, D(31, 1, 2025)},
        {kgmJahr2, D(15, 6, 2025), 34, 1, -1},
        {kgmJahr2, D(15, 6, 2025), 7, 6, D(1, 6, 2025)},
        {kgmJahr2, D(15, 6, 2025), 36, 6, D(30, 6, 2025)},
        {kgmJahr2, D(15, 6, 2025), 37, 6, -1},
        {kgmJahr2, D(15, 6, 2025), 38, 6, -1},
        // A week from its Monday; 15 June 2025 is a Sunday.
        {kgmWoche, D(15, 6, 2025), 1, 1, D(9, 6, 2025)},
        {kgmWoche, D(15, 6, 2025), 7, 1, D(15, 6, 2025)},
        {kgmWoche, D(15, 6, 2025), 8, 1, -1},
        {kgmWoche, D(15, 6, 2025), 1, 2, -1},
        // Four weeks from the Monday of the month's first week, moved on to hold the date.
        {kgmVierWochen, D(15, 6, 2025), 1, 1, D(26, 5, 2025)},
        {kgmVierWochen, D(15, 6, 2025), 7, 4, D(22, 6, 2025)},
        {kgmVierWochen, D(30, 6, 2025), 1, 1, D(9, 6, 2025)},
        {kgmVierWochen, D(30, 6, 2025), 1, 4, D(30, 6, 2025)},
        {kgmVierWochen, D(30, 6, 2025), 1, 5, -1},
    };
    // One grid serves every case, so each result must come from SetModus and GotoDatum alone, set
    // in that order, and not from a fresh object.
    TzimKalenderGrid grid;
    for (const CellCase& c : cases) {
        // All cases share one EXPECT, so the trace names mode, date and cell in any failure
        // message.
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.modus << " " << Text(c.datum) << " cell " << c.col << "," << c.row);
        grid.SetModus(c.modus);
        grid.GotoDatum(c.datum);
        EXPECT_EQ(Text(grid.CellDate(c.col, c.row)), Text(c.expected));
    }
}

// Column 0 and row 0 are header cells, so counts are one more than the day cells: 31 days give 32
// columns, kgmJahr2 needs 37 slots because a month can start at offset 6 and last 31 days, so 38
// columns; a week has 7 columns plus the header, and rows are 12 months, 1 week or 4 weeks plus
// the header.
TEST(KalenderGrid, EachModeHasItsCellsGeometryAndCurrentCell) {
    struct Case {
        TzimKalenderGridModus modus;
        int cols;
        int rows;
        const char* widthText;
        int dayRowFactor;  // day rows as a multiple of the header row; 1 = the same
        TDateTime datum;
        int col;
        int row;
        const char* header;  // the text over column 1
    };
    const std::vector<Case> cases = {
        {kgmJahr, 32, 13, "999", 1, D(15, 6, 2025), 15, 6, "1"},
        {kgmTag, 32, 13, "999", 1, D(31, 12, 2025), 31, 12, "1"},
        {kgmJahr2, 38, 13, "999", 1, D(15, 6, 2025), 21, 6, "Mo"},
        {kgmWoche, 8, 2, "MMMMMMMMM", 12, D(15, 6, 2025), 7, 1, "Montag   "},
        {kgmVierWochen, 8, 5, "MMMMMMMMM", 3, D(30, 6, 2025), 1, 4, "Montag   "},
    };
    TzimKalenderGrid grid;
    const QFontMetrics metrics(grid.font());
    // The header row is the font's line height plus 4 pixels; day rows are that times
    // dayRowFactor, so 12 header heights in week mode and 3 in four-week mode.
    const int headerHeight = metrics.height() + 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.modus);
        grid.SetModus(c.modus);
        grid.GotoDatum(c.datum);
        EXPECT_EQ(grid.ColCount(), c.cols);
        EXPECT_EQ(grid.RowCount(), c.rows);
        // Week modes keep the fixed column at 64 pixels; year modes widen it for month names.
        if (c.modus == kgmWoche || c.modus == kgmVierWochen) {
            EXPECT_EQ(grid.ColWidth(0), 64);
        } else {
            EXPECT_GE(grid.ColWidth(0), 64);
        }
        EXPECT_EQ(grid.ColWidth(1), metrics.horizontalAdvance(QString::fromLatin1(c.widthText)));
        EXPECT_EQ(grid.RowHeight(0), headerHeight);
        EXPECT_EQ(grid.RowHeight(c.rows - 1), c.dayRowFactor * headerHeight);
        EXPECT_EQ(grid.Col(), c.col);
        EXPECT_EQ(grid.Row(), c.row);
        EXPECT_EQ(grid.HeaderText(1, 0), c.header);

        // At its preferred size every cell shows without scrolling.
        grid.resize(grid.sizeHint());
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(grid.verticalScrollBar()->maximum(), 0);
        EXPECT_TRUE(grid.rect().contains(grid.CellRect(c.cols - 1, c.rows - 1)));
        EXPECT_EQ(grid.CellRect(c.cols - 1, c.rows - 1).size(),
                  QSize(grid.ColWidth(c.cols - 1), grid.RowHeight(c.rows - 1)));
    }
}

// The font is changed on a shown grid, so column 0 has to grow with the month names; processEvents
// lets the vertical header take the new width before it is measured below.
TEST(KalenderGrid, MonthNamesFitTheirColumnInAnyFontSize) {
    TzimKalenderGrid grid;
    grid.GotoDatum(D(15, 9, 2025));
    grid.resize(grid.sizeHint());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    for (const int points : {7, 9, 12, 16, 24}) {
        SCOPED_TRACE(testing::Message() << points << " points");
        QFont font = grid.font();
        font.setPointSize(points);
        grid.setFont(font);
        const QFontMetrics metrics(grid.font());
        for (int row = 1; row <= 12; ++row) {
            const QString month = grid.HeaderText(0, row);
            // Centred text needs its width and a little room on either side.
            EXPECT_LE(metrics.horizontalAdvance(month) + 4, grid.ColWidth(0)) << month.toStdString();
        }
        EXPECT_GE(grid.ColWidth(0), TzimKalenderGrid::kFixedColumnWidth);
        // The header column really is that wide on the screen.
        QCoreApplication::processEvents();
        EXPECT_GE(grid.verticalHeader()->width(), grid.ColWidth(0));
    }
}

TEST(KalenderGrid, FixedCellsShowMonthsDaysAndWeekdays) {
    TzimKalenderGrid grid;
    // Row 0 holds day numbers and column 0 the month names, padded with trailing spaces to nine
    // characters as in "März     "; the corner cell is empty.
    grid.GotoDatum(D(1, 1, 2025));
    EXPECT_EQ(grid.HeaderText(31, 0), "31");
    EXPECT_EQ(grid.HeaderText(0, 3), "März     ");
    EXPECT_EQ(grid.HeaderText(0, 9), "September");
    EXPECT_EQ(grid.HeaderText(0, 0), "");
    // In kgmJahr2 the weekday names repeat from Monday in column 1, so column 7 is "So", 8 is "Mo"
    // and 36 = 1 + 5 × 7 is "Mo" again; in four-week mode column 0 has no text in the day rows.
    grid.SetModus(kgmJahr2);
    EXPECT_EQ(grid.HeaderText(7, 0), "So");
    EXPECT_EQ(grid.HeaderText(8, 0), "Mo");
    EXPECT_EQ(grid.HeaderText(36, 0), "Mo");
    EXPECT_EQ(grid.HeaderText(37, 0), "Di");
    EXPECT_EQ(grid.HeaderText(0, 12), "Dezember ");
    grid.SetModus(kgmVierWochen);
    EXPECT_EQ(grid.HeaderText(4, 0), "Donnerstag");
    EXPECT_EQ(grid.HeaderText(7, 0), "Sonntag  ");
    EXPECT_EQ(grid.HeaderText(0, 2), "");
}

// A mode change keeps the date and finds its cell: 24 December 2025 is a Wednesday, so week mode
// starts on Monday 22 December with the date in column 3, and the spy shows that SetModus sends no
// OnDatumChanged.
TEST(KalenderGrid, ChangingTheModeKeepsTheDateAndFindsItsCell) {
    TzimKalenderGrid grid;
    grid.GotoDatum(D(24, 12, 2025));  // a Wednesday
    QSignalSpy changed(&grid, &TzimKalenderGrid::OnDatumChanged);
    grid.SetModus(kgmWoche);
    EXPECT_EQ(grid.ErsterTag(), D(22, 12, 2025));
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(grid.Row(), 1);
    grid.SetModus(kgmVierWochen);
    EXPECT_EQ(grid.CellDate(grid.Col(), grid.Row()), D(24, 12, 2025));
    grid.SetModus(kgmJahr2);
    EXPECT_EQ(grid.CellDate(grid.Col(), grid.Row()), D(24, 12, 2025));
    EXPECT_EQ(grid.Datum(), D(24, 12, 2025));
    EXPECT_EQ(changed.count(), 0);
}

// A holiday takes the holiday colour even on a Sunday, as Easter Sunday shows; Buß- und Bettag is
// a holiday only in SN and Fronleichnam only in NW. The caption is the weekday, the date and the
// holiday name when there is one, and DayColor(-1) gives the no-date colour.
TEST(KalenderGrid, DayColourAndCaptionFollowTheFederalState) {
    struct Case {
        TBundesLand state;
        TDateTime date;
        TColor colour;
        const char* caption;
    };
    const std::vector<Case> cases = {
        {TBundesLand::SN, D(1, 1, 2025), kHoliday, "Mittwoch, 01.01.2025 Neujahr"},
        {TBundesLand::SN, D(2, 1, 2025), kWorkday, "Donnerstag, 02.01.2025"},
        {TBundesLand::SN, D(4, 1, 2025), kSaturday, "Samstag, 04.01.2025"},
        {TBundesLand::SN, D(5, 1, 2025), kSunday, "Sonntag, 05.01.2025"},
        {TBundesLand::SN, D(20, 4, 2025), kHoliday, "Sonntag, 20.04.2025 Ostersonntag"},  // on a Sunday
        {TBundesLand::SN, D(19, 11, 2025), kHoliday, "Mittwoch, 19.11.2025 Buß-und Bettag"},
        {TBundesLand::NW, D(19, 11, 2025), kWorkday, "Mittwoch, 19.11.2025"},
        {TBundesLand::NW, D(19, 6, 2025), kHoliday, "Donnerstag, 19.06.2025 Fronleichnam"},
        {TBundesLand::SN, D(19, 6, 2025), kWorkday, "Donnerstag, 19.06.2025"},
    };
    TzimKalenderGrid grid;
    UseDistinctColours(grid);
    EXPECT_EQ(grid.DayColor(-1), kNoDate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        grid.SetBundesland(c.state);
        grid.GotoDatum(c.date);
        EXPECT_EQ(grid.DayColor(c.date), c.colour);
        EXPECT_EQ(grid.DayCaption().toStdString(), c.caption);
    }
}

// Year modes page by a year, keeping day and month, and 29 February falls back to 28 February in a
// common year; week mode steps 7 days and four-week mode 28 days, so 31 January 2025 goes to 28
// February or 3 January.
TEST(KalenderGrid, PagesStepByModeAndMoveTheCurrentCell) {
    struct Case {
        TzimKalenderGridModus modus;
        TDateTime from;
        TDateTime next;
        TDateTime prior;
    };
    const std::vector<Case> cases = {
        {kgmJahr, D(29, 2, 2024), D(28, 2, 2025), D(28, 2, 2023)},
        {kgmJahr, D(15, 6, 2025), D(15, 6, 2026), D(15, 6, 2024)},
        {kgmTag, D(31, 12, 2025), D(31, 12, 2026), D(31, 12, 2024)},
        {kgmJahr2, D(29, 2, 2028), D(28, 2, 2029), D(28, 2, 2027)},
        {kgmWoche, D(30, 12, 2025), D(6, 1, 2026), D(23, 12, 2025)},
        {kgmVierWochen, D(31, 1, 2025), D(28, 2, 2025), D(3, 1, 2025)},
    };
    TzimKalenderGrid grid;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.modus << " from " << Text(c.from));
        grid.SetModus(c.modus);
        // Both directions start from the same date, and the spy is made after GotoDatum, so only
        // the signal of the page step itself is counted.
        for (const auto& [step, expected] : {std::pair{+1, c.next}, std::pair{-1, c.prior}}) {
            grid.GotoDatum(c.from);
            QSignalSpy changed(&grid, &TzimKalenderGrid::OnDatumChanged);
            if (step > 0) {
                grid.NextPage();
            } else {
                grid.PriorPage();
            }
            EXPECT_EQ(Text(grid.Datum()), Text(expected));
            // Exactly one OnDatumChanged per step, and the new date's cell becomes current and the
            // whole selection.
            EXPECT_EQ(changed.count(), 1);
            EXPECT_EQ(Text(grid.CellDate(grid.Col(), grid.Row())), Text(expected));
            EXPECT_EQ(grid.Selection(), (TGridRect{grid.Col(), grid.Row(), grid.Col(), grid.Row()}));
        }
    }
}

// The mode is changed while the grid is hidden and the widget is kept smaller than its sizeHint,
// so both scroll bars have range; on show the grid must scroll the current cell of 29 June into
// the viewport.
TEST(KalenderGrid, GridSmallerThanItsCellsScrollsToTheCurrentCellWhenShown) {
    TzimKalenderGrid grid;
    grid.GotoDatum(D(29, 6, 2025));
    grid.SetModus(kgmJahr2);  // while hidden
    grid.resize(grid.sizeHint().width() - 200, grid.sizeHint().height() - 60);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    QHeaderView* columns = grid.horizontalHeader();
    ASSERT_GT(grid.horizontalScrollBar()->maximum(), 0);
    // The scroll bar value here is a column index, so the header offset must equal the start of
    // that column.
    EXPECT_EQ(columns->offset(), columns->sectionPosition(grid.horizontalScrollBar()->value()));
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
    // Columns reach the right edge: no blank strip after the last one.
    EXPECT_NE(grid.columnAt(grid.viewport()->width() - 1), -1);
}

// Grid on 15 January 2025 in the default year mode with distinct colours, shown at its preferred
// size and given focus so key clicks reach it.
class ShownGrid : public ::testing::Test {
protected:
    void SetUp() override {
        UseDistinctColours(grid);
        grid.GotoDatum(D(15, 1, 2025));
        grid.resize(grid.sizeHint());
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
    }
    QPoint Centre(int col, int row) const {
        // CellRect is in grid coordinates while mouse events go to the viewport, so the centre is
        // mapped into viewport coordinates.
        return grid.viewport()->mapFrom(&grid, grid.CellRect(col, row).center());
    }

    TzimKalenderGrid grid;
};

// Clicking 10 March moves the date and sends one signal; clicking 30 February only moves the
// current cell. Left from there lands on 29 February, which has no date either, and a second Left
// reaches 28 February, which moves the date and sends the second signal.
TEST_F(ShownGrid, ClickingACellMovesTheDateUnlessTheCellHasNone) {
    QSignalSpy changed(&grid, &TzimKalenderGrid::OnDatumChanged);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Centre(10, 3));
    EXPECT_EQ(Text(grid.Datum()), "10.03.2025");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(grid.Col(), 10);
    EXPECT_EQ(grid.Row(), 3);

    // 30 February: the cell is current, the date stays.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, Centre(30, 2));
    EXPECT_EQ(grid.Col(), 30);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(Text(grid.Datum()), "10.03.2025");
    EXPECT_EQ(changed.count(), 1);

    // The arrow keys move the same way: 29 February 2025 has no date either.
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.Col(), 29);
    EXPECT_EQ(Text(grid.Datum()), "10.03.2025");
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(Text(grid.Datum()), "28.02.2025");
    EXPECT_EQ(changed.count(), 2);
}

// Shift+arrows stretch the selection from the anchor (5,2) to (7,3), and a plain Right moves from
// (7,3) to (8,3) and collapses to that cell. For the drag the move event is built by hand with the
// left button held in its button state, so the view sees a drag from (29,1) to (31,3).
TEST_F(ShownGrid, ShiftArrowsAndDraggingSelectRectangles) {
    grid.MoveTo(5, 2);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid.Selection(), (TGridRect{5, 2, 7, 3}));
    QTest::keyClick(&grid, Qt::Key_Right);  // without Shift just the new cell
    EXPECT_EQ(grid.Selection(), (TGridRect{8, 3, 8, 3}));

    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, Centre(29, 1));
    QMouseEvent move(QEvent::MouseMove, Centre(31, 3), grid.viewport()->mapToGlobal(Centre(31, 3)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, Centre(31, 3));
    EXPECT_EQ(grid.Selection(), (TGridRect{29, 1, 31, 3}));
}

TEST_F(ShownGrid, CellsArePaintedWithDayColourThenTheHandlerThenTheSelection) {
    // Maps each cell to the date the handler got for it, so the test can check that every day
    // cell, including those without a date, is passed once.
    std::map<std::pair<int, int>, TDateTime> drawn;  // cell -> date reported
    int calls = 0;
    QObject::connect(
        &grid, &TzimKalenderGrid::OnDatumDraw,
        [&](TzimKalenderGrid* sender, QPainter* canvas, TDateTime date, const QRect& rect, TGridDrawState) {
            EXPECT_EQ(sender, &grid);
            ++calls;
            // The handler paints over the day colour of 15 and 16 January.
            if (date == D(15, 1, 2025) || date == D(16, 1, 2025)) {
                canvas->fillRect(rect, Qt::magenta);
            }
            for (int c = 1; c < 32; ++c) {
                for (int r = 1; r < 13; ++r) {
                    // The handler's rect is in viewport coordinates, so its corner is mapped back
                    // to the grid before it is compared with CellRect.
                    if (grid.viewport()->mapTo(&grid, rect.topLeft()) == grid.CellRect(c, r).topLeft()) {
                        drawn[{c, r}] = date;
                    }
                }
            }
        });
    grid.MoveTo(16, 1);  // selected: covered by the selection
    grid.clearFocus();
    const QImage picture = grid.grab().toImage();

    // Year mode passes each of the 31 × 12 day cells, 372 in all, to the handler and no header
    // cell; 29 February comes with -1.
    EXPECT_EQ(calls, 31 * 12);
    EXPECT_EQ(drawn.size(), 31u * 12u);
    EXPECT_EQ(drawn[std::pair(1, 1)], D(1, 1, 2025));
    EXPECT_EQ(drawn[std::pair(29, 2)], -1);
    EXPECT_EQ(drawn[std::pair(31, 12)], D(31, 12, 2025));

    // Painting order shows in the picture: 15 January is magenta because the handler paints over
    // the day colour, and 16 January, also painted magenta, shows the highlight because the
    // selection is drawn last, with red corner pixels.
    EXPECT_EQ(CellColour(picture, grid, 1, 1), QColorOf(kHoliday));  // Neujahr
    EXPECT_EQ(CellColour(picture, grid, 2, 1), QColorOf(kWorkday));
    EXPECT_EQ(CellColour(picture, grid, 4, 1), QColorOf(kSaturday));
    EXPECT_EQ(CellColour(picture, grid, 5, 1), QColorOf(kSunday));
    EXPECT_EQ(CellColour(picture, grid, 29, 2), QColorOf(kNoDate));
    EXPECT_EQ(CellColour(picture, grid, 15, 1), QColor(Qt::magenta));
    const QRect selected = grid.CellRect(16, 1);
    EXPECT_EQ(picture.pixelColor(selected.center()),
              grid.palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(picture.pixelColor(selected.topLeft()), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(selected.bottomRight()), QColor(Qt::red));

    // The fixed cells carry their texts; day cells of this mode have none.
    EXPECT_GT(TextPixels(picture, grid, 5, 0), 0);
    EXPECT_GT(TextPixels(picture, grid, 31, 0), 0);
    EXPECT_GT(TextPixels(picture, grid, 0, 1), 0);
    EXPECT_GT(TextPixels(picture, grid, 0, 12), 0);
    // Day cells of year mode carry no text, while the header row and column have theirs.
    EXPECT_EQ(TextPixels(picture, grid, 2, 1), 0);
}

// kgmJahr2 changes the sizeHint, so the grid is resized after the mode change; MoveTo(10,10) keeps
// the highlight off the cells being checked. Day cells here show their day number, while cells
// without a date stay blank in the no-date colour.
TEST_F(ShownGrid, YearByWeekdayWritesTheDayIntoEachCell) {
    grid.SetModus(kgmJahr2);
    grid.resize(grid.sizeHint());
    grid.MoveTo(10, 10);
    const QImage picture = grid.grab().toImage();
    EXPECT_GT(TextPixels(picture, grid, 3, 1), 0);  // 01.01.2025
    EXPECT_EQ(TextPixels(picture, grid, 2, 1), 0);  // no date
    EXPECT_GT(TextPixels(picture, grid, 1, 0), 0);  // "Mo"
    EXPECT_EQ(CellColour(picture, grid, 2, 1), QColorOf(kNoDate));
}

// The page of 1 January 2025 has 28 day cells but only 27 handler calls: the current cell is not
// passed to the handler and is filled with the highlight, while other cells show their day colour
// below the date strip, sampled 2 pixels in from the bottom-left corner.
TEST_F(ShownGrid, WeekModesDrawNothingUnderTheSelection) {
    int calls = 0;
    QObject::connect(&grid, &TzimKalenderGrid::OnDatumDraw, [&] { ++calls; });
    grid.SetModus(kgmVierWochen);
    grid.GotoDatum(D(1, 1, 2025));  // the page starts on Monday 30.12.2024
    grid.resize(grid.sizeHint());
    const QImage picture = grid.grab().toImage();
    EXPECT_EQ(calls, 27);
    EXPECT_EQ(CellColour(picture, grid, 3, 1),
              grid.palette().color(QPalette::Active, QPalette::Highlight));  // 01.01. is current
    EXPECT_EQ(picture.pixelColor(grid.CellRect(3, 1).bottomLeft() + QPoint(2, -2)),
              grid.palette().color(QPalette::Active, QPalette::Highlight));
    // Other days: the colour fills the cell under the date strip.
    EXPECT_EQ(picture.pixelColor(grid.CellRect(1, 1).bottomLeft() + QPoint(2, -2)), QColorOf(kWorkday));
    EXPECT_EQ(picture.pixelColor(grid.CellRect(6, 1).bottomLeft() + QPoint(2, -2)), QColorOf(kSaturday));
}

// ---- The dialog ----------------------------------------------------------------------------

class MultiDialog : public ::testing::Test {
protected:
    // Each test starts on item 3 of "Termin gilt", under which every listed day is counted, as the
    // count tests below show.
    void SetUp() override {
        dialog = am_Multi();
        grid = dialog->zimKalenderGrid1;
        dialog->rg_Ausser->SetItemIndex(3);
    }

    // Loads a record with the list and shows the grid on the date.
    void Load(const std::string& list, TDateTime datum, TBundesLand state = TBundesLand::SN) {
        // Builds the record from the list, a fixed text and clLime; LoadRecord does not move the
        // grid, which is why GotoDatum follows it.
        dialog->LoadRecord({list, "Training", clLime, -1}, state);
        grid->GotoDatum(datum);
    }
    // Selects the rectangle and presses "Setzen" or "Löschen".
    void Press(QPushButton* button, const TGridRect& rect) {
        grid->SelectRect(rect);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void Choose(int item) {
        // Clicks a fixed point near the left edge at half height instead of the centre, then
        // asserts the choice really changed.
        QRadioButton* button = dialog->rg_Ausser->Button(item);
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        ASSERT_EQ(dialog->rg_Ausser->ItemIndex(), item);
    }

    ScriptedColorDialog colors_;
    // Installs the scripted colour dialog for the fixture's life and sets nullptr when it ends;
    // since members are destroyed in reverse order, the facade is reset before colors_ goes away.
    test::ScopedSetting<ColorDialogFacade*> colorDialog_{&TzimColorButton::SetDefaultDialogFacade, &colors_,
                                                         nullptr};
    // am_Multi hands back the same dialog on repeated calls, so the fixture does not delete it;
    // one test deletes it to get a fresh one.
    Tam_Multi* dialog = nullptr;
    TzimKalenderGrid* grid = nullptr;
};

// Beyond labels and styles, findChild confirms every control carries its object name.
TEST_F(MultiDialog, HasItsControls) {
    EXPECT_EQ(dialog->windowTitle(), "Multi Termin");
    EXPECT_EQ(am_Multi(), dialog);
    EXPECT_EQ(grid->Modus(), kgmJahr);
    EXPECT_EQ(grid->FarbeSamstag(), 0xA56E3A);
    EXPECT_EQ(grid->FarbeFeiertag(), clMaroon);
    EXPECT_EQ(grid->FarbeWerktag(), clInfoBk);
    EXPECT_EQ(grid->FarbeFalschesDatum(), clSilver);
    EXPECT_EQ(dialog->bb_Set->text(), "Setzen");
    EXPECT_EQ(dialog->bb_Set->toolTip(), "Auswahl setzen");
    EXPECT_EQ(dialog->tb_Reset->text(), "Löschen");
    EXPECT_EQ(dialog->tb_Reset->toolTip(), "Auswahl löschen");
    EXPECT_EQ(dialog->Button1->text(), "<-");
    EXPECT_EQ(dialog->Button2->text(), "->");
    EXPECT_EQ(dialog->bb_Color->text(), "&Farbe festlegen");
    EXPECT_EQ(dialog->rg_Ausser->title(), "Termin gilt");
    EXPECT_EQ(dialog->rg_Ausser->Items(), ZeitraumGiltItems());
    EXPECT_EQ(dialog->la_Jahr->font().pixelSize(), 19);
    EXPECT_EQ(dialog->la_Jahr->palette().color(QPalette::WindowText), QColorOf(clMaroon));
    for (const char* name : {"ed_Bez", "bb_Color", "rg_Ausser", "la_Tag", "la_Anz", "la_Jahr", "bb_Set",
                             "tb_Reset", "Button1", "Button2", "zimKalenderGrid1", "bp"}) {
        EXPECT_NE(dialog->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

// Rows 1 to 3 of columns 29 to 31 give two ranges, as February 2025 has no such days. Item 3 and
// item 0 count all 6, item 1 drops Sunday 30 March for 5, and item 2 drops Saturday and Sunday for
// 4.
TEST_F(MultiDialog, ColumnsTwentyNineToThirtyOneOfACommonYearSkipFebruary) {
    Load("", D(15, 1, 2025));
    Press(dialog->bb_Set, {29, 1, 31, 3});
    EXPECT_EQ(dialog->DateList(), "29.01.2025-31.01.2025;29.03.2025-31.03.2025;");

    // 29.-31.01.2025 are Wednesday to Friday, 29.-31.03.2025 Saturday to Monday.
    struct Count {
        int item;
        const char* label;
    };
    for (const Count& c : {Count{3, "6 Tage ausgwählt."}, Count{0, "6 Tage ausgwählt."},
                           Count{1, "5 Tage ausgwählt."}, Count{2, "4 Tage ausgwählt."}}) {
        Choose(c.item);
        EXPECT_EQ(dialog->la_Anz->text(), c.label);
    }
}

// Setting 2 January between 1 and 3 January merges them into one range, and deleting it splits
// them again. The rectangle (3,1)-(5,2) covers 3 to 5 January and 3 to 5 February, and only the
// January days are in the list, so only they are cut out.
TEST_F(MultiDialog, SetAndDeleteMergeAndSplitRanges) {
    Load("01.01.2025;03.01.2025;", D(2, 1, 2025));
    Press(dialog->bb_Set, {2, 1, 2, 1});
    EXPECT_EQ(dialog->DateList(), "01.01.2025-03.01.2025;");
    Press(dialog->tb_Reset, {2, 1, 2, 1});
    EXPECT_EQ(dialog->DateList(), "01.01.2025;03.01.2025;");
    // A rectangle removes what it covers and leaves the rest.
    Load("01.01.2025-10.01.2025;", D(2, 1, 2025));
    Press(dialog->tb_Reset, {3, 1, 5, 2});
    EXPECT_EQ(dialog->DateList(), "01.01.2025-02.01.2025;06.01.2025-10.01.2025;");
}

// Cells 29 to 31 of February 2025 hold no date, so neither button changes the list.
TEST_F(MultiDialog, CellsWithoutADateChangeNothing) {
    Load("28.02.2025;", D(15, 2, 2025));
    Press(dialog->bb_Set, {29, 2, 31, 2});
    EXPECT_EQ(dialog->DateList(), "28.02.2025;");
    Press(dialog->tb_Reset, {29, 2, 31, 2});
    EXPECT_EQ(dialog->DateList(), "28.02.2025;");
}

// The dialog is shown so the grid paints. Days set one by one merge 6 and 7 January into one
// range; only listed working days take the entry colour, so Saturday 4 January keeps the default
// Saturday colour and the unlisted 8 January the working-day colour. MoveTo and clearFocus keep
// the highlight off the checked cells.
TEST_F(MultiDialog, SelectedWorkingDaysTakeTheEntryColourOtherDaysKeepTheirs) {
    dialog->resize(dialog->sizeHint());
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    Load("", D(15, 1, 2025));
    Press(dialog->bb_Set, {4, 1, 4, 1});  // Saturday 04.01.2025
    Press(dialog->bb_Set, {7, 1, 7, 1});  // Tuesday 07.01.2025
    Press(dialog->bb_Set, {6, 1, 6, 1});  // Monday 06.01.2025 (a holiday only in BW, BY, ST)
    EXPECT_EQ(dialog->DateList(), "04.01.2025;06.01.2025-07.01.2025;");
    grid->MoveTo(20, 5);
    grid->clearFocus();

    // Each call grabs a new picture, so every change made before it shows.
    const auto colourOf = [&](int col, int row) {
        const QImage picture = grid->grab().toImage();
        return CellColour(picture, *grid, col, row);
    };
    EXPECT_EQ(colourOf(4, 1), QColorOf(0xA56E3A));
    EXPECT_EQ(colourOf(7, 1), QColorOf(clLime));
    EXPECT_EQ(colourOf(6, 1), QColorOf(clLime));
    EXPECT_EQ(colourOf(8, 1), QColorOf(clInfoBk));

    // In Saxony-Anhalt 6 January is a holiday and keeps the holiday colour.
    dialog->LoadRecord({dialog->DateList(), "", clLime, -1}, TBundesLand::ST);
    EXPECT_EQ(colourOf(6, 1), QColorOf(clMaroon));
    EXPECT_EQ(colourOf(7, 1), QColorOf(clLime));

    // A new colour repaints the grid.
    colors_.setAnswer(QColor(Qt::blue));
    dialog->bb_Color->click();
    EXPECT_EQ(colourOf(7, 1), QColor(Qt::blue));

    // A range open towards the past covers working days, never cells without a date.
    dialog->LoadRecord({"-31.12.2025;", "", clLime, -1}, TBundesLand::SN);
    EXPECT_EQ(colourOf(30, 2), QColorOf(clSilver));
    EXPECT_EQ(colourOf(3, 2), QColorOf(clLime));
    dialog->hide();
}

// Saturday 4 January counts under items 3 and 1 but not under item 2.
TEST_F(MultiDialog, SaturdayCountsOnlyWhenSaturdaysDo) {
    Load("", D(15, 1, 2025));
    Press(dialog->bb_Set, {4, 1, 4, 1});
    EXPECT_EQ(dialog->DateList(), "04.01.2025;");
    EXPECT_EQ(dialog->la_Anz->text(), "1 Tag ausgwählt.");
    Choose(2);
    EXPECT_EQ(dialog->la_Anz->text(), "0 Tage ausgwählt.");
    Choose(1);
    EXPECT_EQ(dialog->la_Anz->text(), "1 Tag ausgwählt.");
}

// The state passed to LoadRecord is given to the grid and decides which days are holidays in the
// count.
TEST_F(MultiDialog, CountUsesTheStateOfTheEntry) {
    // Fronleichnam 2025 is a holiday in NW, a working day in SN.
    dialog->rg_Ausser->SetItemIndex(0);
    dialog->LoadRecord({"19.06.2025;", "", clLime, 0}, TBundesLand::NW);
    EXPECT_EQ(grid->Bundesland(), TBundesLand::NW);
    EXPECT_EQ(dialog->la_Anz->text(), "0 Tage ausgwählt.");
    dialog->LoadRecord({"19.06.2025;", "", clLime, 0}, TBundesLand::SN);
    EXPECT_EQ(dialog->la_Anz->text(), "1 Tag ausgwählt.");
}

// Open ranges count from 30.12.1899 or only their first day, also under "Setzen" next to them.
TEST_F(MultiDialog, OpenRangesAreCountedWhole) {
    std::string tenOpen;
    for (int i = 0; i < 10; ++i)
        tenOpen += "-31.12.9999;";
    // Ten open starts count 2958466 days each and "20.05.2025-" counts 1, so the label shows 10 ×
    // 2958466 + 1 = 29584661.
    Load(tenOpen + "20.05.2025-;", D(1, 1, 2025));
    // 30.12.1899 to 31.12.9999 are 2958466 days, and the open end counts its first day.
    EXPECT_EQ(dialog->la_Anz->text(), "29584661 Tage ausgwählt.");
    Choose(0);
    // Under item 0 the per-range count is taken from CountListDays with the same state instead of
    // a fixed number, and it must fall below the full span because holidays are dropped.
    const int withoutHolidays = CountListDays("-31.12.9999;", TBundesLand::SN, true, true, false);
    EXPECT_LT(withoutHolidays, 2958466);
    EXPECT_EQ(dialog->la_Anz->text(), SelectedDaysText(10 * withoutHolidays + 1));  // 20.05.2025 a Tuesday
}

// Only 1 takes the singular "Tag"; loading an empty list on 1 January fills la_Tag with the grid's
// caption and la_Jahr with the year.
TEST_F(MultiDialog, CountLabelTexts) {
    EXPECT_EQ(SelectedDaysText(0), "0 Tage ausgwählt.");
    EXPECT_EQ(SelectedDaysText(1), "1 Tag ausgwählt.");
    EXPECT_EQ(SelectedDaysText(2), "2 Tage ausgwählt.");
    EXPECT_EQ(SelectedDaysText(366), "366 Tage ausgwählt.");
    Load("", D(1, 1, 2025));
    EXPECT_EQ(dialog->la_Anz->text(), "0 Tage ausgwählt.");
    EXPECT_EQ(dialog->la_Tag->text(), "Mittwoch, 01.01.2025 Neujahr");
    EXPECT_EQ(dialog->la_Jahr->text(), "2025");
}

// Button2 moves a year forward and Button1 a year back: 29 February 2024 goes to 28 February 2025
// with the current cell on (28,2), and two steps back reach 28 February 2023, a year in which
// (29,2) has no date.
TEST_F(MultiDialog, ArrowsStepWholeYears) {
    Load("", D(29, 2, 2024));
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    EXPECT_EQ(Text(grid->Datum()), "28.02.2025");
    EXPECT_EQ(dialog->la_Jahr->text(), "2025");
    EXPECT_EQ(dialog->la_Tag->text(), "Freitag, 28.02.2025");
    EXPECT_EQ(grid->Col(), 28);
    EXPECT_EQ(grid->Row(), 2);
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    EXPECT_EQ(Text(grid->Datum()), "28.02.2023");
    EXPECT_EQ(dialog->la_Jahr->text(), "2023");
    EXPECT_EQ(grid->CellDate(29, 2), -1);
}

// LoadRecord leaves the grid's date alone, so the year from an earlier call stays on show.
TEST_F(MultiDialog, TheGridKeepsItsYearBetweenCalls) {
    Load("", D(3, 3, 2030));
    dialog->LoadRecord({"01.05.2025;", "", clLime, 3}, TBundesLand::SN);
    EXPECT_EQ(Text(grid->Datum()), "03.03.2030");
    EXPECT_EQ(dialog->la_Jahr->text(), "2030");
}

TEST_F(MultiDialog, ANewDialogOpensOnTodayWhateverTheEntry) {
    // After the delete, am_Multi builds a new dialog, whose grid opens on today even though the
    // record's dates lie elsewhere.
    delete dialog;  // the next call makes a new one, as at the program's first call
    dialog = am_Multi();
    grid = dialog->zimKalenderGrid1;
    const TDateTime today = SystemDate();
    TMultiRecord record{"01.05.2025;24.12.2031;", "Mai", clLime, 3};
    // The driver runs the callback against the open dialog; Escape closes it, so EditEntry returns
    // false.
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(Text(grid->Datum()), Text(today));
        EXPECT_EQ(Text(grid->CellDate(grid->Col(), grid->Row())), Text(today));
        EXPECT_EQ(dialog->la_Jahr->text(), QString::number(YearOf(today)));
        EXPECT_TRUE(dialog->la_Tag->text().contains(QString::fromStdString(DateToText(today))))
            << dialog->la_Tag->text().toStdString();
        test::Press(dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog->EditEntry(record, TBundesLand::SN));
}

TEST_F(MultiDialog, CancelLeavesTheEntryUnchangedAfterSetAndDelete) {
    // The fixture's dialog keeps its date, so the rectangles below refer to January and February
    // 2025.
    grid->GotoDatum(D(15, 1, 2025));
    TMultiRecord record{"04.01.2025;06.01.2025-08.01.2025;", "Training", clLime, 3};
    const TMultiRecord loaded = record;
    ModalDriver driver(dialog, [&](QDialog*) {
        Press(dialog->bb_Set, {10, 1, 12, 2});
        Press(dialog->tb_Reset, {7, 1, 7, 1});
        EXPECT_NE(dialog->DateList(), loaded.dates);
        test::Press(dialog, Qt::Key_Escape);
    });
    // After Set and Delete changed the list, Escape leaves all four fields of the record equal to
    // the copy.
    EXPECT_FALSE(dialog->EditEntry(record, TBundesLand::SN));
    EXPECT_EQ(record.dates, loaded.dates);
    EXPECT_EQ(record.text, loaded.text);
    EXPECT_EQ(record.color, loaded.color);
    EXPECT_EQ(record.mode, loaded.mode);
}

// EditEntry loads the record with NW, which the grid reports. The typed "; Halle" comes back in
// record.text as ", Halle". Tab reaches bb_Color, whose Return opens the scripted dialog answering
// red. qWaitFor lets each key press take effect before the next check, and F2 accepts, so
// EditEntry returns true and writes text, colour, chosen item and list.
TEST_F(MultiDialog, F2SavesTextColourModeAndList) {
    grid->GotoDatum(D(15, 1, 2025));
    TMultiRecord record{"04.01.2025;", "Training", clLime, 3};
    colors_.setAnswer(QColor(Qt::red));
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Bez->text(), "Training");
        EXPECT_EQ(dialog->la_Anz->text(), "1 Tag ausgwählt.");
        EXPECT_EQ(grid->Bundesland(), TBundesLand::NW);
        dialog->ed_Bez->setFocus();
        test::Press(dialog, Qt::Key_End);
        Type(dialog, "; Halle");
        test::Press(dialog, Qt::Key_Tab);  // on to the colour button
        EXPECT_EQ(dialog->focusWidget(), dialog->bb_Color);
        test::Press(dialog, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return colors_.calls == 1; }, 2000));
        Choose(1);
        grid->SelectRect({5, 1, 5, 1});
        dialog->bb_Set->setFocus();
        test::Press(dialog, Qt::Key_Return);  // Enter presses the focused "Setzen"
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->DateList() == "04.01.2025-05.01.2025;"; }, 2000));
        test::Press(dialog, Qt::Key_F2);
    });
    EXPECT_TRUE(dialog->EditEntry(record, TBundesLand::NW));
    EXPECT_EQ(record.text, "Training, Halle");
    EXPECT_EQ(record.color, clRed);
    EXPECT_EQ(record.mode, 1);
    EXPECT_EQ(record.dates, "04.01.2025-05.01.2025;");
}

// NewEntry ignores the record's contents: the dialog opens empty with clLime and keeps the current
// choice, item 2, and F2 writes these values over the record.
TEST_F(MultiDialog, NewEntryIsEmptyLimeAndKeepsTheChoice) {
    dialog->rg_Ausser->SetItemIndex(2);
    TMultiRecord record{"01.01.2025;", "alt", clRed, 0};
    ModalDriver driver(dialog, [&](QDialog*) {
        EXPECT_EQ(dialog->ed_Bez->text(), "");
        EXPECT_EQ(dialog->bb_Color->Color(), clLime);
        EXPECT_EQ(dialog->DateList(), "");
        EXPECT_EQ(dialog->rg_Ausser->ItemIndex(), 2);
        EXPECT_EQ(dialog->la_Anz->text(), "0 Tage ausgwählt.");
        test::Press(dialog, Qt::Key_F2);
    });
    EXPECT_TRUE(dialog->NewEntry(record, TBundesLand::SN));
    EXPECT_EQ(record.dates, "");
    EXPECT_EQ(record.text, "");
    EXPECT_EQ(record.color, clLime);
    EXPECT_EQ(record.mode, 2);
}

}  // namespace
}  // namespace zim
