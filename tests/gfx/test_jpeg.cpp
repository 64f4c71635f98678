// JPEG decoding and writing with libjpeg, against files written and read by libjpeg itself.

#include "core/gfx/pictures.h"
#include "gfx/picture_builders.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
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

// The processors of the calling thread, narrowed for the length of a test and given back after.
class ProcessorsForTest {
public:
    explicit ProcessorsForTest(int count) {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &narrowed);
                ++kept;
            }
        }
        sched_setaffinity(0, sizeof narrowed, &narrowed);
    }
    ~ProcessorsForTest() { sched_setaffinity(0, sizeof old_, &old_); }
    ProcessorsForTest(const ProcessorsForTest&) = delete;
    ProcessorsForTest& operator=(const ProcessorsForTest&) = delete;

private:
    cpu_set_t old_;
};

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// A picture tall enough is encoded in strips on several processors and joined with restart
// markers; on one processor it is encoded in one piece, without them. Either way the file decodes
// without a warning to the pixels of one encode of the whole (the RGB888 copy goes to libjpeg in
// one piece).
TEST_F(PicturesTest, AJpegWrittenInStripsDecodesToThePixelsOfOneEncode) {
    struct Case {
        int width;
        int height;
        // The processors the writer may use; 0: those the test has.
        int processors;
    };
    // Below two strips of 128 rows, at two, one row over, uneven strips, a last strip that ends
    // inside an MCU, widths that end inside one; and a tall picture on one processor.
    const Case cases[] = {{64, 255, 0},   {333, 256, 0}, {333, 257, 0}, {200, 1000, 0},
                          {301, 1080, 0}, {50, 2161, 0}, {301, 1080, 1}};
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " on " +
                     std::to_string(c.processors) + " processors");
        std::optional<ProcessorsForTest> narrowed;
        if (c.processors > 0)
            narrowed.emplace(c.processors);
        const int processors = UsableProcessors();
        const QImage image = Noise(c.width, c.height);
        const std::string strips = root() + "strips.jpg";
        const std::string whole = root() + "whole.jpg";
        WriteJpeg(image, strips);
        WriteJpeg(image.convertToFormat(QImage::Format_RGB888), whole);

        const JpegFacts facts = ReadJpegFacts(strips);
        ASSERT_TRUE(facts.decoded);
        EXPECT_EQ(facts.warnings, 0);
        EXPECT_FALSE(facts.progressive);
        QImage fromStrips;
        QImage fromWhole;
        LoadPicture(fromStrips, strips);
        LoadPicture(fromWhole, whole);
        ASSERT_EQ(fromStrips.size(), QSize(c.width, c.height));
        EXPECT_TRUE(fromStrips == fromWhole) << "different pixels";
        // With a second processor the strips were joined: the markers are there.
        const std::string written = readFile(strips);
        const bool joined = written.find("\xFF\xD7") != std::string::npos;
        EXPECT_EQ(joined, c.height >= 256 && processors >= 2);
        if (!joined) {
            EXPECT_EQ(written.find("\xFF\xD0"), std::string::npos) << "restart markers without strips";
        }
        EXPECT_EQ(readFile(whole).find("\xFF\xD0"), std::string::npos);
    }
}

// Four solid quarters, so every decoded pixel can be checked against its place.
std::vector<int> Quarter(int x, int y, int width, int height) {
    if (y < height / 2)
        return x < width / 2 ? std::vector<int>{220, 20, 30} : std::vector<int>{20, 200, 40};
    return x < width / 2 ? std::vector<int>{30, 40, 210} : std::vector<int>{230, 220, 20};
}

QRgb QuarterRgb(int x, int y, int width, int height) {
    const std::vector<int> v = Quarter(x, y, width, height);
    return qRgb(v[0], v[1], v[2]);
}

TEST_F(PicturesTest, JpegPartsAreCutToTheRegionOrScaledDown) {
    constexpr int kWidth = 256;
    constexpr int kHeight = 128;
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::string path = root() + (progressive ? "p.jpg" : "b.jpg");
        WriteTestJpeg(path, kWidth, kHeight, 3, JCS_RGB, JCS_YCbCr, progressive,
                      [](int x, int y) { return Quarter(x, y, kWidth, kHeight); });

        PictureRequest request;
        request.region = QRect(100, 50, 60, 40);
        PicturePart part = DecodePicture(path, request);
        EXPECT_EQ(part.pictureSize, QSize(kWidth, kHeight));
        EXPECT_FALSE(part.truncated);
        // Columns start on libjpeg's block grid at or before the region; rows exactly.
        EXPECT_LE(part.origin.x(), 100);
        EXPECT_GT(part.origin.x(), 100 - 16);
        EXPECT_EQ(part.origin.y(), 50);
        ASSERT_EQ(part.image.height(), 40);
        EXPECT_GE(part.origin.x() + part.image.width(), 160);
        EXPECT_LT(part.image.width(), kWidth);
        for (const QPoint p : {QPoint(104, 54), QPoint(155, 54), QPoint(104, 86), QPoint(155, 86)}) {
            EXPECT_TRUE(Near(part.image.pixel(p - part.origin), QuarterRgb(p.x(), p.y(), kWidth, kHeight), 8))
                << p.x() << "," << p.y();
        }

        request.region = QRect(kWidth, 0, 10, 10);
        EXPECT_TRUE(DecodePicture(path, request).image.isNull());

        // Scaled by libjpeg: 2/8 is the least that keeps 60 x 20.
        PictureRequest small;
        small.atLeast = QSize(60, 20);
        part = DecodePicture(path, small);
        ASSERT_EQ(part.image.size(), QSize(64, 32));
        EXPECT_TRUE(Near(part.image.pixel(8, 4), QuarterRgb(0, 0, kWidth, kHeight), 10));
        EXPECT_TRUE(Near(part.image.pixel(56, 28), QuarterRgb(kWidth - 1, kHeight - 1, kWidth, kHeight), 10));
    }
}

TEST_F(PicturesTest, AJpegIsDecodedStraightOntoTheImageItIsDrawnOn) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    const std::string path = root() + "q.jpg";
    WriteTestJpeg(path, kWidth, kHeight, 3, JCS_RGB, JCS_YCbCr, false,
                  [](int x, int y) { return Quarter(x, y, kWidth, kHeight); });
    const QRgb untouched = qRgb(1, 2, 3);
    struct Case {
        const char* name;
        QPoint at;
        bool wholePicture;  // else the part on the image
        bool straight;      // else the part comes back as an image of its own
    };
    // Left of the image the part starts on libjpeg's block grid, before the image's edge.
    const Case cases[] = {{"inside", {10, 20}, false, true},
                          {"cut_at_the_bottom", {10, 60}, false, true},
                          {"left_of_the_image", {-20, 5}, false, false},
                          {"reaching_past_the_bottom", {0, 60}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas(100, 80, QImage::Format_RGB32);
        canvas.fill(untouched);
        PictureRequest request;
        if (!c.wholePicture)
            request.region = QRect(-c.at, canvas.size());
        request.drawOnto = &canvas;
        request.drawAt = c.at;
        const PicturePart part = DecodePicture(path, request);
        EXPECT_EQ(part.drawn, c.straight);
        EXPECT_EQ(part.image.isNull(), c.straight);
        if (!c.straight) {
            EXPECT_EQ(canvas.pixel(50, 50), untouched);
            continue;
        }
        EXPECT_EQ(canvas.pixel(c.at.x() - 1, c.at.y() + 10), untouched);
        EXPECT_EQ(canvas.pixel(c.at.x() + kWidth, c.at.y() + 10), untouched);
        EXPECT_EQ(canvas.pixel(30, c.at.y() - 1), untouched);
        EXPECT_TRUE(Near(canvas.pixel(c.at + QPoint(2, 2)), QuarterRgb(2, 2, kWidth, kHeight), 8));
        const QPoint lowRight = c.at + QPoint(62, std::min(46, 79 - c.at.y()));
        EXPECT_TRUE(
            Near(canvas.pixel(lowRight), QuarterRgb(62, lowRight.y() - c.at.y(), kWidth, kHeight), 8));
    }
}

TEST_F(PicturesTest, ATruncatedJpegGivesWhatDecodedWhereTheCallerTakesParts) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 256;
    // A solid top band, then noise that fills the file evenly.
    const auto pixel = [](int x, int y) {
        if (y < 32)
            return std::vector<int>{200, 30, 40};
        const unsigned h = static_cast<unsigned>(x * 2654435761u ^ y * 40503u);
        return std::vector<int>{static_cast<int>(h % 256), static_cast<int>(h / 256 % 256),
                                static_cast<int>(h / 65536 % 256)};
    };
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const std::string whole = root() + "whole.jpg";
        WriteTestJpeg(whole, kWidth, kHeight, 3, JCS_RGB, JCS_YCbCr, progressive, pixel);
        const std::string cut = root() + "cut.jpg";
        const std::string bytes = readFile(whole);
        writeFile(cut, bytes.substr(0, bytes.size() / 2));

        // Whole pictures stay strict.
        QImage image;
        EXPECT_THROW(LoadJpeg(image, cut), std::runtime_error);
        PictureRequest strict;
        EXPECT_THROW(DecodePicture(cut, strict), std::runtime_error);

        PictureRequest partial;
        partial.allowTruncated = true;
        const PicturePart part = DecodePicture(cut, partial);
        EXPECT_TRUE(part.truncated);
        ASSERT_FALSE(part.image.isNull());
        EXPECT_EQ(part.image.width(), kWidth);
        EXPECT_TRUE(Near(part.image.pixel(10, 10), qRgb(200, 30, 40), 8));
        if (progressive) {
            // Every scan that arrived covers the whole picture.
            EXPECT_EQ(part.image.height(), kHeight);
        } else {
            // Rows stop where the data stops.
            EXPECT_GE(part.image.height(), 32);
            EXPECT_LT(part.image.height(), kHeight);
        }
        EXPECT_FALSE(DecodePicture(whole, partial).truncated);
    }
}

TEST_F(PicturesTest, JpegsMuchShorterThanTheirClaimedSizeAreRefused) {
    struct Case {
        const char* name;
        int components;
        J_COLOR_SPACE space;
        bool progressive;
        // The frame marked as arithmetic-coded (SOF9), which can spend far less than a bit a block.
        bool arithmetic = false;
    };
    const Case cases[] = {{"baseline", 3, JCS_YCbCr, false},
                          {"progressive_cmyk", 4, JCS_CMYK, true},
                          {"arithmetic", 3, JCS_YCbCr, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string small = root() + c.name + ".jpg";
        WriteTestJpeg(small, 16, 16, c.components, c.components == 4 ? JCS_CMYK : JCS_RGB, c.space,
                      c.progressive, [&](int, int) { return std::vector<int>(c.components, 100); });
        const std::string huge = root() + c.name + "_huge.jpg";
        std::string claimed = WithClaimedJpegSize(readFile(small), 16384, 16384);
        if (c.arithmetic) {
            ASSERT_LT(claimed.size(), 1024U);
            claimed.replace(claimed.find("\xFF\xC0"), 2, "\xFF\xC9");
        }
        writeFile(huge, claimed);
        for (const bool region : {false, true}) {
            PictureRequest request;
            request.allowTruncated = true;
            if (region)
                request.region = QRect(0, 0, 1920, 1080);
            try {
                DecodePicture(huge, request);
                ADD_FAILURE() << "no failure";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("zu kurz für ein Bild von 16384 × 16384 Punkten"),
                          std::string::npos)
                    << e.what();
            }
        }
        // The header alone still gives the size.
        QRect rect;
        PictureBounds(huge, rect);
        EXPECT_EQ(rect.size(), QSize(16384, 16384));
    }
}

}  // namespace
}  // namespace zim
