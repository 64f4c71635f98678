// The countdown sample "99": its digits stay readable on any background colour.

#include <QImage>

#include <cstdlib>

#include "controls/font_panel.h"
#include "core/gfx/qt_color.h"
#include "tests/controls/qt_app.h"

namespace zim {
namespace {

using test::QtWidgetsTest;

class FontPanelTest : public QtWidgetsTest {};

// The pixels of the panel's middle that differ clearly from the background colour: the
// digits, and their outline where there is one.
int VisiblePixels(TzimFontPanel& panel) {
    const QImage shot = panel.grab().toImage();
    const QColor back = QColorOf(panel.BackColor());
    int count = 0;
    // Only the middle half in each direction is scanned. For the 90x60 panel below, that is x from
    // 22 to 66 and y from 15 to 44.
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; ++y) {
        for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The distance is the sum of the absolute red, green and blue differences, ranging
            // from 0 to 765. A pixel counts only above 150.
            const int distance = std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) +
                                 std::abs(c.blue() - back.blue());
            if (distance > 150)
                ++count;
        }
    }
    return count;
}

TEST_F(FontPanelTest, DigitsStayReadableWhateverTheBackground) {
    struct Case {
        const char* name;
        TColor font;
        TColor back;
        bool outlined;
    };
    // The expected outline flag is true for every same-colour pair and for navy on black, and
    // false for black on teal and red on white.
    const Case cases[] = {
        {"black on the teal default", clBlack, clTeal, false},
        {"black on black", clBlack, clBlack, true},
        {"white on white", clWhite, clWhite, true},
        {"navy on black", clNavy, clBlack, true},
        {"yellow on yellow", clYellow, clYellow, true},
        {"red on white", clRed, clWhite, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TzimFontPanel panel;
        panel.resize(90, 60);
        TFontSpec spec;
        spec.size = 20;
        spec.style = 1;
        spec.color = c.font;
        panel.SetFontSpec(spec);
        panel.SetBackColor(c.back);
        EXPECT_EQ(panel.Outlined(), c.outlined);
        // More than 40 clearly differing pixels in the middle means the digits or their outline
        // are visible on this background.
        EXPECT_GT(VisiblePixels(panel), 40);
    }
}

}  // namespace
}  // namespace zim
