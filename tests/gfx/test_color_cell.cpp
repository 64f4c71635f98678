/*
 * Checks how ContrastTextColor picks black or white caption text and how DrawColorCell paints a
 * colour cell with its caption. ColorCellTest makes sure a QGuiApplication exists before its tests
 * run, because Qt fonts need one. Draw paints one cell onto an image filled with a background
 * colour, using a 12-pixel Liberation Sans font, so the tests only have to inspect pixels.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/gfx/color_cell.h"
#include "support/gui_support.h"

namespace zim {
namespace {

// Black is chosen as soon as one channel is above 128: 129 in red or green alone is enough, while
// 128 in one or all channels still gives white.
TEST(ContrastTextColorTest, BlackOnBrightAnyChannelWhiteOnDark) {
    struct Case {
        TColor color;
        TColor expected;
    };
    const Case cases[] = {
        {clBlack, clWhite},
        {RGBColor(0, 0, 128), clWhite},  // blue byte 128 is not above 128
        {RGBColor(128, 128, 128), clWhite},
        {clYellow, clBlack},
        {clBlue, clBlack},
        {RGBColor(129, 0, 0), clBlack},
        {RGBColor(0, 129, 0), clBlack},
        {clNavy, clWhite},
        {clBtnFace, clBlack},  // system colours are resolved first
        {clWindowText, clWhite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContrastTextColor(c.color), c.expected) << std::hex << c.color;
    }
}

class ColorCellTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureApplication<QGuiApplication>(); }

    QImage Draw(const QRect& rect, const QString& caption, TColor color, QSize size = {200, 100},
                QColor background = Qt::white) {
        // Filling the background first separates painted pixels from untouched ones. The fixed
        // pixel size keeps the caption's size the same on every screen.
        QImage image(size, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        QFont font("Liberation Sans");
        font.setPixelSize(12);
        painter.setFont(font);
        DrawColorCell(&painter, rect, caption, color);
        return image;
    }
};

TEST_F(ColorCellTest, FillsTheRectangleShrunkByTwo) {
    const QImage image = Draw(QRect(10, 20, 80, 25), QString(), clRed);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    // The cell 10, 20, 80 by 25 spans x 10 to 89 and y 20 to 44. Shrunk by two it spans 12 to 87
    // and 22 to 42, so the red pixels are its corners and the white ones lie just outside.
    EXPECT_EQ(image.pixel(12, 22), red);
    EXPECT_EQ(image.pixel(87, 42), red);  // right and bottom edge of the shrunk rectangle
    EXPECT_EQ(image.pixel(11, 22), white);
    EXPECT_EQ(image.pixel(12, 21), white);
    EXPECT_EQ(image.pixel(88, 42), white);
    EXPECT_EQ(image.pixel(87, 43), white);
}

// The bounding box of the pixels in the text colour.
QRect TextPixels(const QImage& image, QRgb textColor) {
    // Only pixels exactly in the text colour count, so anti-aliased edges are left out; if there
    // are none, the box stays empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == textColor) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

TEST_F(ColorCellTest, CaptionIsCentredInTheContrastColour) {
    struct Case {
        TColor cell;
        QRgb text;
    };
    const Case cases[] = {{clYellow, qRgb(0, 0, 0)}, {clNavy, qRgb(255, 255, 255)}};
    for (const Case& c : cases) {
        // A cell far from the origin: the caption must still sit in its middle.
        const QRect cell(100, 40, 80, 25);
        // The green background differs from both cell and caption colours. The centre of 100, 40,
        // 80 by 25 is (139, 52), and tolerances of 3 and 4 pixels allow for glyph shapes.
        const QImage image = Draw(cell, "Farbe", c.cell, {300, 120}, QColor(0, 128, 0));
        const QRect text = TextPixels(image, c.text);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(cell.adjusted(2, 2, -2, -2).contains(text));
        EXPECT_NEAR(text.center().x(), cell.center().x(), 3);
        EXPECT_NEAR(text.center().y(), cell.center().y(), 4);
    }
}

TEST_F(ColorCellTest, PainterStateIsKeptAndNullPainterIsIgnored) {
    QImage image(50, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::green, 3));
    painter.setBrush(Qt::NoBrush);
    DrawColorCell(&painter, QRect(0, 0, 50, 30), "x", clRed);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
    EXPECT_EQ(painter.pen().width(), 3);
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    // TransparentMode is a new QPainter's default, so the call must not leave the background
    // opaque.
    EXPECT_EQ(painter.backgroundMode(), Qt::TransparentMode);
    // There is no expectation for a null painter: the test passes if the call returns.
    DrawColorCell(nullptr, QRect(0, 0, 50, 30), "x", clRed);
}

}  // namespace
}  // namespace zim
