#pragma once
// Picture files for the tests of the picture code, made with libpng, libjpeg and a small bitmap
// builder, so every decoder is checked against files it did not write itself; and the fixture
// those tests share.

#include "core/gfx/pictures.h"
#include "platform/messages.h"
#include "support/scoped_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

namespace zim::test {

using Bytes = std::vector<std::uint8_t>;
std::string ToString(const Bytes& b);

// ---------------------------------------------------------------------------------------
// PNG fixtures

inline constexpr QRgb kColours[8] = {qRgb(255, 0, 0),     qRgb(0, 255, 0),   qRgb(0, 0, 255),
                                     qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(255, 255, 0),
                                     qRgb(10, 20, 30),    qRgb(200, 100, 50)};

struct PngSpec {
    std::string name;
    int width = 5;
    int height = 3;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<QRgb> palette;
    std::vector<png_byte> paletteAlpha;
    std::optional<png_color_16> transparentColour;
    std::optional<png_color_16> background;
    double gamma = 0;  // 0: no gAMA chunk
    std::size_t textBytes = 0;
    // Samples of pixel (x, y) at the file's bit depth, one per channel.
    std::function<std::vector<int>(int x, int y)> samples;
    std::function<QRgb(int x, int y)> expected;
};

// Writes the picture of spec as a PNG file with libpng; a failure fails the test.
void WritePng(const std::string& path, const PngSpec& spec);

// One picture of every colour type, depth and option the decoder must take, with the colours
// it must give.
std::vector<PngSpec> PngCases();

// ---------------------------------------------------------------------------------------
// JPEG fixtures

// Writes a JPEG file of the given samples with libjpeg (quality 95); `stored` is the colour space
// kept in the file. A failure fails the test.
void WriteTestJpeg(const std::string& path, int width, int height, int components, J_COLOR_SPACE input,
                   J_COLOR_SPACE stored, bool progressive,
                   const std::function<std::vector<int>(int, int)>& pixel);

struct JpegFacts {
    bool decoded = false;
    bool progressive = true;
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    int lumaDcQuant = 0;
    long warnings = -1;
};

// Reads a JPEG completely with libjpeg and reports what its header says.
JpegFacts ReadJpegFacts(const std::string& path);

// ---------------------------------------------------------------------------------------
// Bitmap fixtures

struct BmpSpec {
    std::string name;
    int headerSize = 40;
    int bits = 24;
    std::uint32_t compression = 0;
    bool topDown = false;
    std::vector<std::uint32_t> masks = {};  // R, G, B (, A)
    std::uint32_t paletteCount = 0;         // as stored; 0 means the full palette
    int width = 5;
    int height = 3;
    std::uint8_t alphaByte = 0;  // fourth byte of 32-bit pixels
};

// The colour the pixel of a bitmap built from the spec has.
QRgb BmpColour(const BmpSpec& s, int x, int y);
Bytes BuildBmp(const BmpSpec& s);
// One bitmap of every header, depth, mask and row order the reader must take.
std::vector<BmpSpec> BmpCases();

// The palette of the run-length bitmaps: 256 colours, each different from the others.
QRgb RleColour(int index);
// A bitmap (info header, full palette of RleColour) of the given run-length data: RLE8 for 8
// bits, RLE4 for 4. The height is stored negative for a top-down bitmap.
Bytes BuildRleBmp(int bits, int width, int height, const Bytes& runs, bool topDown = false);
// Run-length encodes rows of palette indices, the top row first: repeated colours as runs,
// the rest as literal groups, every row closed with its end mark, the picture with its own.
Bytes EncodeRle(int bits, const std::vector<std::vector<std::uint8_t>>& rows);

// ---------------------------------------------------------------------------------------
// Large pictures, written row by row without holding them

// A JPEG held in memory with the size in its frame header (SOF0 or SOF2) rewritten.
std::string WithClaimedJpegSize(std::string jpeg, int width, int height);
// A PNG held in memory with the size in its IHDR rewritten and the chunk's checksum made right.
std::string WithClaimedPngSize(std::string png, std::uint32_t width, std::uint32_t height);

// Writes a baseline (or progressive) colour JPEG whose row y is rowOf(y) (RGB samples, 3 per
// pixel); a failure fails the test.
void WriteJpegByRows(const std::string& path, int width, int height, bool progressive, int quality,
                     const std::function<const std::uint8_t*(int y)>& rowOf);
// Writes an 8-bit grey PNG whose row y is rowOf(y) (one sample a pixel); a failure fails the test.
void WriteGreyPngByRows(const std::string& path, int width, int height,
                        const std::function<const std::uint8_t*(int y)>& rowOf);

// ---------------------------------------------------------------------------------------

class PicturesTest : public test::TempHome {
protected:
    // A picture of solid blocks with a few other colours, for the round trips.
    static QImage Blocks(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.setPixel(x, y, x < width / 2 ? qRgb(200, 30, 40) : qRgb(20, 180, 220));
            }
        }
        return image;
    }

    // Pixels that do not compress, so a file cut in half misses image data.
    static QImage Noise(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        std::uint32_t state = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                state = state * 1103515245 + 12345;
                image.setPixel(x, y, qRgb(state >> 24, (state >> 16) & 0xFF, (state >> 8) & 0xFF));
            }
        }
        return image;
    }

    std::string WriteValidPng(const std::string& name) {
        PngSpec s = PngCases().front();
        s.width = 64;
        s.height = 64;
        s.samples = [](int x, int y) {
            return std::vector<int>{(x * 7919 + y * 104729) % 251, (x * 31 ^ y * 17) % 256,
                                    (x * y * 13) % 256};
        };
        WritePng(root() + name, s);
        return root() + name;
    }

    std::string WriteValidJpeg(const std::string& name) {
        WriteJpeg(Noise(64, 64), root() + name);
        return root() + name;
    }

    std::string WriteValidBmp(const std::string& name) {
        writeFile(root() + name, ToString(BuildBmp({.name = "bmp"})));
        return root() + name;
    }

    std::string InfoText(const std::string& path, const std::string& type) {
        return "Fehler beim Anzeigen von : " + path + "\nTyp:" + type;
    }

    test::RecordingPresenter presenter;
    test::ScopedMessagePresenter boundPresenter_{&presenter};
};

}  // namespace zim::test
