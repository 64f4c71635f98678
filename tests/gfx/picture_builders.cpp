/*
 * Builds picture files for reader tests: PNG through libpng, JPEG through libjpeg, and BMP
 * (including RLE) byte by byte in memory. PngCases and BmpCases list specs, and each spec pairs
 * the samples to write with the colour a reader should show at each pixel. Each file writer opens
 * the file, calls a phase function that turns library errors into a false result through setjmp
 * and longjmp, closes the file and only then asserts. Further helpers write large pictures row by
 * row from a callback, read back what a JPEG header says, and rewrite the claimed size in JPEG or
 * PNG headers.
 */
#include "gfx/picture_builders.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

namespace zim::test {

// Copies the bytes one to one into a std::string; zero bytes are kept, because the iterator-range
// constructor does not stop at them.
std::string ToString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// ---------------------------------------------------------------------------------------
// PNG fixtures

namespace {

// Packs one row as PNG stores it: 16-bit samples as two bytes with the high byte first, 8-bit
// samples as one byte, and smaller depths several to a byte from the high bits down. bitPos starts
// at zero for every row, so each row begins on a fresh byte and the unused low bits of its last
// byte stay zero.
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
                // A new byte is started whenever the bit position reaches a byte boundary; at 4
                // bits per sample that is after every second sample.
                if (bitPos % 8 == 0) {
                    row.push_back(0);
                }
                // The shift places the sample just below the bits already used: at depth 2 the
                // four samples of one byte go in with shifts 6, 4, 2 and 0.
                row.back() |= static_cast<std::uint8_t>(s << (8 - spec.bitDepth - bitPos % 8));
                bitPos += spec.bitDepth;
            }
        }
    }
    return row;
}

// On any libpng error, control jumps back to the setjmp below, which frees both structs and
// returns false, so the caller can still close the file before asserting.
bool WritePngPhase(FILE* file, const PngSpec* spec, png_bytepp rows, png_textp text) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Adam7 interlacing is used only when the spec asks for it; the other header fields come
    // straight from the spec.
    png_set_IHDR(png, info, spec->width, spec->height, spec->bitDepth, spec->colorType,
                 spec->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // QRgb entries become libpng red, green and blue triples; a PLTE chunk is written only when
    // the palette is not empty.
    png_color palette[256];
    for (std::size_t i = 0; i < spec->palette.size(); ++i) {
        palette[i] = {static_cast<png_byte>(qRed(spec->palette[i])),
                      static_cast<png_byte>(qGreen(spec->palette[i])),
                      static_cast<png_byte>(qBlue(spec->palette[i]))};
    }
    if (!spec->palette.empty()) {
        png_set_PLTE(png, info, palette, static_cast<int>(spec->palette.size()));
    }
    // tRNS comes in two forms here: one alpha value per palette entry, or a single colour that
    // counts as fully transparent in grey and RGB pictures.
    if (!spec->paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec->paletteAlpha.data(), static_cast<int>(spec->paletteAlpha.size()),
                     nullptr);
    }
    if (spec->transparentColour) {
        png_color_16 colour = *spec->transparentColour;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    // bKGD gives the colour that transparent pixels are expected to be blended onto; cases without
    // it expect white instead.
    if (spec->background) {
        png_color_16 colour = *spec->background;
        png_set_bKGD(png, info, &colour);
    }
    // A gamma of zero or less leaves out the gAMA chunk.
    if (spec->gamma > 0) {
        png_set_gAMA(png, info, spec->gamma);
    }
    if (text) {
        png_set_text(png, info, text, 1);
    }
    // Header chunks come first, text included, then all rows through the pointer array, then the
    // end chunk; png_write_image runs the interlace passes itself.
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Packs every row first and only then takes their data pointers, because growing packed afterwards
// could move the row buffers; packed lives until the write is done.
void WritePng(const std::string& path, const PngSpec& spec) {
    std::vector<Bytes> packed;
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y) {
        packed.push_back(PackRow(spec, y));
    }
    for (auto& r : packed) {
        rows.push_back(r.data());
    }
    // The comment text is textBytes copies of 'x' with a space at positions 0, 7, 14 and so on;
    // when textBytes is zero, no text entry is passed at all.
    std::string words(spec.textBytes, 'x');
    for (std::size_t i = 0; i < words.size(); i += 7) {
        words[i] = ' ';
    }
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("Comment");
    text.text = words.data();
    text.text_length = words.size();
    // ASSERT_NE and ASSERT_TRUE return from this void function when they fail; the file is closed
    // before the result is asserted, so a failed write does not leave it open.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    bool ok = WritePngPhase(f, &spec, rows.data(), spec.textBytes ? &text : nullptr);
    std::fclose(f);
    ASSERT_TRUE(ok) << "fixture " << spec.name;
}

namespace {

// Each builder fills only the png_color_16 fields that its colour type reads and zeroes the rest.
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
png_color_16 Index16(int i) {
    png_color_16 c{};
    c.index = static_cast<png_byte>(i);
    return c;
}

// Splits a colour into the three 8-bit samples of an RGB pixel.
std::vector<int> Rgb(QRgb c) {
    return {qRed(c), qGreen(c), qBlue(c)};
}
// The pattern index moves by 5 for each row, so neighbouring rows differ; for example, x 1 and y 1
// give index 6.
QRgb Colour(int x, int y) {
    return kColours[(x + 5 * y) % 8];
}
QRgb Grey(int v) {
    return qRgb(v, v, v);
}

// Alpha of the test pattern: opaque, transparent and half transparent columns.
int AlphaAt(int x) {
    return x % 3 == 0 ? 255 : (x % 3 == 1 ? 0 : 128);
}
// Blends c over bg with an alpha out of 255 and rounds each channel; alpha 128 gives a weight of
// 128/255, so 255 over 0 becomes 128.
QRgb Over(QRgb c, QRgb bg, int alpha) {
    double a = alpha / 255.0;
    auto mix = [&](int fg, int back) { return static_cast<int>(std::lround(fg * a + back * (1 - a))); };
    return qRgb(mix(qRed(c), qRed(bg)), mix(qGreen(c), qGreen(bg)), mix(qBlue(c), qBlue(bg)));
}
// Applies the display exponent 1/2.2 to a linear value: 128 maps to 255 * (128/255)^(1/2.2), about
// 186.
int LinearToScreen(int v) {
    return static_cast<int>(std::lround(255 * std::pow(v / 255.0, 1 / 2.2)));
}

// The eight pattern colours as a palette, so index i stands for kColours[i].
std::vector<QRgb> Palette8() {
    return std::vector<QRgb>(std::begin(kColours), std::end(kColours));
}

}  // namespace

// s is reused from case to case. Cases that start with s = {} begin from the PngSpec defaults,
// while the others change only a few fields of the case before them, so the order of the blocks
// matters.
std::vector<PngSpec> PngCases() {
    const QRgb white = qRgb(255, 255, 255);
    std::vector<PngSpec> cases;
    PngSpec s;

    s = {};
    s.name = "rgb8";
    s.samples = [](int x, int y) { return Rgb(Colour(x, y)); };
    s.expected = Colour;
    cases.push_back(s);

    s = {};
    s.name = "rgba8_with_background";
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.background = Rgb16(0, 0, 255);
    s.samples = [](int x, int y) {
        auto v = Rgb(Colour(x, y));
        v.push_back(AlphaAt(x));
        return v;
    };
    s.expected = [](int x, int y) { return Over(Colour(x, y), qRgb(0, 0, 255), AlphaAt(x)); };
    cases.push_back(s);

    // Uses the same samples as the case before; without a bKGD chunk, the expected result is
    // blended over white.
    s.name = "rgba8_without_background";
    s.background.reset();
    s.expected = [white](int x, int y) { return Over(Colour(x, y), white, AlphaAt(x)); };
    cases.push_back(s);

    s = {};
    s.name = "palette8";
    s.colorType = PNG_COLOR_TYPE_PALETTE;
    s.palette = Palette8();
    s.samples = [](int x, int y) { return std::vector<int>{(x + 5 * y) % 8}; };
    s.expected = Colour;
    cases.push_back(s);

    // The same indices at 4 bits per sample, since all eight fit in a nibble.
    s.name = "palette4";
    s.bitDepth = 4;
    cases.push_back(s);

    // At 2 bits only indices 0 to 3 fit, so the palette is cut to its first four colours and the
    // pattern index is taken modulo 4.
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
    // The background is given as palette index 7, so the expected colour is blended over
    // kColours[7].
    s.background = Index16(7);
    s.samples = [](int x, int y) { return std::vector<int>{(x + 5 * y) % 8}; };
    s.expected = [](int x, int y) {
        int i = (x + 5 * y) % 8;
        int alpha = i == 0 ? 0 : (i == 2 ? 128 : 255);
        return Over(kColours[i], kColours[7], alpha);
    };
    cases.push_back(s);

    s.name = "palette_alpha_without_background";
    s.background.reset();
    s.expected = [white](int x, int y) {
        int i = (x + 5 * y) % 8;
        int alpha = i == 0 ? 0 : (i == 2 ? 128 : 255);
        return Over(kColours[i], white, alpha);
    };
    cases.push_back(s);

    // A sample is expected at 8 bits as v * 255 / max; at depth 2 (max 3), a sample of 2 is
    // expected as 170.
    for (int depth : {1, 2, 4}) {
        s = {};
        s.name = "grey" + std::to_string(depth);
        s.colorType = PNG_COLOR_TYPE_GRAY;
        s.bitDepth = depth;
        const int max = (1 << depth) - 1;
        s.samples = [max](int x, int y) { return std::vector<int>{(x + 5 * y) % (max + 1)}; };
        s.expected = [max](int x, int y) { return Grey((x + 5 * y) % (max + 1) * 255 / max); };
        cases.push_back(s);
    }

    s = {};
    s.name = "grey8";
    s.colorType = PNG_COLOR_TYPE_GRAY;
    // Values step by 50 along a row and by 7 down each row, wrapping at 256.
    s.samples = [](int x, int y) { return std::vector<int>{(x * 50 + y * 7) % 256}; };
    s.expected = [](int x, int y) { return Grey((x * 50 + y * 7) % 256); };
    cases.push_back(s);

    // The low byte is set so that a wrong byte order gives a far wrong value.
    s.name = "grey16";
    // s.expected is kept from grey8, so only the high byte counts: for x 1 and y 0 the sample
    // 0x3260 must read as 0x32.
    s.bitDepth = 16;
    s.samples = [](int x, int y) { return std::vector<int>{((x * 50 + y * 7) % 256) << 8 | 0x60}; };
    cases.push_back(s);

    s = {};
    s.name = "grey8_transparent_value";
    s.colorType = PNG_COLOR_TYPE_GRAY;
    // Only the sample value 0 is transparent and, with no background, is expected as white; every
    // other pixel is 100 + x.
    s.transparentColour = Grey16(0);
    s.samples = [](int x, int y) { return std::vector<int>{(x + y) % 3 == 0 ? 0 : 100 + x}; };
    s.expected = [white](int x, int y) { return (x + y) % 3 == 0 ? white : Grey(100 + x); };
    cases.push_back(s);

    s = {};
    s.name = "grey_alpha8_with_background";
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.background = Grey16(64);
    // The grey darkens by 10 per row, while alpha follows AlphaAt by column.
    s.samples = [](int x, int y) { return std::vector<int>{200 - 10 * y, AlphaAt(x)}; };
    s.expected = [](int x, int y) { return Over(Grey(200 - 10 * y), Grey(64), AlphaAt(x)); };
    cases.push_back(s);

    s = {};
    s.name = "rgb16";
    // Each channel gets the low byte 0x40, and the expected colour is the high byte alone, so
    // 0xFF40 is read as 255.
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
    s.background = Rgb16(0xFFFF, 0, 0);
    s.samples = [](int x, int y) {
        std::vector<int> v;
        for (int c : Rgb(Colour(x, y))) {
            // Multiplying by 257 repeats the byte in both halves (255 becomes 0xFFFF, 128 becomes
            // 0x8080), so reducing to 8 bits is exact and the 8-bit Over formula applies.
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
    // Each channel depends on x, on y or on both, so a pixel put in the wrong place by the
    // interlace passes shows up as a wrong colour.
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
    // 4-bit grey scales by 17, since 15 * 17 = 255.
    s.expected = [](int x, int y) { return Grey((x + 3 * y) % 16 * 17); };
    cases.push_back(s);

    // A linear file (gamma 1.0) is corrected for the 2.2 screen, background included.
    s = {};
    s.name = "rgba8_linear_gamma";
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.gamma = 1.0;
    s.background = Rgb16(128, 128, 128);
    // Column 1 is fully transparent and shows the corrected background. The other columns are
    // opaque; their red and green are corrected, and blue stays 0.
    s.samples = [](int x, int) { return std::vector<int>{x * 60, 128, 0, x == 1 ? 0 : 255}; };
    s.expected = [](int x, int) {
        return x == 1 ? Grey(LinearToScreen(128)) : qRgb(LinearToScreen(x * 60), LinearToScreen(128), 0);
    };
    cases.push_back(s);

    // Metadata far larger than one read request must not stop the picture.
    s = {};
    s.name = "rgb8_with_large_text";
    // The 40000 characters go into one uncompressed text chunk, written with the header chunks
    // before the image data.
    s.textBytes = 40000;
    s.samples = [](int x, int y) { return Rgb(Colour(x, y)); };
    s.expected = Colour;
    cases.push_back(s);

    return cases;
}

// ---------------------------------------------------------------------------------------
// JPEG fixtures

namespace {

// pub is the first member, so the jpeg_error_mgr pointer that libjpeg keeps in cinfo->err can be
// cast back to the whole struct to reach jump.
struct TestJpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp of
// the phase function that installed it.
extern "C" void TestJpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<TestJpegError*>(cinfo->err)->jump, 1);
}

// Encodes interleaved samples with libjpeg; `stored` is the colour space kept in the file.
bool EncodeJpegPhase(FILE* file, int width, int height, int components, J_COLOR_SPACE input,
                     J_COLOR_SPACE stored, bool progressive, const std::uint8_t* samples) {
    // The error manager is set before jpeg_create_compress, so errors during creation also reach
    // the setjmp.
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
    // jpeg_set_defaults reads in_color_space, so that field is set first; jpeg_set_colorspace then
    // chooses the space kept in the file, which may differ from the input, for example RGB samples
    // stored as YCbCr.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, stored);
    // Quality is 95, and TRUE keeps the quantization values within baseline limits.
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Samples are row-major and interleaved, so row y starts at y * width * components.
        JSAMPROW row = const_cast<JSAMPROW>(samples + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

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
    // Header facts are taken before decompression starts; lumaDcQuant is the first entry of
    // quantization table 0, or 0 when that table is absent.
    jpeg_read_header(&cinfo, TRUE);
    facts->progressive = jpeg_has_multiple_scans(&cinfo);
    facts->components = cinfo.num_components;
    facts->space = cinfo.jpeg_color_space;
    facts->lumaDcQuant = cinfo.quant_tbl_ptrs[0] ? cinfo.quant_tbl_ptrs[0]->quantval[0] : 0;
    jpeg_start_decompress(&cinfo);
    // A one-row buffer from the image pool, freed by libjpeg; every scanline is read into it and
    // dropped, so errors and warnings anywhere in the data are seen.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        jpeg_read_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    // The error manager counts warnings during the read, and they are taken before the
    // decompressor is destroyed.
    facts->warnings = err.pub.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

// pixel must return components values per pixel; each value is cast to one byte, so values outside
// 0..255 wrap.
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

// If the file cannot be opened, facts is returned as JpegFacts default-constructs it; otherwise
// decoded tells whether libjpeg read the whole file without a fatal error.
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

namespace {

// Colours with only 0 and 255 in their channels: exact in every bitmap depth.
const QRgb kBmpColours[8] = {qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(0, 0, 255),   qRgb(255, 255, 255),
                             qRgb(0, 0, 0),   qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};

// The number of pattern colours a depth can hold: 1 bit gives 2, and every deeper format gives 8.
int BmpColourCount(const BmpSpec& s) {
    return s.bits <= 8 ? std::min(8, 1 << s.bits) : 8;
}

// Appends v little-endian in the given number of bytes and drops higher bytes; Put(b, 0x0102, 2)
// appends 0x02 then 0x01.
void Put(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// The pattern colours use only 0 and 255, so each channel becomes its whole mask or nothing; red
// 255 under 565 masks gives 0xF800.
std::uint32_t MaskValue(std::uint32_t mask, int channel) {
    return channel == 255 ? mask : 0;
}

}  // namespace

// Uses the same index formula as BuildBmp, so it gives the colour the builder put at x, y.
QRgb BmpColour(const BmpSpec& s, int x, int y) {
    return kBmpColours[(x + 2 * y) % BmpColourCount(s)];
}

// Without explicit masks, 16-bit pictures get 5-5-5 masks and all others 8-8-8 masks.
Bytes BuildBmp(const BmpSpec& s) {
    const bool core = s.headerSize == 12;
    std::vector<std::uint32_t> masks = s.masks;
    if (masks.empty()) {
        masks = s.bits == 16 ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                             : std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF};
    }
    Bytes header;
    Put(header, s.headerSize, 4);
    // The 12-byte core header has 16-bit width and height fields and nothing after the bit count.
    if (core) {
        Put(header, s.width, 2);
        Put(header, s.height, 2);
        Put(header, 1, 2);
        Put(header, s.bits, 2);
    } else {
        Put(header, s.width, 4);
        // A top-down picture stores a negative height; the cast keeps its two's complement bits,
        // so -4 becomes 0xFFFFFFFC.
        Put(header, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height), 4);
        Put(header, 1, 2);
        Put(header, s.bits, 2);
        Put(header, s.compression, 4);
        Put(header, 0, 4);
        Put(header, 2835, 4);
        Put(header, 2835, 4);
        Put(header, s.paletteCount, 4);
        Put(header, 0, 4);
        // The masks come after the fixed fields, either as part of a larger header or after a
        // 40-byte header with compression 3; in the second case the block grows to 52 bytes, and
        // the max in the resize below keeps all of it.
        if (s.headerSize > 40 || s.compression == 3) {
            for (std::size_t i = 0; i < 3; ++i) {
                Put(header, masks[i], 4);
            }
        }
        // Headers of 56 bytes or more also carry an alpha mask, which is 0 when the spec gives
        // only three masks.
        if (s.headerSize >= 56) {
            Put(header, masks.size() > 3 ? masks[3] : 0, 4);
        }
        // Pads larger headers with zeros up to headerSize, for example 124 bytes for the v5 cases.
        header.resize(std::max<std::size_t>(header.size(), s.headerSize), 0);
    }
    Bytes palette;
    if (s.bits <= 8) {
        // A paletteCount of 0 means 1 << bits entries, and entries past the eight pattern colours
        // are black. Core palettes use 3 bytes per entry, the others 4.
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
    // Rows are padded to a multiple of 4 bytes: 37 pixels at 24 bits use 111 bytes, and (888 + 31)
    // / 32 * 4 gives 112.
    const std::size_t stride = ((s.width * s.bits + 31) / 32) * 4;
    Bytes pixels;
    for (int row = 0; row < s.height; ++row) {
        // A bottom-up file stores the last picture row first, so file row 0 holds y = height - 1.
        const int y = s.topDown ? row : s.height - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            const int index = (x + 2 * y) % BmpColourCount(s);
            const QRgb c = kBmpColours[index];
            if (s.bits <= 8) {
                int bitPos = x * s.bits;
                // Indices are packed from the high bits down, as in PackRow.
                line[bitPos / 8] |= static_cast<std::uint8_t>(index << (8 - s.bits - bitPos % 8));
            } else if (s.bits == 24) {
                line[3 * x] = qBlue(c);
                line[3 * x + 1] = qGreen(c);
                line[3 * x + 2] = qRed(c);
            } else {
                std::uint32_t v = MaskValue(masks[0], qRed(c)) | MaskValue(masks[1], qGreen(c)) |
                                  MaskValue(masks[2], qBlue(c));
                if (s.bits == 32) {
                    // The top byte of every 32-bit pixel gets alphaByte.
                    v |= static_cast<std::uint32_t>(s.alphaByte) << 24;
                }
                // Pixels are written little-endian, 2 or 4 bytes each.
                for (int i = 0; i < s.bits / 8; ++i) {
                    line[s.bits / 8 * x + i] = static_cast<std::uint8_t>(v >> (8 * i));
                }
            }
        }
        pixels.insert(pixels.end(), line.begin(), line.end());
    }
    Bytes file;
    // Pixel data starts after the 14-byte file header, the header and the palette; for
    // v5_24bit_top_down that is 14 + 124 + 0 = 138.
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size() + palette.size());
    file.push_back('B');
    file.push_back('M');
    Put(file, static_cast<std::uint32_t>(offset + pixels.size()), 4);
    Put(file, 0, 4);
    Put(file, offset, 4);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Designated initializers must name BmpSpec fields in declaration order, and fields that are not
// named keep their defaults.
std::vector<BmpSpec> BmpCases() {
    std::vector<BmpSpec> c;
    c.push_back({.name = "info_1bit", .bits = 1});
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

// Derives the palette colour of an RLE index by fixed arithmetic, so a test can compute the colour
// of any index.
QRgb RleColour(int index) {
    return qRgb((index * 37 + 11) % 256, (index * 101 + 60) % 256, (255 - index * 7 + 256) % 256);
}

// Wraps encoded runs in a 40-byte info header and a full palette of 1 << bits entries, and puts
// the run length into the image size field. 8-bit data starts at 14 + 40 + 1024 = 1078, and 4-bit
// data at 14 + 40 + 64 = 118.
Bytes BuildRleBmp(int bits, int width, int height, const Bytes& runs, bool topDown) {
    Bytes header;
    Put(header, 40, 4);
    Put(header, static_cast<std::uint32_t>(width), 4);
    Put(header, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    Put(header, 1, 2);
    Put(header, static_cast<std::uint32_t>(bits), 2);
    Put(header, bits == 8 ? 1 : 2, 4);  // BI_RLE8, BI_RLE4
    Put(header, static_cast<std::uint32_t>(runs.size()), 4);
    Put(header, 2835, 4);
    Put(header, 2835, 4);
    Put(header, 0, 4);
    Put(header, 0, 4);
    Bytes file = {'B', 'M'};
    const int colours = 1 << bits;
    const auto offset = static_cast<std::uint32_t>(14 + header.size() + 4 * colours);
    Put(file, static_cast<std::uint32_t>(offset + runs.size()), 4);
    Put(file, 0, 4);
    Put(file, offset, 4);
    file.insert(file.end(), header.begin(), header.end());
    for (int i = 0; i < colours; ++i) {
        const QRgb c = RleColour(i);
        file.insert(file.end(), {static_cast<std::uint8_t>(qBlue(c)), static_cast<std::uint8_t>(qGreen(c)),
                                 static_cast<std::uint8_t>(qRed(c)), 0});
    }
    file.insert(file.end(), runs.begin(), runs.end());
    return file;
}

// Takes rows of palette indices, top row first, and emits RLE8 or RLE4 data; every row ends with
// 0, 0 except the last one written, which ends with 0, 1.
Bytes EncodeRle(int bits, const std::vector<std::vector<std::uint8_t>>& rows) {
    Bytes out;
    const bool four = bits == 4;
    // Stored bottom row first.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        const std::vector<std::uint8_t>& r = *row;
        std::size_t x = 0;
        while (x < r.size()) {
            std::size_t run = 1;
            // Runs are capped at 255, because the count is one byte.
            while (x + run < r.size() && r[x + run] == r[x] && run < 255) {
                ++run;
            }
            // A literal group needs three pixels; shorter leftovers go as runs.
            if (run >= 3 || r.size() - x < 3) {
                out.push_back(static_cast<std::uint8_t>(run));
                // At 4 bits the index goes into both nibbles, so the run repeats that one index.
                out.push_back(four ? static_cast<std::uint8_t>(r[x] << 4 | r[x]) : r[x]);
                x += run;
                continue;
            }
            // A literal group up to the next run of three (at least three pixels long).
            std::size_t end = x + 3;
            // The literal group stops where three equal pixels start, at the row end, or at 255
            // pixels. For the 8-bit row 1, 2, 3, 4, 4, 4 this gives 0, 3, 1, 2, 3 and one pad
            // byte, then the run 3, 4.
            while (end < r.size() && end - x < 255 &&
                   !(end + 2 < r.size() && r[end] == r[end + 1] && r[end] == r[end + 2])) {
                ++end;
            }
            const std::size_t count = end - x;
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(count));
            std::size_t bytes = 0;
            // At 4 bits two pixels share a byte, high nibble first; an odd count leaves the last
            // low nibble 0.
            for (std::size_t i = 0; i < count; i += four ? 2 : 1, ++bytes) {
                if (four) {
                    const std::uint8_t low = i + 1 < count ? r[x + i + 1] : 0;
                    out.push_back(static_cast<std::uint8_t>(r[x + i] << 4 | low));
                } else {
                    out.push_back(r[x + i]);
                }
            }
            // Literal data is padded to an even number of bytes.
            if (bytes % 2) {
                out.push_back(0);
            }
            x = end;
        }
        out.push_back(0);
        // The end-of-bitmap code follows the last row written, which is the top row of the
        // picture.
        out.push_back(row + 1 == rows.rend() ? 1 : 0);
    }
    return out;
}

namespace {

// Writes an 8-bit RGB JPEG, fetching rows from rowOf in order 0 to height - 1. Each returned
// pointer must point to width * 3 bytes and is used only in the jpeg_write_scanlines call right
// after it.
bool WriteJpegByRowsPhase(FILE* file, int width, int height, bool progressive, int quality,
                          const std::function<const std::uint8_t*(int y)>* rowOf) {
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
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>((*rowOf)(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

// Follows the same open, write, close and assert order as WritePng.
void WriteJpegByRows(const std::string& path, int width, int height, bool progressive, int quality,
                     const std::function<const std::uint8_t*(int y)>& rowOf) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const bool ok = WriteJpegByRowsPhase(f, width, height, progressive, quality, &rowOf);
    std::fclose(f);
    ASSERT_TRUE(ok);
}

namespace {

// Works like WritePngPhase, but checks both create calls for null and writes 8-bit grey rows one
// at a time from rowOf at compression level 1.
bool WritePngByRowsPhase(FILE* f, int width, int height,
                         const std::function<const std::uint8_t*(int)>* rowOf) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, (*rowOf)(y));
    // With a null info pointer, no chunks are added after the image data.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WriteGreyPngByRows(const std::string& path, int width, int height,
                        const std::function<const std::uint8_t*(int y)>& rowOf) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const bool ok = WritePngByRowsPhase(f, width, height, &rowOf);
    std::fclose(f);
    ASSERT_TRUE(ok);
}

// Takes the JPEG by value and changes the size in the first start-of-frame marker of the copy,
// looking for the baseline marker first and for the progressive one only when that is absent. Two
// length bytes and one precision byte follow the marker, so height sits at +5 and width at +7,
// each 16 bits big-endian; the image data is left unchanged.
std::string WithClaimedJpegSize(std::string jpeg, int width, int height) {
    std::size_t sof = jpeg.find("\xFF\xC0");
    if (sof == std::string::npos)
        sof = jpeg.find("\xFF\xC2");
    // Without a marker the test fails, and the copy is returned unchanged.
    EXPECT_NE(sof, std::string::npos);
    if (sof == std::string::npos)
        return jpeg;
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// Writes width and height big-endian after the four IHDR type bytes, then recomputes the CRC over
// the type and the 13 data bytes, so the header still passes a CRC check and only the sizes
// differ.
std::string WithClaimedPngSize(std::string png, std::uint32_t width, std::uint32_t height) {
    const std::size_t ihdr = png.find("IHDR");
    EXPECT_NE(ihdr, std::string::npos);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(ihdr + 4, width);
    put(ihdr + 8, height);
    put(ihdr + 17,
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + ihdr), 17)));
    return png;
}

}  // namespace zim::test
