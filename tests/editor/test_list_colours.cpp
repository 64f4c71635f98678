// The text of a list cell painted in an entry's colour is drawn in the contrasting colour.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "core/gfx/color_cell.h"
#include "editor/editor_test_support.h"

namespace zim {
namespace {

using test::EditorTest;

// The darkest and the brightest pixel of a cell (by their smallest and largest channel).
struct Ink {
    int darkest = 255;  // the largest channel of the darkest pixel
    int brightest = 0;  // the smallest channel of the brightest pixel
};

Ink InkOf(const QImage& image, const QRect& cell) {
    Ink ink;
    for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y) {
        for (int x = cell.left() + 2; x < cell.right() - 1; ++x) {
            const QRgb p = image.pixel(x, y);
            ink.darkest = std::min(ink.darkest, std::max({qRed(p), qGreen(p), qBlue(p)}));
            ink.brightest = std::max(ink.brightest, std::min({qRed(p), qGreen(p), qBlue(p)}));
        }
    }
    return ink;
}

TEST_F(EditorTest, EntryColourCellsDrawTheirTextInTheContrastingColour) {
    // Wide letters, so the cell holds plenty of text pixels.
    writeData(
        "[Termine]\n0000=01.01.2009;WWWWWWWW;clGreen;\n0001=02.01.2009;WWWWWWWW;clYellow;\n"
        "0002=03.01.2009;WWWWWWWW;clNavy;\n0003=04.01.2009;WWWWWWWW;clWhite;\n"
        "[Zeitraum]\n0000=01.07.2010;13.08.2010;Ferien;clGreen;2;\n");
    Tam_Main& w = open();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    struct Case {
        TzimEntryListView* list;
        int tab;
        int row;
        TColor color;
    };
    // The list shows the latest date first.
    const std::vector<Case> cases = {
        {w.lvt, 0, 3, clGreen}, {w.lvt, 0, 2, clYellow}, {w.lvt, 0, 1, clNavy},
        {w.lvt, 0, 0, clWhite}, {w.lvz, 2, 0, clGreen},  // the text of the period, after its two dates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list->objectName().toStdString() + " row " + std::to_string(c.row));
        w.pc->setCurrentIndex(c.tab);
        c.list->selectionModel()->clearSelection();
        c.list->selectionModel()->clearCurrentIndex();
        const QImage image = c.list->viewport()->grab().toImage();
        const double ratio = image.width() / static_cast<double>(c.list->viewport()->width());
        const QRect cell =
            c.list->visualRect(c.list->Model()->index(c.row, TextColumn(c.list->Model()->Kind())));
        const QRect scaled(cell.topLeft() * ratio, cell.size() * ratio);
        const Ink ink = InkOf(image, scaled);
        if (ContrastTextColor(c.color) == clWhite) {
            // White letters: pixels as bright as white, none as dark as black.
            EXPECT_GE(ink.brightest, 230);
            EXPECT_GE(ink.darkest, 40);
        } else {
            EXPECT_LE(ink.darkest, 40);
            // On yellow, black letters mix only yellow and black: no pixel turns white.
            if (c.color == clYellow)
                EXPECT_LT(ink.brightest, 100);
        }
    }
}

}  // namespace
}  // namespace zim
