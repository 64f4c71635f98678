// Picture loading and writing. The fixtures are made here with libpng, libjpeg and a small
// bitmap builder, so every decoder is checked against files it did not write itself.

#include "core/gfx/pictures.h"
#include "platform/messages.h"
#include "support/gui_support.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <jpeglib.h>
#include <png.h>

namespace fs = std::filesystem;

namespace zim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes one for one into a string, zero bytes included, so built bitmaps can go through
// the string-based writeFile and readFile helpers.
std::string ToString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

using test::Near;

// ---------------------------------------------------------------------------------------
// PNG fixtures

const QRgb kColours[8] = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(0, 0, 255),  qRgb(255, 255, 255),
                          qRgb(0, 0, 0),   qRgb(255, 255, 0), qRgb(10, 20, 30), qRgb(200, 100, 50)};

// One PNG fixture: its header fields, the optional chunks to write, a generator for the raw
// samples and the colour the loader must produce. PngCases builds most variants by copying a spec
// and changing a few fields, so any field not reset with `s = {}` carries over into the next case.
struct PngSpec {
    std::string name;
    int width = 5;
    int height = 3;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    // One QRgb per PLTE entry; empty writes no PLTE chunk. At most 256 entries, because
    // WritePngPhase copies them into a fixed 256-entry array.
    std::vector<QRgb> palette;
    // Alpha per palette index for a tRNS chunk; indexes past its end count as opaque under the PNG
    // rules.
    std::vector<png_byte> paletteAlpha;
    // Single-colour tRNS for grey or RGB pictures: samples equal to this value become fully
    // transparent.
    std::optional<png_color_16> transparentColour;
    // bKGD chunk. Palette pictures use its index field, grey ones gray and RGB ones
    // red/green/blue, so the matching helper (Index16, Grey16, Rgb16) must be used.
    std::optional<png_color_16> background;
    double gamma = 0;  // 0: no gAMA chunk
    // Length of an uncompressed tEXt "Comment" chunk; 0 writes no text chunk.
    std::size_t textBytes = 0;
    // Samples of pixel (x, y) at the file's bit depth, one per channel.
    std::function<std::vector<int>(int x, int y)> samples;
    // The colour the loader must give at (x, y), compared with a tolerance of 1 per channel.
    std::function<QRgb(int x, int y)> expected;
};

// Packs one row at the file's depth. 16-bit samples go high byte first, 8-bit ones as they are,
// and 1/2/4-bit samples are packed from the most significant bit down. bitPos runs across the
// whole row, not per pixel, so samples share bytes across pixel borders. The unused bits of the
// last byte stay zero.
Bytes PackRow(const PngSpec& spec, int y) {
    Bytes row;
    int bitPos = 0;
    for (int x = 0; x < spec.width; ++x) {
        for (int s : spec.samples(x, y)) {
            if (spec.bitDepth == 16) {
                row.push_back(static_cast<std::uint8_t>(s >> 8));
                row.push_back(static_cast<std::uint8_t>(s & 0xFF));
            } else if (spec.bitDepth == 8) {
                row.push_back(static_cast<std::uint8_t>(s));
            } else {
                // A fresh zero byte starts whenever the bit position reaches a byte border, so the
                // last byte exists even if only partly filled.
                if (bitPos % 8 == 0) {
                    row.push_back(0);
                }
                // Shift puts the sample just below the bits already used: at depth 2, bitPos 0, 2,
                // 4, 6 give shifts 6, 4, 2, 0, so samples 3, 1, 2, 0 pack to 0xD8.
                row.back() |= static_cast<std::uint8_t>(s << (8 - spec.bitDepth - bitPos % 8));
                bitPos += spec.bitDepth;
            }
        }
    }
    return row;
}

// Every C++ object with a destructor lives in WritePng, so a longjmp back into this frame skips
// none of them. Returns false when libpng reports an error.
bool WritePngPhase(FILE* file, const PngSpec* spec, png_bytepp rows, png_textp text) {
    // With no error functions given, libpng's default error handling longjmps to png_jmpbuf, which
    // the setjmp below catches.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Reached a second time, with a nonzero value, when libpng fails; the structs are freed before
    // reporting failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, spec->width, spec->height, spec->bitDepth, spec->colorType,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Unused entries stay uninitialised; png_set_PLTE is given only the filled count.
    png_color palette[256];
    for (std::size_t i = 0; i < spec->palette.size(); ++i) {
        palette[i] = {static_cast<png_byte>(qRed(spec->palette[i])),
                      static_cast<png_byte>(qGreen(spec->palette[i])),
                      static_cast<png_byte>(qBlue(spec->palette[i]))};
    }
    if (!spec->palette.empty()) {
        png_set_PLTE(png, info, palette, static_cast<int>(spec->palette.size()));
    }
    if (!spec->paletteAlpha.empty()) {
        // Palette transparency: one alpha value per index, no single colour.
        png_set_tRNS(png, info, spec->paletteAlpha.data(), static_cast<int>(spec->paletteAlpha.size()),
                     nullptr);
    }
    if (spec->transparentColour) {
        png_color_16 colour = *spec->transparentColour;
        // Grey or RGB transparency: a single colour and no alpha list.
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (spec->background) {
        png_color_16 colour = *spec->background;
        png_set_bKGD(png, info, &colour);
    }
    // A gamma of 0 writes no gAMA chunk, so the decoder falls back to its own default.
    if (spec->gamma > 0) {
        png_set_gAMA(png, info, spec->gamma);
    }
    if (text) {
        // Exactly one text entry; WritePng passes a null pointer when none is wanted.
        png_set_text(png, info, text, 1);
    }
    // png_write_image sets up interlace handling itself, so full rows are passed even for Adam7
    // fixtures.
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Packs all rows first and only then takes pointers into them, so no later push_back can move a
// row that rows still points at. An ASSERT failure here ends only this helper; the calling test
// goes on and fails on its own checks.
void WritePng(const std::string& path, const PngSpec& spec) {
    std::vector<Bytes> packed;
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y) {
        packed.push_back(PackRow(spec, y));
    }
    for (auto& r : packed) {
        rows.push_back(r.data());
    }
    // Filler text of 'x' with a space every seventh character, sized by textBytes.
    std::string words(spec.textBytes, 'x');
    for (std::size_t i = 0; i < words.size(); i += 7) {
        words[i] = ' ';
    }
    // The key is cast because libpng's struct field is a plain char pointer; libpng only reads it
    // while writing.
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = words.data();
    text.text_length = words.size();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    bool ok = WritePngPhase(f, &spec, rows.data(), spec.textBytes ? &text : nullptr);
    std::fclose(f);
    // Checked after fclose so the file is closed whether or not libpng failed.
    ASSERT_TRUE(ok) << "fixture " << spec.name;
}

png_color_16 Rgb16(int r, int g, int b) {
    png_color_16 c{};
    c.red = static_cast<png_uint_16>(r);
    c.green = static_cast<png_uint_16>(g);
    c.blue = static_cast<png_uint_16>(b);
    return c;
}
png_color_16 Grey16(int v) {
    png_color_16 c{};
    c.gray = static_cast<png_uint_16>(v);
    return c;
}
// Fills only the index field, for bKGD in palette pictures.
png_color_16 Index16(int i) {
    png_color_16 c{};
    c.index = static_cast<png_byte>(i);
    return c;
}

std::vector<int> Rgb(QRgb c) {
    return {qRed(c), qGreen(c), qBlue(c)};
}
// Index (x + 5y) mod 8: with the default width 5, pixels run through kColours across row ends.
// Example: (0, 1) gives 5, yellow.
QRgb Colour(int x, int y) {
    return kColours[(x + 5 * y) % 8];
}
QRgb Grey(int v) {
    return qRgb(v, v, v);
}

// Alpha of the test pattern: opaque, transparent and half transparent columns.
int AlphaAt(int x) {
    // Columns 0 and 3 are opaque, 1 and 4 transparent, 2 is 128.
    return x % 3 == 0 ? 255 : (x % 3 == 1 ? 0 : 128);
}
// Composites one colour over another per channel with rounding. Example: red over blue at alpha
// 128 gives a = 0.502, so qRgb(128, 0, 127).
QRgb Over(QRgb c, QRgb bg, int alpha) {
    double a = alpha / 255.0;
    auto mix = [&](int fg, int back) { return static_cast<int>(std::lround(fg * a + back * (1 - a))); };
    return qRgb(mix(qRed(c), qRed(bg)), mix(qGreen(c), qGreen(bg)), mix(qBlue(c), qBlue(bg)));
}
// Applies the 1/2.2 exponent to a linear value. Example: 128 gives 255 * 0.502^0.4545 = 186.4, so
// 186.
int LinearToScreen(int v) {
    return static_cast<int>(std::lround(255 * std::pow(v / 255.0, 1 / 2.2)));
}

std::vector<QRgb> Palette8() {
    return std::vector<QRgb>(std::begin(kColours), std::end(kColours));
}

// Each case is pushed as a copy, so later edits to s do not change cases already stored.
std::vector<PngSpec> PngCases() {
    const QRgb white = qRgb(255, 255, 255);
    std::vector<PngSpec> cases;
    PngSpec s;

    // Resets every field to the PngSpec defaults, dropping anything left from the case before.
    s = {};
    s.name = "rgb8";
    s.samples = [](int x, int y) { return Rgb(Colour(x, y)); };
    s.expected = Colour;
    cases.push_back(s);

    s = {};
    s.name = "rgba8_with_background";
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    // With a bKGD chunk the expected pixels are composited over that colour, here blue.
    s.background = Rgb16(0, 0, 255);
    s.samples = [](int x, int y) {
        auto v = Rgb(Colour(x, y));
        v.push_back(AlphaAt(x));
        return v;
    };
    s.expected = [](int x, int y) { return Over(Colour(x, y), qRgb(0, 0, 255), AlphaAt(x)); };
    cases.push_back(s);

    // Keeps the RGBA samples and colour type; without bKGD the expected composite is over white.
    s.name = "rgba8_without_background";
    s.background.reset();
    s.expected = [white](int x, int y) { return Over(Colour(x, y), white, AlphaAt(x)); };
    cases.push_back(s);

    s = {};
    s.name = "palette8";
    s.colorType = PNG_COLOR_TYPE_PALETTE;
    s.palette = Palette8();
    // Samples are palette indexes 0..7 in the same order as Colour, so Colour is also the expected
    // result.
    s.samples = [](int x, int y) { return std::vector<int>{(x + 5 * y) % 8}; };
    s.expected = Colour;
    cases.push_back(s);

    // Indexes 0..7 still fit in 4 bits, so only the depth changes.
    s.name = "palette4";
    s.bitDepth = 4;
    cases.push_back(s);

    // Two bits hold indexes 0..3 only, and a PNG palette may not have more than 2^depth entries,
    // so the palette is cut to four.
    s.name = "palette2";
    s.bitDepth = 2;
    s.palette.resize(4);
    s.samples = [](int x, int y) { return std::vector<int>{(x + 5 * y) % 8 % 4}; };
    s.expected = [](int x, int y) { return kColours[(x + 5 * y) % 8 % 4]; };
    cases.push_back(s);

    s = {};
    s.name = "palette_alpha_with_background";
    s.colorType = PNG_COLOR_TYPE_PALETTE;
    s.palette = Palette8();
    s.paletteAlpha = {0, 255, 128};  // red transparent, blue half; the rest opaque
    // Background index 7 is kColours[7], qRgb(200, 100, 50).
    s.background = Index16(7);
    s.samples = [](int x, int y) { return std::vector<int>{(x + 5 * y) % 8}; };
    // The tRNS list covers indexes 0..2 only: index 0 is transparent, 2 is half transparent, and 1
    // and every index from 3 up are opaque.
    s.expected = [](int x, int y) {
        int i = (x + 5 * y) % 8;
        int alpha = i == 0 ? 0 : (i == 2 ? 128 : 255);
        return Over(kColours[i], kColours[7], alpha);
    };
    cases.push_back(s);

    // Keeps the palette and its tRNS; only the background goes, so transparent parts fall onto
    // white.
    s.name = "palette_alpha_without_background";
    s.background.reset();
    s.expected = [white](int x, int y) {
        int i = (x + 5 * y) % 8;
        int alpha = i == 0 ? 0 : (i == 2 ? 128 : 255);
        return Over(kColours[i], white, alpha);
    };
    cases.push_back(s);

    for (int depth : {1, 2, 4}) {
        s = {};
        s.name = "grey" + std::to_string(depth);
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = depth;
        // Largest sample at this depth: 1, 3 or 15.
        const int max = (1 << depth) - 1;
        s.samples = [max](int x, int y) { return std::vector<int>{(x + 5 * y) % (max + 1)}; };
        // Scales the sample to 0..255: at depth 2, sample 2 gives 2 * 255 / 3 = 170.
        s.expected = [max](int x, int y) { return Grey((x + 5 * y) % (max + 1) * 255 / max); };
        cases.push_back(s);
    }

    s = {};
    s.name = "grey8";
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.samples = [](int x, int y) { return std::vector<int>{(x * 50 + y * 7) % 256}; };
    s.expected = [](int x, int y) { return Grey((x * 50 + y * 7) % 256); };
    cases.push_back(s);

    // The low byte is set so that a wrong byte order gives a far wrong value.
    s.name = "grey16";
    // Keeps grey8's expected colours: each 16-bit sample carries the grey8 value in its high byte.
    // Example: (1, 0) is 50, stored as 0x3260.
    s.bitDepth = 16;
    s.samples = [](int x, int y) { return std::vector<int>{((x * 50 + y * 7) % 256) << 8 | 0x60}; };
    cases.push_back(s);

    s = {};
    s.name = "grey8_transparent_value";
    s.colorType = PNG_COLOR_TYPE_GRAY;
    // A grey of 0 is the transparent value; with no bKGD those pixels come out white.
    s.transparentColour = Grey16(0);
    // Visible samples are 100 + x and never 0, so only the chosen pixels turn transparent.
    s.samples = [](int x, int y) { return std::vector<int>{(x + y) % 3 == 0 ? 0 : 100 + x}; };
    s.expected = [white](int x, int y) { return (x + y) % 3 == 0 ? white : Grey(100 + x); };
    cases.push_back(s);

    s = {};
    s.name = "grey_alpha8_with_background";
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Grey background 64; the grey itself falls by 10 per row (200, 190, 180).
    s.background = Grey16(64);
    s.samples = [](int x, int y) { return std::vector<int>{200 - 10 * y, AlphaAt(x)}; };
    s.expected = [](int x, int y) { return Over(Grey(200 - 10 * y), Grey(64), AlphaAt(x)); };
    cases.push_back(s);

    s = {};
    s.name = "rgb16";
    // Each 16-bit channel has the 8-bit colour in its high byte and 0x40 below.
    s.bitDepth = 16;
    s.samples = [](int x, int y) {
        std::vector<int> v;
        for (int c : Rgb(Colour(x, y))) {
            v.push_back(c << 8 | 0x40);
        }
        return v;
    };
    s.expected = Colour;
    cases.push_back(s);

    s = {};
    s.name = "rgba16_with_background";
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.bitDepth = 16;
    // At 16 bits the bKGD value is 16-bit too, so 0xFFFF is full red.
    s.background = Rgb16(0xFFFF, 0, 0);
    s.samples = [](int x, int y) {
        std::vector<int> v;
        for (int c : Rgb(Colour(x, y))) {
            // Multiplying by 257 maps 0..255 exactly onto 0..65535 (255 * 257 = 65535), so the
            // 8-bit Over result stays the expected value.
            v.push_back(c * 257);
        }
        v.push_back(AlphaAt(x) * 257);
        return v;
    };
    s.expected = [](int x, int y) { return Over(Colour(x, y), qRgb(255, 0, 0), AlphaAt(x)); };
    cases.push_back(s);

    // 11 x 9 reaches all seven passes of the interlacing with partial blocks.
    s = {};
    s.name = "rgb8_interlaced";
    s.width = 11;
    s.height = 9;
    s.interlaced = true;
    // Each channel depends on x, y or both, so a pixel from the wrong pass or place shows a wrong
    // colour.
    s.samples = [](int x, int y) { return std::vector<int>{x * 23 % 256, y * 29 % 256, x * y * 7 % 256}; };
    s.expected = [](int x, int y) { return qRgb(x * 23 % 256, y * 29 % 256, x * y * 7 % 256); };
    cases.push_back(s);

    s = {};
    s.name = "grey4_interlaced";
    s.width = 11;
    s.height = 9;
    s.interlaced = true;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 4;
    s.samples = [](int x, int y) { return std::vector<int>{(x + 3 * y) % 16}; };
    // 17 maps 4-bit greys onto 0..255 (15 * 17 = 255).
    s.expected = [](int x, int y) { return Grey((x + 3 * y) % 16 * 17); };
    cases.push_back(s);

    // A linear file (gamma 1.0) is corrected for the 2.2 screen, background included.
    s = {};
    s.name = "rgba8_linear_gamma";
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.gamma = 1.0;
    // The background is in the file's linear scale too, so it is corrected as well: 128 becomes
    // 186.
    s.background = Rgb16(128, 128, 128);
    // Red runs 0, 60, ... 240 across the row, and column 1 is fully transparent, showing only the
    // background.
    s.samples = [](int x, int) { return std::vector<int>{x * 60, 128, 0, x == 1 ? 0 : 255}; };
    s.expected = [](int x, int) {
        return x == 1 ? Grey(LinearToScreen(128)) : qRgb(LinearToScreen(x * 60), LinearToScreen(128), 0);
    };
    cases.push_back(s);

    // Metadata far larger than one read request must not stop the picture.
    s = {};
    s.name = "rgb8_with_large_text";
    // 40000 bytes of text before the image data.
    s.textBytes = 40000;
    s.samples = [](int x, int y) { return Rgb(Colour(x, y)); };
    s.expected = Colour;
    cases.push_back(s);

    return cases;
}

// ---------------------------------------------------------------------------------------
// JPEG fixtures

struct TestJpegError {
    // pub must stay the first member: libjpeg hands back a pointer to it, which TestJpegErrorExit
    // casts to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process, with a jump back to the
// setjmp of the running encode or decode.
extern "C" void TestJpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TestJpegError*>(cinfo->err)->jump, 1);
}

// Encodes interleaved samples with libjpeg; `stored` is the colour space kept in the file.
bool EncodeJpegPhase(FILE* file, int width, int height, int components, J_COLOR_SPACE input,
                     J_COLOR_SPACE stored, bool progressive, const std::uint8_t* samples) {
    // The error manager is hooked up before jpeg_create_compress, so errors during creation also
    // jump back here.
    jpeg_compress_struct cinfo;
    TestJpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = TestJpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = input;
    // libjpeg needs in_color_space set before jpeg_set_defaults; jpeg_set_colorspace then picks
    // the stored space, e.g. YCCK from CMYK input.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, stored);
    // TRUE forces baseline-compatible quantisation values.
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Interleaved samples, width * components bytes per row. The const_cast is needed because
        // JSAMPROW is not const; libjpeg only reads input rows.
        JSAMPROW row = const_cast<JSAMPROW>(samples + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Flattens the callback's values pixel by pixel into one interleaved buffer, each cut to 8 bits.
// The callback must return exactly `components` values, or the rows handed to libjpeg are
// misaligned or short.
void WriteTestJpeg(const std::string& path, int width, int height, int components, J_COLOR_SPACE input,
                   J_COLOR_SPACE stored, bool progressive,
                   const std::function<std::vector<int>(int, int)>& pixel) {
    Bytes samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int v : pixel(x, y)) {
                samples.push_back(static_cast<std::uint8_t>(v));
            }
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    bool ok = EncodeJpegPhase(f, width, height, components, input, stored, progressive, samples.data());
    std::fclose(f);
    ASSERT_TRUE(ok);
}

// Defaults mark facts that were never read: decoded false, progressive true and warnings -1 all
// fail the round-trip checks if the decode did not get that far.
struct JpegFacts {
    bool decoded = false;
    bool progressive = true;
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
    // First entry of quantisation table 0, which is the luma table's DC value for the files these
    // tests write.
    int lumaDcQuant = 0;
    long warnings = -1;
};

// Reads a JPEG completely with libjpeg and reports what its header says.
bool DecodeJpegPhase(FILE* file, JpegFacts* facts) {
    jpeg_decompress_struct cinfo;
    TestJpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = TestJpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    // Scan type, components and tables are known once the header is read, before decompression
    // starts.
    jpeg_read_header(&cinfo, TRUE);
    facts->progressive = jpeg_has_multiple_scans(&cinfo);
    facts->components = cinfo.num_components;
    facts->space = cinfo.jpeg_color_space;
    // 0 when the file defines no table 0.
    facts->lumaDcQuant = cinfo.quant_tbl_ptrs[0] ? cinfo.quant_tbl_ptrs[0]->quantval[0] : 0;
    // The row buffer comes from the image pool, which libjpeg frees at finish or destroy.
    jpeg_start_decompress(&cinfo);
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    // Every scanline is read so that damage after the header shows up as a failure or warning.
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // Read before destroying, as the error manager's count belongs to this decode.
    facts->warnings = err.pub.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// A file that cannot be opened leaves decoded false and all other defaults in place.
JpegFacts ReadJpegFacts(const std::string& path) {
    JpegFacts facts;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
        facts.decoded = DecodeJpegPhase(f, &facts);
        std::fclose(f);
    }
    return facts;
}

// ---------------------------------------------------------------------------------------
// Bitmap fixtures

// Colours with only 0 and 255 in their channels: exact in every bitmap depth.
const QRgb kBmpColours[8] = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(0, 0, 255),   qRgb(255, 255, 255),
                             qRgb(0, 0, 0),   qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};

// One bitmap fixture for BuildBmp. Pixels always come from kBmpColours, so expectations come from
// BmpColour.
struct BmpSpec {
    std::string name;
    // 12 selects the short core layout with 16-bit sizes; any other value writes the longer
    // layout, with masks after 40 bytes and an alpha mask from 56, padded with zeros up to this
    // size.
    int headerSize = 40;
    int bits = 24;
    // 0 for plain pixels, 3 for bit-field masks, as written into the header.
    std::uint32_t compression = 0;
    // Stored as a negative height, with the first stored row at the top.
    bool topDown = false;
    std::vector<std::uint32_t> masks = {};  // R, G, B (, A)
    std::uint32_t paletteCount = 0;         // as stored; 0 means the full palette
    int width = 5;
    int height = 3;
    // Top byte of each 32-bit pixel; tests expect the plain colour whatever it holds.
    std::uint8_t alphaByte = 0;  // fourth byte of 32-bit pixels
};

// 1 bit gives 2 colours, 2 bits 4, and anything deeper 8, so indexes always fit both the depth and
// the eight defined colours.
int BmpColourCount(const BmpSpec& s) {
    return s.bits <= 8 ? std::min(8, 1 << s.bits) : 8;
}
// Index (x + 2y) modulo the colour count, the same formula BuildBmp uses for its pixels.
QRgb BmpColour(const BmpSpec& s, int x, int y) {
    return kBmpColours[(x + 2 * y) % BmpColourCount(s)];
}

// Little-endian, low byte first: Put(b, 0x1234, 2) appends 34 12.
void Put(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Channels here are only 0 or 255, so a full channel sets every bit of its mask and an empty one
// none, whatever the mask width (e.g. 565 green 0x07E0).
std::uint32_t MaskValue(std::uint32_t mask, int channel) {
    return channel == 255 ? mask : 0;
}

// Builds the info header, palette and padded rows first, then prefixes the 14-byte file header,
// whose offset is derived from their sizes.
Bytes BuildBmp(const BmpSpec& s) {
    const bool core = s.headerSize == 12;
    std::vector<std::uint32_t> masks = s.masks;
    // Default masks: 5-5-5 for 16 bits, 8-8-8 otherwise.
    if (masks.empty()) {
        masks = s.bits == 16 ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                             : std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF};
    }
    Bytes header;
    Put(header, s.headerSize, 4);
    // The core layout has 16-bit width and height and no compression, palette count or masks.
    if (core) {
        Put(header, s.width, 2);
        Put(header, s.height, 2);
        Put(header, 1, 2);
        Put(header, s.bits, 2);
    } else {
        Put(header, s.width, 4);
        // A negative height is stored in two's complement: -3 becomes FD FF FF FF.
        Put(header, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height), 4);
        Put(header, 1, 2);
        Put(header, s.bits, 2);
        // Compression, image size 0, two resolution fields, palette count and an important-colours
        // count of 0.
        Put(header, s.compression, 4);
        Put(header, 0, 4);
        Put(header, 2835, 4);
        Put(header, 2835, 4);
        Put(header, s.paletteCount, 4);
        Put(header, 0, 4);
        // With a 40-byte header and compression 3 the three masks are appended after it, so the
        // header grows to 52 bytes while its size field still says 40; the pixel offset includes
        // them.
        if (s.headerSize > 40 || s.compression == 3) {
            for (std::size_t i = 0; i < 3; ++i) {
                Put(header, masks[i], 4);
            }
        }
        // The alpha mask exists only in headers of 56 bytes or more; 0 if the spec gives no fourth
        // mask.
        if (s.headerSize >= 56) {
            Put(header, masks.size() > 3 ? masks[3] : 0, 4);
        }
        // Pads with zeros up to the declared size and never shrinks, so the appended masks above
        // survive.
        header.resize(std::max<std::size_t>(header.size(), s.headerSize), 0);
    }
    Bytes palette;
    // Entries are blue, green, red plus a reserved zero byte, which the core layout leaves out.
    // Indexes from 8 up are black.
    if (s.bits <= 8) {
        std::uint32_t count = s.paletteCount ? s.paletteCount : (1u << s.bits);
        for (std::uint32_t i = 0; i < count; ++i) {
            QRgb c = i < 8 ? kBmpColours[i] : qRgb(0, 0, 0);
            palette.push_back(qBlue(c));
            palette.push_back(qGreen(c));
            palette.push_back(qRed(c));
            if (!core) {
                palette.push_back(0);
            }
        }
    }
    // Rows are padded to a multiple of four bytes: width 5 at 24 bits is 120 bits, so 16 bytes; at
    // 1 bit it is 4 bytes.
    const std::size_t stride = ((s.width * s.bits + 31) / 32) * 4;
    Bytes pixels;
    for (int row = 0; row < s.height; ++row) {
        // Bottom-up files store the last picture row first.
        const int y = s.topDown ? row : s.height - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            const int index = (x + 2 * y) % BmpColourCount(s);
            const QRgb c = kBmpColours[index];
            if (s.bits <= 8) {
                int bitPos = x * s.bits;
                // Indexes are packed from the most significant bit down, as in PackRow; at 8 bits
                // the shift is 0.
                line[bitPos / 8] |= static_cast<std::uint8_t>(index << (8 - s.bits - bitPos % 8));
            } else if (s.bits == 24) {
                line[3 * x] = qBlue(c);
                line[3 * x + 1] = qGreen(c);
                line[3 * x + 2] = qRed(c);
            } else {
                // 16- and 32-bit pixels are built from the masks and stored little-endian in 2 or
                // 4 bytes.
                std::uint32_t v = MaskValue(masks[0], qRed(c)) | MaskValue(masks[1], qGreen(c)) |
                                  MaskValue(masks[2], qBlue(c));
                if (s.bits == 32) {
                    // The extra byte goes into the top bits even when a mask covers them; for the
                    // v3 case it is 0, so nothing changes.
                    v |= static_cast<std::uint32_t>(s.alphaByte) << 24;
                }
                for (int i = 0; i < s.bits / 8; ++i) {
                    line[s.bits / 8 * x + i] = static_cast<std::uint8_t>(v >> (8 * i));
                }
            }
        }
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    Bytes file;
    // File header (14 bytes) plus info header plus palette gives where the pixels start.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size() + palette.size());
    file.push_back('B');
    file.push_back('M');
    // Total file size, followed by four reserved zero bytes and the pixel offset.
    Put(file, static_cast<std::uint32_t>(offset + pixels.size()), 4);
    Put(file, 0, 4);
    Put(file, offset, 4);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Designated initialisers must follow the member order of BmpSpec.
std::vector<BmpSpec> BmpCases() {
    std::vector<BmpSpec> c;
    c.push_back({.name = "info_1bit", .bits = 1});
    // A 4-bit picture with only 8 stored palette entries instead of 16.
    c.push_back({.name = "info_4bit_short_palette", .bits = 4, .paletteCount = 8});
    c.push_back({.name = "info_8bit_full_palette", .bits = 8});
    c.push_back({.name = "info_8bit_top_down", .bits = 8, .topDown = true, .paletteCount = 8});
    c.push_back({.name = "info_16bit_555", .bits = 16});
    c.push_back({.name = "info_16bit_565_bitfields",
                 .bits = 16,
                 .compression = 3,
                 .masks = {0xF800, 0x07E0, 0x001F}});
    c.push_back({.name = "info_24bit_bottom_up", .bits = 24});
    c.push_back({.name = "info_24bit_top_down", .bits = 24, .topDown = true});
    c.push_back({.name = "info_24bit_wide", .bits = 24, .width = 37, .height = 4});
    c.push_back({.name = "info_32bit", .bits = 32, .alphaByte = 0x12});
    c.push_back({.name = "v3_32bit_bitfields",
                 .headerSize = 56,
                 .bits = 32,
                 .compression = 3,
                 .masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0}});
    c.push_back({.name = "v4_32bit_swapped_masks",
                 .headerSize = 108,
                 .bits = 32,
                 .compression = 3,
                 .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0}});
    // Alpha mask present but every alpha byte 0; the expected colours stay the plain ones.
    c.push_back({.name = "v5_32bit_transparent_alpha",
                 .headerSize = 124,
                 .bits = 32,
                 .compression = 3,
                 .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                 .alphaByte = 0});
    c.push_back({.name = "v5_24bit_top_down", .headerSize = 124, .bits = 24, .topDown = true});
    c.push_back({.name = "core_8bit", .headerSize = 12, .bits = 8});
    c.push_back({.name = "core_24bit", .headerSize = 12, .bits = 24});
    return c;
}

// ---------------------------------------------------------------------------------------

class PicturesTest : public test::TempHome {
protected:
    // The recording presenter is registered so messages from the loaders are collected in
    // presenter.messages.
    void SetUp() override {
        TempHome::SetUp();
        SetMessagePresenter(&presenter);
    }
    // Unregistered before the base teardown, as the presenter is a member and goes away with the
    // fixture.
    void TearDown() override {
        SetMessagePresenter(nullptr);
        TempHome::TearDown();
    }

    // A picture of solid blocks with a few other colours, for the round trips.
    static QImage Blocks(int width, int height) {
        // Left half one colour, right half another, with a sharp edge in the middle.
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
        // Fixed seed, so every run and every call gives the same pixels.
        std::uint32_t state = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Linear congruential step; the upper three bytes of the state become red, green
                // and blue.
                state = state * 1103515245 + 12345;
                image.setPixel(x, y, qRgb(state >> 24, (state >> 16) & 0xFF, (state >> 8) & 0xFF));
            }
        }
        return image;
    }

    // The rgb8 spec enlarged to 64 x 64, with each channel mixing x and y so neighbouring pixels
    // differ.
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

    // The exact text the loader must send: the path, then the file's extension in upper case with
    // its dot, or empty without one.
    std::string InfoText(const std::string& path, const std::string& type) {
        return "Fehler beim Anzeigen von : " + path + "\nTyp:" + type;
    }

    test::RecordingPresenter presenter;
};

// ---------------------------------------------------------------------------------------
// PNG

TEST_F(PicturesTest, PngVariantsDecodeToOpaqueRgb) {
    // Each fixture is written and loaded into the same fixture directory under its own name.
    for (const PngSpec& spec : PngCases()) {
        SCOPED_TRACE(spec.name);
        const std::string path = root() + spec.name + ".png";
        WritePng(path, spec);
        // Starts at a different size, so the loader must replace both size and format.
        QImage image(3, 3, QImage::Format_RGB32);
        ASSERT_TRUE(LoadPng(image, path, true));
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(spec.width, spec.height));
        for (int y = 0; y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x) {
                EXPECT_TRUE(Near(image.pixel(x, y), spec.expected(x, y), 1)) << "at " << x << "," << y;
            }
        }
    }
    // No decode may send a message.
    EXPECT_TRUE(presenter.messages.empty());
}

// With the third argument false, palette pictures stay Indexed8 and grey ones Grayscale8, grey
// with alpha included; RGB still becomes RGB32.
TEST_F(PicturesTest, PngWithoutRgbKeepsPaletteAndGrey) {
    struct Case {
        const char* name;
        QImage::Format format;
    };
    for (const Case& c : {Case{"palette4", QImage::Format_Indexed8}, Case{"grey2", QImage::Format_Grayscale8},
                          Case{"grey_alpha8_with_background", QImage::Format_Grayscale8},
                          Case{"rgb8", QImage::Format_RGB32}}) {
        SCOPED_TRACE(c.name);
        auto cases = PngCases();
        auto spec =
            std::find_if(cases.begin(), cases.end(), [&](const PngSpec& s) { return s.name == c.name; });
        ASSERT_NE(spec, cases.end());
        const std::string path = root() + spec->name + ".png";
        WritePng(path, *spec);
        QImage image;
        ASSERT_TRUE(LoadPng(image, path, false));
        EXPECT_EQ(image.format(), c.format);
        for (int y = 0; y < spec->height; ++y) {
            for (int x = 0; x < spec->width; ++x) {
                EXPECT_TRUE(Near(image.pixel(x, y), spec->expected(x, y), 1)) << "at " << x << "," << y;
            }
        }
    }
}

TEST_F(PicturesTest, NonPngWithPngExtensionIsNotAValidPng) {
    const std::string jpeg = WriteValidJpeg("photo.jpg");
    // A real JPEG, an empty file and the first three signature bytes must all fail with the same
    // exact text.
    for (const std::string& bytes : {readFile(jpeg), std::string(), std::string("\x89PN")}) {
        const std::string path = root() + "fake.png";
        writeFile(path, bytes);
        QImage image(4, 4, QImage::Format_RGB32);
        try {
            LoadPng(image, path, true);
            ADD_FAILURE() << "no failure for " << bytes.size() << " bytes";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Is not a valid PNG !");
        }
        // Even on failure the image passed in is left null, not at its earlier 4 x 4.
        EXPECT_TRUE(image.isNull()) << "the image is emptied first";
    }
}

// ---------------------------------------------------------------------------------------
// JPEG

TEST_F(PicturesTest, JpegColourModelsDecodeToRgb) {
    // Each case writes a 32 x 16 JPEG whose left half holds `left` samples and right half `right`
    // samples.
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
        // The return value is not checked here; format, size and sample colours are.
        LoadJpeg(image, path);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(32, 16));
        // Both sample points lie well away from the edge at x = 16; a tolerance of 6 allows for
        // JPEG loss.
        EXPECT_TRUE(Near(image.pixel(6, 8), c.leftRgb, 6));
        EXPECT_TRUE(Near(image.pixel(25, 8), c.rightRgb, 6));
    }
}

// WriteJpeg without a quality argument is expected to write a baseline colour file at quality 90.
TEST_F(PicturesTest, JpegRoundTripIsBaselineColourQuality90) {
    const std::string path = root() + "out.jpg";
    WriteJpeg(Blocks(64, 32), path);
    const std::string bytes = readFile(path);
    ASSERT_GE(bytes.size(), 4u);
    // Every JPEG starts with the SOI marker FF D8.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    // In entropy-coded data 0xFF is always followed by 0x00 or a restart code, so these
    // byte pairs can only be frame markers.
    EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos) << "no baseline frame";
    // SOF2 would mark a progressive frame.
    EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos) << "progressive frame";

    // Decoding the written file again with libjpeg itself checks the header and that no warnings
    // occur.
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
    // Pixels (2, 4) and (13, 4) of the 16 x 8 copy come from inside each colour block.
    EXPECT_TRUE(Near(small.pixel(2, 4), qRgb(200, 30, 40), 8));
    EXPECT_TRUE(Near(small.pixel(13, 4), qRgb(20, 180, 220), 8));
}

TEST_F(PicturesTest, JpegQualityIsApplied) {
    const std::string low = root() + "low.jpg";
    const std::string high = root() + "high.jpg";
    // quality 30 gives a scale of 5000 / 30 = 166 % in integer steps, so the DC value is (16 * 166
    // + 50) / 100 = 27.
    WriteJpeg(Noise(64, 64), low, 30);
    WriteJpeg(Noise(64, 64), high, 100);
    // IJG: quality 30 scales by 5000/30 %, quality 100 leaves every entry 1.
    EXPECT_EQ(ReadJpegFacts(low).lumaDcQuant, (16 * (5000 / 30) + 50) / 100);
    EXPECT_EQ(ReadJpegFacts(high).lumaDcQuant, 1);
}

// ---------------------------------------------------------------------------------------
// Bitmaps

TEST_F(PicturesTest, BmpVariantsDecode) {
    // Bitmap colours are exact, so the tolerance is 0.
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
    // An ARGB32 source with fully opaque colours; the written file is expected to have no alpha.
    QImage source(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            source.setPixel(x, y, kColours[(x + 5 * y) % 8]);
        }
    }
    const std::string path = root() + "out.bmp";
    WriteBmp(source, path);
    const std::string b = readFile(path);
    // Reads a little-endian 32-bit field at the given byte position of the file.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
    };
    const std::size_t stride = 16;  // 5 * 3 bytes padded to 4
    // 14 + 40 header bytes, no palette, three padded rows.
    ASSERT_EQ(b.size(), 54 + 3 * stride);
    EXPECT_EQ(b.substr(0, 2), "BM");
    // Offsets 2, 10, 14, 18, 22, 26, 30: file size, pixel offset, header size, width, height,
    // planes and bit count, compression.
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
    // The bottom-left pixel is the first pixel stored, in blue, green, red order.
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
    // QImage::scaled defaults to no smoothing, so pixel (9, 5) of the doubled copy is exactly
    // source pixel (4, 2).
    EXPECT_TRUE(Near(image.scaled(10, 6).pixel(9, 5), source.pixel(4, 2), 0));
}

// ---------------------------------------------------------------------------------------
// LoadPicture

TEST_F(PicturesTest, ExtensionChoosesTheDecoderWhateverItsCase) {
    // Each kind is written once under a correct name, then its bytes are reused under other names.
    const std::string png = readFile(WriteValidPng("a.png"));
    const std::string jpeg = readFile(WriteValidJpeg("a.jpg"));
    const std::string bmp = readFile(WriteValidBmp("a.bmp"));
    struct Case {
        const char* name;
        // A reference into the strings above, which live until the end of the test.
        const std::string& bytes;
        bool loads;
    };
    // The extension alone picks the decoder, in any case and including jfif; a file whose content
    // does not match its extension must throw and send exactly one message.
    const Case cases[] = {
        {"x.png", png, true},    {"x.PNG", png, true},   {"x.Png", png, true},    {"x.Bmp", bmp, true},
        {"x.BMP", bmp, true},    {"x.jpeg", jpeg, true}, {"x.JPG", jpeg, true},   {"x.jfif", jpeg, true},
        {"x2.jpeg", bmp, false}, {"x2.bmp", png, false}, {"x2.png", jpeg, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + c.name;
        writeFile(path, c.bytes);
        // Cleared per case so the count covers only this load.
        presenter.messages.clear();
        QImage image;
        if (c.loads) {
            EXPECT_NO_THROW(LoadPicture(image, path));
            EXPECT_FALSE(image.isNull());
            EXPECT_TRUE(presenter.messages.empty());
        } else {
            EXPECT_THROW(LoadPicture(image, path), std::runtime_error);
            EXPECT_EQ(presenter.messages.size(), 1u);
        }
    }
}

TEST_F(PicturesTest, BrokenPicturesShowTheMessageAndFail) {
    const std::string png = readFile(WriteValidPng("ok.png"));
    const std::string jpeg = readFile(WriteValidJpeg("ok.jpg"));
    // A 40 x 40 24-bit bitmap, big enough that cutting 10 bytes loses only pixel data.
    const std::string bmp = ToString(BuildBmp({.name = "big", .width = 40, .height = 40}));
    std::string pngBadCrc = png;
    // Data starts 4 bytes after the chunk type, so the flipped byte is inside the image data and
    // its CRC no longer matches.
    const std::size_t idat = pngBadCrc.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    pngBadCrc[idat + 20] ^= 0x55;
    // Byte 30 is the low byte of the compression field (14 + 16); the other three bytes stay 0.
    std::string bmpRle = ToString(BuildBmp({.name = "rle", .bits = 8}));
    bmpRle[30] = 1;  // BI_RLE8

    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
        const char* what;  // exact failure text, or nullptr
    };
    // Only jpeg_inside.png has a fixed failure text; for the others any non-empty text passes.
    // half_signature.png differs from the PNG signature in its last byte, and noextension expects
    // an empty type in the message.
    const Case cases[] = {
        {"truncated.png", png.substr(0, png.size() / 2), ".PNG", nullptr},
        {"damaged.png", pngBadCrc, ".PNG", nullptr},
        {"jpeg_inside.png", jpeg, ".PNG", "Is not a valid PNG !"},
        {"half_signature.png", "\x89PNG\r\n\x1a\x0bxxxxxxxxxxxxxxxx", ".PNG", nullptr},
        {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), ".JPG", nullptr},
        {"headless.jpeg", jpeg.substr(0, 300), ".JPEG", nullptr},
        {"empty.jpg", "", ".JPG", nullptr},
        {"animation.gif", "GIF89a\x01\x02\x03\x04", ".GIF", nullptr},
        {"noextension", jpeg.substr(0, 100), "", nullptr},
        {"truncated.bmp", bmp.substr(0, bmp.size() - 10), ".BMP", nullptr},
        {"rle.bmp", bmpRle, ".BMP", nullptr},
        {"png_inside.bmp", png, ".BMP", nullptr},
        {"header_only.bmp", bmp.substr(0, 20), ".BMP", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + "broken/" + c.name;
        writeFile(path, c.bytes);
        presenter.messages.clear();
        QImage image;
        try {
            LoadPicture(image, path);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            if (c.what) {
                EXPECT_STREQ(e.what(), c.what);
            }
            EXPECT_GT(std::string(e.what()).size(), 0u);
        }
        // Exactly one information message per failed load, whatever the cause.
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_EQ(presenter.messages[0].kind, MessageKind::Information);
        EXPECT_EQ(presenter.messages[0].text, InfoText(path, c.type));
    }
}

// PNG chunk checksum (CRC-32, as in zlib).
std::uint32_t Crc32(const std::string& bytes) {
    // Bitwise reflected CRC-32: 0 - (crc & 1) is all ones when the low bit is set, so the
    // polynomial is XORed in only then. The start value and final inversion follow zlib.
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Overwrites bytes in place, most significant first, as PNG and JPEG headers store numbers.
void PutBigEndian(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        s[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
    }
}

TEST_F(PicturesTest, OversizedPicturesFailBeforeTheirMemoryIsTaken) {
    std::string png = readFile(WriteValidPng("ok.png"));
    const std::size_t ihdr = png.find("IHDR");
    ASSERT_NE(ihdr, std::string::npos);
    // IHDR width and height follow the four type bytes; the CRC covers the type plus 13 data
    // bytes, 17 in all, and sits right after them.
    PutBigEndian(png, ihdr + 4, 100000, 4);
    PutBigEndian(png, ihdr + 8, 100000, 4);
    PutBigEndian(png, ihdr + 17, Crc32(png.substr(ihdr, 17)), 4);

    std::string jpeg = readFile(WriteValidJpeg("ok.jpg"));
    // After the SOF0 marker come two length bytes and one precision byte, so the height is at +5
    // and the width at +7.
    const std::size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    PutBigEndian(jpeg, sof + 5, 60000, 2);
    PutBigEndian(jpeg, sof + 7, 60000, 2);

    std::string bmp = ToString(BuildBmp({.name = "bmp", .bits = 1}));
    std::string bmpHuge = bmp;
    // Width field at byte 18 becomes 0x10000000 (268435456).
    bmpHuge[18] = bmpHuge[19] = bmpHuge[20] = 0;
    bmpHuge[21] = 0x10;  // 0x10000000 wide
    // Height becomes 3, as in the expected message.
    bmpHuge[22] = 3;
    bmpHuge[23] = bmpHuge[24] = bmpHuge[25] = 0;

    const std::pair<std::string, std::string> cases[] = {
        {"huge.png", png}, {"huge.jpg", jpeg}, {"huge.bmp", bmpHuge}};
    // Each message quotes the width and height from the header, so the size check happens before
    // any pixel memory is requested.
    const std::string expected[] = {"Das Bild ist mit 100000 × 100000 Punkten zu groß.",
                                    "Das Bild ist mit 60000 × 60000 Punkten zu groß.",
                                    "Das Bild ist mit 268435456 × 3 Punkten zu groß."};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        const std::string path = root() + cases[i].first;
        writeFile(path, cases[i].second);
        QImage image;
        try {
            LoadPicture(image, path);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected[i]);
        }
    }
    // The size itself is still readable.
    QRect rect;
    // PictureBounds reads only the header, so the oversized PNG still reports its size.
    PictureBounds(root() + "huge.png", rect);
    EXPECT_EQ(rect, QRect(0, 0, 100000, 100000));
}

TEST_F(PicturesTest, MissingFileFailsWithTheMessage) {
    const std::pair<const char*, const char*> cases[] = {
        {"fehlt.jpg", ".JPG"}, {"fehlt.png", ".PNG"}, {"fehlt.bmp", ".BMP"}};
    for (const auto& [name, type] : cases) {
        SCOPED_TRACE(name);
        presenter.messages.clear();
        const std::string path = root() + name;
        QImage image;
        EXPECT_THROW(LoadPicture(image, path), std::runtime_error);
        ASSERT_EQ(presenter.messages.size(), 1u);
        EXPECT_EQ(presenter.messages[0].text, InfoText(path, type));
    }
}

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(PicturesTest, WritingIntoAMissingFolderFailsAndLeavesNothing) {
    // Neither writer may create the missing folder.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers = {
        {"bild.bmp", [](const std::string& p) { WriteBmp(Blocks(8, 8), p); }},
        {"bild.jpg", [](const std::string& p) { WriteJpeg(Blocks(8, 8), p); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const std::string path = root() + "fehlt/" + name;
        try {
            write(path);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Die Datei " + path + " kann nicht geschrieben werden.");
        }
        // Nothing at all is left behind, not even the folder.
        EXPECT_FALSE(fs::exists(root() + "fehlt"));
    }
}

TEST_F(PicturesTest, FailedWriteKeepsTheOldFileWhole) {
    // The empty QImage cases must fail as well and still leave the old file untouched.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writers = {
        {"bild.bmp", [](const std::string& p) { WriteBmp(Noise(100, 100), p); }},
        {"bild.jpg", [](const std::string& p) { WriteJpeg(Noise(100, 100), p); }},
        {"leer.bmp", [](const std::string& p) { WriteBmp(QImage(), p); }},
        {"leer.jpg", [](const std::string& p) { WriteJpeg(QImage(), p); }},
    };
    // Old content, written first so it can be checked after the failed write.
    const std::string old = "altes Bild, ganz";
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        // Each case gets its own folder, so the listing below sees only its own files.
        const std::string folder = root() + "out_" + name + "/";
        const std::string path = folder + name;
        writeFile(path, old);

        // A file size limit makes the write fail halfway, even for root.
        rlimit saved{};
        // The current limit is saved so it can be restored right after the write.
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // 2048 bytes is far below a 100 x 100 bitmap (14 + 40 + 100 * 300 = 30054 bytes).
        small.rlim_cur = 2048;
        // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the test
        // process.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool failed = false;
        try {
            write(path);
        } catch (const std::runtime_error&) {
            failed = true;
        }
        // Restored before the checks, so reading and listing the folder are not limited.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_TRUE(failed);
        EXPECT_EQ(readFile(path), old);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) {
            left.push_back(entry.path().filename().string());
        }
        // Only the original file may remain in the folder.
        EXPECT_EQ(left, std::vector<std::string>{name}) << "temporary files left behind";
    }
}

TEST_F(PicturesTest, OverwriteReplacesTheWholeFileAndKeepsItsMode) {
    const std::string folder = root() + "out/";
    const std::string bmp = folder + "zimWandblatt.bmp";
    fs::create_directories(folder);
    WriteBmp(Noise(50, 50), bmp);
    // Mode 0640; overwriting must keep it.
    fs::permissions(bmp, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteBmp(Blocks(2, 2), bmp);
    // 2 x 2 at 24 bits is 6 bytes per row, padded to 8, plus the 54 header bytes.
    EXPECT_EQ(fs::file_size(bmp), 54u + 2 * 8);
    EXPECT_EQ(fs::status(bmp).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::string jpg = folder + "zimWandblatt.jpg";
    WriteJpeg(Noise(200, 200), jpg);
    const auto bigSize = fs::file_size(jpg);
    WriteJpeg(Blocks(16, 16), jpg);
    // A smaller file proves the old content was replaced, not written over in place.
    EXPECT_LT(fs::file_size(jpg), bigSize);
    EXPECT_TRUE(ReadJpegFacts(jpg).decoded);
    EXPECT_EQ(ReadJpegFacts(jpg).warnings, 0);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"zimWandblatt.bmp", "zimWandblatt.jpg"}));
}

// ---------------------------------------------------------------------------------------
// PictureBounds

TEST_F(PicturesTest, PictureBoundsReadsTheSizeOfEachKind) {
    // Sizes for PNG with an upper-case extension, JPEG, bottom-up and top-down bitmaps and the
    // core bitmap header.
    PngSpec png = PngCases().front();
    png.width = 7;
    png.height = 4;
    WritePng(root() + "bild.PNG", png);
    WriteJpeg(Blocks(33, 17), root() + "bild.jpeg");
    writeFile(root() + "bild.bmp", ToString(BuildBmp({.name = "b", .width = 9, .height = 6})));
    writeFile(root() + "oben.Bmp",
              ToString(BuildBmp({.name = "t", .topDown = true, .width = 9, .height = 6})));
    writeFile(root() + "core.bmp",
              ToString(BuildBmp({.name = "c", .headerSize = 12, .width = 3, .height = 2})));

    struct Case {
        const char* name;
        QRect expected;
    };
    // A missing file must neither throw nor touch the rect.
    const QRect untouched(1, 2, 3, 4);
    for (const Case& c : {Case{"bild.PNG", QRect(0, 0, 7, 4)}, Case{"bild.jpeg", QRect(0, 0, 33, 17)},
                          Case{"bild.bmp", QRect(0, 0, 9, 6)}, Case{"oben.Bmp", QRect(0, 0, 9, 6)},
                          Case{"core.bmp", QRect(0, 0, 3, 2)}, Case{"fehlt.jpg", untouched}}) {
        SCOPED_TRACE(c.name);
        QRect rect = untouched;
        // Both bitmap orders must report a positive height.
        PictureBounds(root() + c.name, rect);
        EXPECT_EQ(rect, c.expected);
    }
}

TEST_F(PicturesTest, PictureBoundsOfABrokenFileFailsAndKeepsTheRect) {
    // The bitmap text starts with the BM magic but is far too short for a header.
    writeFile(root() + "kaputt.jpg", "kein Bild");
    writeFile(root() + "kaputt.png", "kein Bild");
    writeFile(root() + "kaputt.bmp", "BMkein Bild");
    for (const char* name : {"kaputt.jpg", "kaputt.png", "kaputt.bmp"}) {
        SCOPED_TRACE(name);
        QRect rect(1, 2, 3, 4);
        EXPECT_THROW(PictureBounds(root() + name, rect), std::runtime_error);
        // On failure the rect keeps its old value.
        EXPECT_EQ(rect, QRect(1, 2, 3, 4));
    }
}

}  // namespace
}  // namespace zim
