// Windows bitmap reading and writing, against bitmaps built byte by byte.

#include "core/gfx/pictures.h"
#include "gfx/picture_builders.h"
#include "support/gui_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zim {
namespace {

using namespace test;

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
    ASSERT_EQ(b.size(), 54 + 3 * stride);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 5u);
    EXPECT_EQ(u32(22), 3u) << "positive height: bottom-up";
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
    EXPECT_TRUE(Near(image.scaled(10, 6).pixel(9, 5), source.pixel(4, 2), 0));
}

}  // namespace
}  // namespace zim
