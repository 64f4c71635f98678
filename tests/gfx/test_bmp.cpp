// Windows bitmap reading and writing, against bitmaps built byte by byte.

#include "core/gfx/pictures.h"
#include "gfx/picture_builders.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zim {
namespace {

using namespace test;

// Each spec goes through BuildBmp, writeFile and LoadBmp. Whatever its depth, header or alpha
// byte, the result must be RGB32 at the spec's size, with every pixel equal to BmpColour at a
// tolerance of 0.
TEST_F(PicturesTest, BmpVariantsDecode) {
    for (const BmpSpec& spec : BmpCases()) {
        SCOPED_TRACE(spec.name);
        const std::string path = root() + spec.name + ".bmp";
        writeFile(path, ToString(BuildBmp(spec)));
        QImage image;
        LoadBmp(image, path);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(spec.width, spec.height));
        for (int y = 0; y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x) {
                EXPECT_TRUE(Near(image.pixel(x, y), BmpColour(spec, x, y), 0)) << "at " << x << "," << y;
            }
        }
    }
}

// WriteBmp is given an ARGB32 picture but must write a plain 24-bit bottom-up file. The header is
// read back at fixed little-endian offsets, and then the file is loaded again.
TEST_F(PicturesTest, BmpRoundTripIs24BitBottomUp) {
    QImage source(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            source.setPixel(x, y, kColours[(x + 5 * y) % 8]);
        }
    }
    const std::string path = root() + "out.bmp";
    WriteBmp(source, path);
    const std::string b = readFile(path);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
    };
    const std::size_t stride = 16;  // 5 * 3 bytes padded to 4
    // 54 is the 14-byte file header plus the 40-byte info header. With three rows of 16 bytes the
    // file is 102 bytes, with no palette in between.
    ASSERT_EQ(b.size(), 54 + 3 * stride);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 3u) << "positive height: bottom-up";
    // Offset 26 holds two 16-bit fields: the plane count, which must be 1, and the bits per pixel,
    // here 24.
    EXPECT_EQ(u32(26) & 0xFFFF, 1u);
    EXPECT_EQ(u32(26) >> 16, 24u);
    EXPECT_EQ(u32(30), 0u) << "BI_RGB";
    // The first stored row is the bottom row, blue first.
    const QRgb bottomLeft = source.pixel(0, 2);
    EXPECT_EQ(static_cast<std::uint8_t>(b[54]), qBlue(bottomLeft));
    EXPECT_EQ(static_cast<std::uint8_t>(b[55]), qGreen(bottomLeft));
    EXPECT_EQ(static_cast<std::uint8_t>(b[56]), qRed(bottomLeft));

    QImage image;
    LoadPicture(image, path);
    ASSERT_EQ(image.size(), source.size());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_TRUE(Near(image.pixel(x, y), source.pixel(x, y), 0)) << "at " << x << "," << y;
        }
    }
    // QImage::scaled defaults to nearest-pixel scaling, so doubling to 10 by 6 must repeat the
    // bottom-right source pixel at (9, 5) unchanged.
    EXPECT_TRUE(Near(image.scaled(10, 6).pixel(9, 5), source.pixel(4, 2), 0));
}

// Palette indices of a test pattern with runs, single pixels and literal stretches.
std::vector<std::vector<std::uint8_t>> RlePattern(int bits, int width, int height) {
    const int colours = 1 << bits;
    std::vector<std::vector<std::uint8_t>> rows(height, std::vector<std::uint8_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Runs in the left part, a colour per pixel in the right part.
            const int index = x < width / 2 ? (y + x / 5) : (x * 3 + y);
            // x / 5 keeps five equal neighbours in the left half, while x * 3 steps each pixel by
            // 3 in the right half. For 4 bits, y = 2 and x = 20 of 37 give 62 % 16 = 14.
            rows[y][x] = static_cast<std::uint8_t>(index % colours);
        }
    }
    return rows;
}

// The odd widths 37 and 9 make RLE4 rows and literal groups end in half a byte. A row of 600
// columns is more than one count byte, at most 255, can cover.
TEST_F(PicturesTest, RunLengthBitmapsDecode) {
    struct Case {
        const char* name;
        int bits;
        int width;
        int height;
        bool topDown;
    };
    const Case cases[] = {
        {"rle8", 8, 40, 7, false},
        {"rle4", 4, 37, 6, false},
        {"rle8_long_runs", 8, 600, 3, false},
        {"rle4_odd_literals", 4, 9, 5, false},
        {"rle8_top_down", 8, 20, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = RlePattern(c.bits, c.width, c.height);
        // A top-down bitmap stores its top row first, so the encoder gets the rows upside down.
        const auto stored = c.topDown ? std::vector(rows.rbegin(), rows.rend()) : rows;
        const std::string path = root() + c.name + ".bmp";
        writeFile(path,
                  ToString(BuildRleBmp(c.bits, c.width, c.height, EncodeRle(c.bits, stored), c.topDown)));
        QImage image;
        LoadPicture(image, path);
        ASSERT_EQ(image.size(), QSize(c.width, c.height));
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Only the first four wrong pixels are reported one by one, so a broken decoder
                // does not flood the output; the final check still counts them all.
                if (image.pixel(x, y) != RleColour(rows[y][x]) && ++wrong < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Hand-made run-length data of a bottom-up bitmap. Expected rows are given top row first as
// palette indices; skipped pixels take colour 0.
TEST_F(PicturesTest, RunLengthEscapesAndMalformedRunsStayInsideThePicture) {
    // In RLE8 data, a nonzero count n is followed by one colour to repeat. After a 0 byte, 0 ends
    // the row, 1 ends the picture, 2 moves by the next two bytes dx and dy, and n >= 3 starts n
    // literal indices padded to an even length.
    struct Case {
        const char* name;
        int bits;
        int width;
        std::vector<std::vector<int>> expected;
        Bytes runs;
    };
    // In the first case rows start at the bottom: two 5s fill x 0 and 1, then the delta moves one
    // right and one row up to x 3, where a single 7 lands. Overlong runs and literals are cut at
    // the row end rather than wrapped. A literal group or delta that the data cannot hold is
    // dropped whole. RLE4 runs alternate the two nibbles of their byte, so 200 of 0x9A give 9, 10,
    // 9.
    const Case cases[] = {
        {"delta_moves_right_and_up",
         8,
         4,
         {{0, 0, 0, 0}, {0, 0, 0, 7}, {5, 5, 0, 0}},
         {2, 5, 0, 2, 1, 1, 1, 7, 0, 1}},
        {"run_past_the_row_end_is_dropped", 8, 3, {{2, 2, 2}, {4, 4, 4}}, {5, 4, 1, 6, 0, 0, 3, 2, 0, 1}},
        {"rows_past_the_picture_end_are_dropped", 8, 2, {{3, 3}, {1, 1}}, {2, 1, 0, 0, 2, 3, 0, 0,   2, 9,
                                                                           0, 0, 2, 9, 0, 2, 0, 200, 2, 9}},
        {"literal_group_past_the_data_end", 8, 4, {{0, 0, 0, 0}, {6, 0, 0, 0}}, {1, 6, 0, 10, 1, 2, 3}},
        {"literal_group_past_the_row_end", 8, 3, {{0, 0, 0}, {1, 2, 3}}, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}},
        {"delta_past_the_data_end", 8, 2, {{0, 0}, {8, 0}}, {1, 8, 0, 2, 1}},
        {"delta_far_right_then_a_run", 8, 3, {{0, 0, 0}, {0, 0, 0}}, {0, 2, 255, 0, 3, 4, 0, 1}},
        {"no_end_mark", 8, 2, {{0, 0}, {5, 5}}, {2, 5}},
        {"rle4_alternating_run_and_literals",
         4,
         5,
         {{3, 4, 5, 0, 0}, {1, 2, 1, 2, 1}},
         {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}},
        {"rle4_run_past_the_row_end", 4, 3, {{0, 0, 0}, {9, 10, 9}}, {200, 0x9A, 0, 1}},
        {"lone_count_byte", 8, 2, {{0, 0}, {0, 0}}, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int height = static_cast<int>(c.expected.size());
        const std::string path = root() + c.name + ".bmp";
        writeFile(path, ToString(BuildRleBmp(c.bits, c.width, height, c.runs)));
        QImage image;
        LoadBmp(image, path);
        ASSERT_EQ(image.size(), QSize(c.width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                EXPECT_EQ(image.pixel(x, y), RleColour(c.expected[y][x])) << "at " << x << "," << y;
            }
        }
    }
}

// The same region and reduction requests go to an 8-bit run-length bitmap and a plain 24-bit one,
// both 60 by 40. Each is checked against the colour function of its own builder.
TEST_F(PicturesTest, BitmapPartsAndReducedBitmaps) {
    const auto rows = RlePattern(8, 60, 40);
    const std::string rle = root() + "part.bmp";
    writeFile(rle, ToString(BuildRleBmp(8, 60, 40, EncodeRle(8, rows))));
    const std::string plain = root() + "plain.bmp";
    writeFile(plain, ToString(BuildBmp({.name = "plain", .bits = 24, .width = 60, .height = 40})));
    const auto rleColour = [&](int x, int y) { return RleColour(rows[y][x]); };
    const auto plainColour = [](int x, int y) { return BmpColour({.bits = 24}, x, y); };
    const std::pair<std::string, std::function<QRgb(int, int)>> files[] = {{rle, rleColour},
                                                                           {plain, plainColour}};
    for (const auto& [path, colour] : files) {
        SCOPED_TRACE(path);
        // A region: exactly its pixels, placed by the origin.
        PictureRequest part;
        // The region covers x 13 to 42 and y 7 to 26, so the points checked are its two corners
        // and one inside. Image coordinates are picture coordinates minus the origin.
        part.region = QRect(13, 7, 30, 20);
        PicturePart got = DecodePicture(path, part);
        EXPECT_EQ(got.pictureSize, QSize(60, 40));
        EXPECT_EQ(got.origin, QPoint(13, 7));
        ASSERT_EQ(got.image.size(), QSize(30, 20));
        for (const QPoint p : {QPoint(13, 7), QPoint(42, 26), QPoint(30, 15)}) {
            EXPECT_EQ(got.image.pixel(p - got.origin), colour(p.x(), p.y())) << p.x() << "," << p.y();
        }
        // A region reaching out of the picture is cut to it; one outside gives nothing.
        part.region = QRect(50, -5, 100, 10);
        got = DecodePicture(path, part);
        EXPECT_EQ(got.origin, QPoint(50, 0));
        EXPECT_EQ(got.image.size(), QSize(10, 5));
        part.region = QRect(-100, -100, 50, 50);
        EXPECT_TRUE(DecodePicture(path, part).image.isNull());
        // Reduced: every second pixel still covers at least the size asked for.
        PictureRequest reduced;
        // Halving 60 by 40 gives 30 by 20, still at least 25 by 15, whereas a quarter, 15 by 10,
        // would be too small.
        reduced.atLeast = QSize(25, 15);
        got = DecodePicture(path, reduced);
        ASSERT_EQ(got.image.size(), QSize(30, 20));
        // Reduced pixel (7, 9) is picture pixel (14, 18), since each step takes every second pixel
        // starting from 0.
        EXPECT_EQ(got.image.pixel(7, 9), colour(14, 18));
    }
}

TEST_F(PicturesTest, ABitmapClaimingNearlyTheLargestHeightIsRefused) {
    // The file holds only the 4 by 4 pixels built here, while the header is then made to claim far
    // more.
    std::vector<std::uint8_t> bytes = BuildBmp({.name = "tall", .bits = 24, .width = 4, .height = 4});
    // 1280 columns, top-down with 2147483638 rows: a day picture's sampling step (16) added to
    // that height passes the largest int, which must not overflow on the way to the refusal.
    const auto put32 = [&bytes](std::size_t at, std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    };
    // put32 stores each value little-endian in two's complement. Offset 18 is the width and offset
    // 22 the height, where a negative value marks a top-down bitmap.
    put32(18, 1280);
    put32(22, -2147483638);
    const std::string path = root() + "tall.bmp";
    writeFile(path, ToString(bytes));
    PictureRequest wallpaper;
    wallpaper.region = QRect(0, 0, 1280, 800);
    PictureRequest dayPicture;
    dayPicture.atLeast = QSize(80, 60);
    // One request asks for a 1280 by 800 region and the other for a reduction to at least 80 by
    // 60; each must throw std::runtime_error.
    for (const PictureRequest& request : {wallpaper, dayPicture})
        EXPECT_THROW(DecodePicture(path, request), std::runtime_error);
}

}  // namespace
}  // namespace zim
