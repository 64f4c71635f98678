// JPEG decoding and writing with libjpeg, against files written and read by libjpeg itself.

#include "core/gfx/pictures.h"
#include "gfx/picture_builders.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zim {
namespace {

using namespace test;

TEST_F(PicturesTest, JpegColourModelsDecodeToRgb) {
    struct Case {
        const char* name;
        int components;
        J_COLOR_SPACE input;
        J_COLOR_SPACE stored;
        bool progressive;
        std::vector<int> left, right;  // samples as written
        QRgb leftRgb, rightRgb;        // colours expected
    };
    // Adobe's CMYK stores 255 - ink: red is C0 M255 Y255 K0, stored as 255 0 0 255.
    const Case cases[] = {
        {"ycbcr",
         3,
         JCS_RGB,
         JCS_YCbCr,
         false,
         {200, 30, 40},
         {20, 180, 220},
         qRgb(200, 30, 40),
         qRgb(20, 180, 220)},
        {"progressive",
         3,
         JCS_RGB,
         JCS_YCbCr,
         true,
         {200, 30, 40},
         {20, 180, 220},
         qRgb(200, 30, 40),
         qRgb(20, 180, 220)},
        {"rgb_stored",
         3,
         JCS_RGB,
         JCS_RGB,
         false,
         {200, 30, 40},
         {20, 180, 220},
         qRgb(200, 30, 40),
         qRgb(20, 180, 220)},
        {"grey", 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false, {50}, {200}, qRgb(50, 50, 50), qRgb(200, 200, 200)},
        {"cmyk_adobe",
         4,
         JCS_CMYK,
         JCS_CMYK,
         false,
         {255, 0, 0, 255},
         {0, 0, 128, 255},
         qRgb(255, 0, 0),
         qRgb(0, 0, 128)},
        {"ycck_adobe",
         4,
         JCS_CMYK,
         JCS_YCCK,
         false,
         {255, 0, 0, 255},
         {255, 255, 255, 100},
         qRgb(255, 0, 0),
         qRgb(100, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + c.name + ".jpg";
        WriteTestJpeg(path, 32, 16, c.components, c.input, c.stored, c.progressive,
                      [&](int x, int) { return x < 16 ? c.left : c.right; });
        QImage image;
        LoadJpeg(image, path);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(32, 16));
        EXPECT_TRUE(Near(image.pixel(6, 8), c.leftRgb, 6));
        EXPECT_TRUE(Near(image.pixel(25, 8), c.rightRgb, 6));
    }
}

TEST_F(PicturesTest, JpegRoundTripIsBaselineColourQuality90) {
    const std::string path = root() + "out.jpg";
    WriteJpeg(Blocks(64, 32), path);
    const std::string bytes = readFile(path);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    // In entropy-coded data 0xFF is always followed by 0x00 or a restart code, so these
    // byte pairs can only be frame markers.
    EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos) << "no baseline frame";
    EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos) << "progressive frame";

    const JpegFacts facts = ReadJpegFacts(path);
    ASSERT_TRUE(facts.decoded);
    EXPECT_FALSE(facts.progressive);
    EXPECT_EQ(facts.components, 3);
    EXPECT_EQ(facts.space, JCS_YCbCr);
    EXPECT_EQ(facts.warnings, 0);
    // IJG quality 90 scales the standard luminance table by 20 %: 16 becomes 3.
    EXPECT_EQ(facts.lumaDcQuant, 3);

    QImage image;
    LoadPicture(image, path);
    ASSERT_EQ(image.size(), QSize(64, 32));
    EXPECT_TRUE(Near(image.pixel(10, 16), qRgb(200, 30, 40), 6));
    EXPECT_TRUE(Near(image.pixel(54, 16), qRgb(20, 180, 220), 6));
    // The thumbnails scale what the loader gives.
    const QImage small = image.scaled(16, 8);
    EXPECT_TRUE(Near(small.pixel(2, 4), qRgb(200, 30, 40), 8));
    EXPECT_TRUE(Near(small.pixel(13, 4), qRgb(20, 180, 220), 8));
}

TEST_F(PicturesTest, JpegQualityIsApplied) {
    const std::string low = root() + "low.jpg";
    const std::string high = root() + "high.jpg";
    WriteJpeg(Noise(64, 64), low, 30);
    WriteJpeg(Noise(64, 64), high, 100);
    // IJG: quality 30 scales by 5000/30 %, quality 100 leaves every entry 1.
    EXPECT_EQ(ReadJpegFacts(low).lumaDcQuant, (16 * (5000 / 30) + 50) / 100);
    EXPECT_EQ(ReadJpegFacts(high).lumaDcQuant, 1);
}

}  // namespace
}  // namespace zim
