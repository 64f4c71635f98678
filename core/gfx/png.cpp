/*
 * Decodes PNG files through libpng into Qt images, and encodes Qt images back into PNG. For
 * decoding, PngReader checks the signature and creates libpng, and PngHeaderPhase reads the header
 * and sets up the transformations. DecodePng then sizes the image to the request's sample grid,
 * and PngRowsPhase reads rows, handing the needed ones to ConvertPngRow, which blends alpha over
 * the gamma-corrected background. Every libpng call that may fail runs inside a phase function
 * with its own setjmp; PngError stores the message and jumps back, the phase returns false, and
 * the caller throws outside libpng's frames. Encoding follows the same pattern, collecting
 * libpng's output in a growing memory buffer that ReplaceFile receives in one piece.
 */
#include "core/gfx/pictures.h"

#include "core/gfx/picture_codecs.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>

namespace zim {

using namespace picture_detail;

namespace {

// libpng reads IDAT data in blocks of its zlib buffer (8192 bytes); a larger single request
// means a chunk we did not ask for and is refused.
constexpr png_size_t kMaxPngReadRequest = 8193;
// The exponents given to png_set_gamma: the display's, and the file gamma used when a file names
// none or a non-positive one; their product 0.45455 * 2.2 = 1.00001 makes GammaCorrected leave
// samples unchanged.
constexpr double kScreenGamma = 2.2;
constexpr double kDefaultFileGamma = 0.45455;

// Size of each job's message buffer; snprintf in PngError cuts longer libpng messages to fit and
// keeps the terminating zero.
constexpr std::size_t kPngMessageSize = 256;

// One read's state, shared by the phases and the C callbacks: libpng reaches the job through its
// io pointer (PngRead) and the message through its error pointer (PngError). It is not copyable
// because libpng holds these addresses.
struct PngReadJob {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool toRgb = true;
    char message[kPngMessageSize] = {};

    // Filled by the header phase.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int sourceColorType = 0;
    int colorType = 0;  // after the transformations
    int channels = 0;   // after the transformations
    png_size_t rowBytes = 0;
    bool interlaced = false;
    int passes = 1;
    std::uint64_t fileRowBytes = 0;  // before the transformations
    double fileGamma = kDefaultFileGamma;
    // Background colour in 8-bit samples of the file, not yet gamma corrected.
    int backgroundRed = 255;
    int backgroundGreen = 255;
    int backgroundBlue = 255;

    PngReadJob() = default;
    PngReadJob(const PngReadJob&) = delete;
    PngReadJob& operator=(const PngReadJob&) = delete;
    // Frees libpng's structures in every case, also after a failed phase; info is passed only when
    // png_create_info_struct succeeded.
    ~PngReadJob() {
        if (png) {
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        }
    }
};

extern "C" {

// Stores the message and jumps back to the setjmp of the running phase, which then returns false;
// it never returns into libpng and never throws through its C frames.
static void PngError(png_structp png, png_const_charp message) {
    // The error pointer is the job's message buffer of kPngMessageSize bytes.
    std::snprintf(static_cast<char*>(png_get_error_ptr(png)), kPngMessageSize, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so a picture that libpng can still read is shown.
static void PngWarning(png_structp, png_const_charp) {}

// Reads libpng's input straight from the job's file; a short read, end of file included, becomes a
// libpng error and so a failure of the running phase.
static void PngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngReadJob*>(png_get_io_ptr(png));
    if (length > kMaxPngReadRequest) {
        png_error(png, "Leseanforderung zu groß");
    }
    if (std::fread(data, 1, length, job->file) != length) {
        png_error(png, "Die Datei ist unvollständig");
    }
}

}  // extern "C"

// Scales a sample of the given bit depth to 8 bits.
int To8Bit(int value, int bitDepth) {
    // 16 bits round to nearest: 65535 gives 255, and 32768 gives (8355840 + 32767) / 65535 = 128.
    if (bitDepth == 16) {
        return (value * 255 + 32767) / 65535;
    }
    // Lower depths scale by their own maximum: at 2 bits the maximum is 3, and the value 2 gives
    // (510 + 1) / 3 = 170.
    int max = (1 << bitDepth) - 1;
    return (value * 255 + max / 2) / max;
}

// Reads the header up to the image data. With transform false it stops once the size, colour type
// and interlacing are known, which is all PngPictureSize needs. Otherwise it also takes the
// background colour and sets libpng up so every row arrives as 8-bit samples, with gamma applied
// and palette and grey expanded to RGB when toRgb is set.
bool PngHeaderPhase(PngReadJob* job, bool transform) {
    // The setjmp must sit in the frame that is live while libpng runs; a longjmp from PngError
    // lands here.
    if (setjmp(png_jmpbuf(job->png))) {
        return false;
    }
    png_structp png = job->png;
    png_infop info = job->info;
    png_set_read_fn(png, job, PngRead);
    // PngReader has already consumed the four signature bytes, so libpng is told that the stream
    // starts after them.
    png_set_sig_bytes(png, 4);
    // Text, profiles and other metadata are not needed and may come in chunks larger than a
    // read request may be; libpng skips what it does not keep in small blocks.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // These three chunks keep libpng's default handling; the count 3 matches the three names
    // separated by zero bytes.
    static const png_byte kNeeded[] = "gAMA\0sRGB\0bKGD";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kNeeded, 3);
    png_read_info(png, info);

    int bitDepth = 0;
    int colorType = 0;
    int interlace = PNG_INTERLACE_NONE;
    png_get_IHDR(png, info, &job->width, &job->height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    job->sourceColorType = colorType;
    job->interlaced = interlace != PNG_INTERLACE_NONE;
    // The file's own row size before the transformations, rounded up to whole bytes: 100 pixels of
    // 3 channels at 16 bits take (4800 + 7) / 8 = 600 bytes. DecodePng uses it to bound the data
    // the file must hold.
    job->fileRowBytes = (std::uint64_t{job->width} * png_get_channels(png, info) * bitDepth + 7) / 8;
    if (!transform) {
        return true;
    }

    png_color_16p background = nullptr;
    // bKGD is read before the transformations, so it is in the file's form: a palette index, or
    // samples at the file's bit depth that To8Bit scales to 8 bits.
    if (png_get_bKGD(png, info, &background) && background) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            // An index beyond the palette leaves the white default.
            if (png_get_PLTE(png, info, &palette, &count) && background->index < count) {
                job->backgroundRed = palette[background->index].red;
                job->backgroundGreen = palette[background->index].green;
                job->backgroundBlue = palette[background->index].blue;
            }
        } else if (colorType & PNG_COLOR_MASK_COLOR) {
            job->backgroundRed = To8Bit(background->red, bitDepth);
            job->backgroundGreen = To8Bit(background->green, bitDepth);
            job->backgroundBlue = To8Bit(background->blue, bitDepth);
        } else {
            int grey = To8Bit(background->gray, bitDepth);
            job->backgroundRed = job->backgroundGreen = job->backgroundBlue = grey;
        }
    }

    // With toRgb false, a palette picture stays indexed, so DecodePng makes an Indexed8 image with
    // a colour table.
    if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth <= 8 && job->toRgb) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    // A tRNS chunk becomes an alpha sample, so that transparency reaches ConvertPngRow as a last
    // channel to blend.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) && job->toRgb) {
        png_set_gray_to_rgb(png);
    }
    // The file's gamma, or the default when gAMA is absent or not positive; it is kept so that
    // GammaCorrected can treat the background with the same exponent.
    double fileGamma = 0;
    if (!png_get_gAMA(png, info, &fileGamma) || fileGamma <= 0) {
        fileGamma = kDefaultFileGamma;
    }
    job->fileGamma = fileGamma;
    png_set_gamma(png, kScreenGamma, fileGamma);
    // Samples below 8 bits are unpacked to one byte each.
    png_set_packing(png);
    // 16-bit samples are reduced to 8 bits: scaled where libpng supports it, otherwise by dropping
    // the low byte.
    if (bitDepth == 16) {
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
        png_set_scale_16(png);
#else
        png_set_strip_16(png);
#endif
    }
    // Adam7 interlacing gives 7 passes and no interlacing gives 1; PngRowsPhase reads rows once
    // per pass.
    job->passes = png_set_interlace_handling(png);
    // Applies the transformations to info, so the colour type, channel count and row size read
    // next are those of the rows png_read_row delivers.
    png_read_update_info(png, info);

    job->colorType = png_get_color_type(png, info);
    job->channels = png_get_channels(png, info);
    job->rowBytes = png_get_rowbytes(png, info);
    return true;
}

// Sets up libpng for the file after checking its signature; the guard frees it.
struct PngReader {
    PngReadJob job;
    FilePtr file;

    // Checks the signature before libpng exists, so a file of another kind fails with "Is not a
    // valid PNG !" rather than with a libpng message; the error pointer handed to libpng is
    // job.message.
    PngReader(const std::string& path, bool toRgb) : file(OpenForReading(path)) {
        job.file = file.get();
        job.toRgb = toRgb;
        png_byte signature[4] = {};
        if (std::fread(signature, 1, 4, job.file) != 4 || png_sig_cmp(signature, 0, 4) != 0) {
            throw std::runtime_error("Is not a valid PNG !");
        }
        job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.message, PngError, PngWarning);
        if (job.png) {
            job.info = png_create_info_struct(job.png);
        }
        if (!job.png || !job.info) {
            throw std::runtime_error("libpng kann nicht gestartet werden.");
        }
    }

    // Called only after a phase has returned false, outside any libpng frame; it throws the text
    // that PngError stored.
    [[noreturn]] void Fail() const {
        throw std::runtime_error(std::string("Fehler im PNG-Bild: ") + job.message);
    }
};

// Applies the same gamma correction that libpng applies to the samples, so the background
// matches the pixels it replaces.
int GammaCorrected(int sample, double fileGamma) {
    // Example: a file gamma of 1.0 gives the exponent 2.2, and a sample of 128 becomes lround(255
    // * (128 / 255)^(1 / 2.2)) = 186.
    double exponent = fileGamma * kScreenGamma;
    if (std::abs(exponent - 1.0) < 0.05) {  // libpng's own threshold
        return sample;
    }
    return static_cast<int>(std::lround(255.0 * std::pow(sample / 255.0, 1.0 / exponent)));
}

// Blends an 8-bit sample over the background by an 8-bit alpha: alpha 255 keeps the colour, alpha
// 0 gives the background, and 200 over 255 at alpha 128 gives (25600 + 32385 + 127) / 255 = 227.
int Blend(int colour, int background, int alpha) {
    return (colour * alpha + background * (255 - alpha) + 127) / 255;
}

// Where the decoded rows go: the image of the grid, and the colours to blend alpha over.
struct PngTarget {
    SampleGrid grid;
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int bgRed = 255;
    int bgGreen = 255;
    int bgBlue = 255;
};

// Converts the grid's pixels of one decoded row into the image's row `outRow`.
void ConvertPngRow(const PngReadJob& job, const PngTarget& t, const png_byte* row, int outRow) {
    const SampleGrid& g = t.grid;
    uchar* line = t.bits + outRow * t.bytesPerLine;
    const int channels = job.channels;
    // Three or more channels after the transformations are RGB or RGBA; they become RGB32 pixels
    // with any alpha blended away.
    if (channels >= 3) {
        auto* out = reinterpret_cast<QRgb*>(line);
        for (int x = 0; x < g.width; ++x) {
            // Output pixel x reads picture column left + x * stepX; the size_t arithmetic keeps
            // the byte offset from overflowing int on wide rows.
            const png_byte* in =
                row + (static_cast<std::size_t>(g.left) + std::size_t{1} * x * g.stepX) * channels;
            if (channels == 4) {
                out[x] = qRgb(Blend(in[0], t.bgRed, in[3]), Blend(in[1], t.bgGreen, in[3]),
                              Blend(in[2], t.bgBlue, in[3]));
            } else {
                out[x] = qRgb(in[0], in[1], in[2]);
            }
        }
        return;
    }
    // One or two channels give one byte per pixel: a palette index, or a grey sample that is
    // blended over the background's red sample when an alpha channel follows it.
    for (int x = 0; x < g.width; ++x) {
        const png_byte* in =
            row + (static_cast<std::size_t>(g.left) + std::size_t{1} * x * g.stepX) * channels;
        line[x] = channels == 2 ? static_cast<uchar>(Blend(in[0], t.bgRed, in[1])) : in[0];
    }
}

// y >= top is tested first, so the unsigned subtraction cannot wrap. Example: top 10, stepY 4 and
// height 3 take rows 10, 14 and 18.
bool InGrid(const SampleGrid& g, png_uint_32 y) {
    return y >= static_cast<png_uint_32>(g.top) && (y - g.top) % g.stepY == 0 &&
           (y - g.top) / g.stepY < static_cast<png_uint_32>(g.height);
}

// Reads the rows up to the last one the grid needs, one at a time: rows outside it are read
// into `scratch` and dropped. An interlaced picture keeps the grid's rows at full width in
// `kept` until its last pass has been combined into them.
bool PngRowsPhase(PngReadJob* job, const PngTarget* target, png_bytep scratch, png_bytep kept) {
    if (setjmp(png_jmpbuf(job->png))) {
        return false;
    }
    const SampleGrid& g = target->grid;
    const auto end = static_cast<png_uint_32>(g.endRow());
    // Without interlacing, each row is final once read, so it is converted at once; reading stops
    // at the grid's end row and leaves the rest of the file unread.
    if (job->passes <= 1) {
        for (png_uint_32 y = 0; y < end; ++y) {
            png_read_row(job->png, scratch, nullptr);
            if (InGrid(g, y)) {
                ConvertPngRow(*job, *target, scratch, static_cast<int>((y - g.top) / g.stepY));
            }
        }
        return true;
    }
    // Every pass but the last reads all rows, so each following pass starts where libpng expects
    // it; the last pass can stop at the grid's end row because nothing is read after it.
    for (int pass = 0; pass < job->passes; ++pass) {
        const png_uint_32 rows = pass + 1 < job->passes ? job->height : end;
        for (png_uint_32 y = 0; y < rows; ++y) {
            // Grid rows are read into their own slot in kept, where libpng combines each pass with
            // what earlier passes left; other rows go to scratch and are overwritten.
            png_bytep row = InGrid(g, y) ? kept + (y - g.top) / g.stepY * job->rowBytes : scratch;
            png_read_row(job->png, row, nullptr);
        }
    }
    // Only after the last pass are the kept rows complete, so conversion waits until here.
    for (int r = 0; r < g.height; ++r) {
        ConvertPngRow(*job, *target, kept + r * job->rowBytes, r);
    }
    return true;
}

// Deflate makes at most 1032 bytes of 1 (a run of 258 in under two bits), and every row
// carries its filter byte.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

}  // namespace

// Decodes only the grid of rows and columns that the request needs. An empty grid returns a part
// that carries just pictureSize. The grid's size and the file's length are checked before any
// pixel memory is allocated.
PicturePart picture_detail::DecodePng(const std::string& file, const PictureRequest& request, bool toRgb) {
    PngReader reader(file, toRgb);
    PngReadJob& job = reader.job;
    if (!PngHeaderPhase(&job, true)) {
        reader.Fail();
    }
    PicturePart part;
    part.pictureSize = QSize(static_cast<int>(job.width), static_cast<int>(job.height));
    PngTarget target;
    target.grid = GridOf(request, static_cast<int>(job.width), static_cast<int>(job.height));
    if (target.grid.empty()) {
        return part;
    }
    CheckPictureSize(target.grid.width, target.grid.height);
    // The fewest bytes the header's rows, each with its filter byte, can deflate to: 1000 x 1000
    // RGB at 8 bits gives 1000 * 3001 / 1032 = 2907 bytes.
    RequireData(FileSize(job.file), (std::uint64_t{job.height} * (job.fileRowBytes + 1)) / kDeflateMaxRatio,
                job.width, job.height);
    // The background gets the gamma correction that libpng applies to the pixels, so the blended
    // pixels match.
    target.bgRed = GammaCorrected(job.backgroundRed, job.fileGamma);
    target.bgGreen = GammaCorrected(job.backgroundGreen, job.fileGamma);
    target.bgBlue = GammaCorrected(job.backgroundBlue, job.fileGamma);

    QImage result;
    // RGB32 for RGB and RGBA rows, Indexed8 for a palette kept with toRgb false, and Grayscale8
    // for grey ones.
    if (job.channels >= 3) {
        result = NewImage(target.grid.width, target.grid.height, QImage::Format_RGB32);
    } else if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        result = NewImage(target.grid.width, target.grid.height, QImage::Format_Indexed8);
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(job.png, job.info, &palette, &count);
        // 256 entries, black past the palette's count, so every byte value has a colour.
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (int i = 0; i < count && i < 256; ++i) {
            table[i] = qRgb(palette[i].red, palette[i].green, palette[i].blue);
        }
        result.setColorTable(table);
    } else {
        result = NewImage(target.grid.width, target.grid.height, QImage::Format_Grayscale8);
    }
    target.bits = result.bits();
    target.bytesPerLine = result.bytesPerLine();
    // scratch holds one transformed row; kept exists only for interlaced pictures and holds one
    // transformed row per grid row.
    std::vector<png_byte> scratch(job.rowBytes);
    std::vector<png_byte> kept(job.passes > 1 ? job.rowBytes * static_cast<std::size_t>(target.grid.height)
                                              : 0);
    if (!PngRowsPhase(&job, &target, scratch.data(), kept.data())) {
        reader.Fail();
    }
    part.origin = QPoint(target.grid.left, target.grid.top);
    part.image = std::move(result);
    return part;
}

// The image is emptied first, so a throwing decode leaves the caller with a null image.
bool LoadPng(QImage& image, const std::string& file, bool toRgb) {
    image = QImage();
    image = picture_detail::DecodePng(file, {}, toRgb).image;
    return true;
}

// Reads only the header, without transformations; a side beyond int's range is clamped to its
// maximum instead of turning negative.
QSize picture_detail::PngPictureSize(const std::string& file) {
    PngReader reader(file, true);
    if (!PngHeaderPhase(&reader.job, false)) {
        reader.Fail();
    }
    const int width =
        static_cast<int>(std::min<png_uint_32>(reader.job.width, std::numeric_limits<int>::max()));
    const int height =
        static_cast<int>(std::min<png_uint_32>(reader.job.height, std::numeric_limits<int>::max()));
    return QSize(width, height);
}

// -------------------------------------------------------------------------------------------
// Output

namespace {

// One encode's libpng structures and the growing output buffer, all freed by the destructor, also
// after a failure.
struct PngWriteJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char* buffer = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    char message[kPngMessageSize] = {};

    PngWriteJob() = default;
    PngWriteJob(const PngWriteJob&) = delete;
    PngWriteJob& operator=(const PngWriteJob&) = delete;
    ~PngWriteJob() {
        if (png) {
            png_destroy_write_struct(&png, info ? &info : nullptr);
        }
        std::free(buffer);
    }
};

extern "C" {

// Grows the buffer to twice its capacity or to the needed size plus 64 KiB, whichever is larger:
// the first write of 8 bytes reserves 65544. A failed realloc keeps the old buffer, which the
// destructor still frees, and becomes a libpng error.
static void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    if (job->size + length > job->capacity) {
        std::size_t capacity = std::max<std::size_t>(job->capacity * 2, job->size + length + 65536);
        auto* grown = static_cast<unsigned char*>(std::realloc(job->buffer, capacity));
        if (!grown) {
            png_error(png, "Zu wenig Speicher");
        }
        job->buffer = grown;
        job->capacity = capacity;
    }
    std::memcpy(job->buffer + job->size, data, length);
    job->size += length;
}

// The output is in memory, so there is nothing to flush.
static void PngFlush(png_structp) {}

}  // extern "C"

// Writes the header, every row and the end inside its own setjmp, like the read phases; the rows
// must hold 3 bytes per pixel, in R, G, B order.
bool PngEncodePhase(PngWriteJob* job, const uchar* bits, qsizetype bytesPerLine, int width, int height) {
    if (setjmp(png_jmpbuf(job->png))) {
        return false;
    }
    png_set_write_fn(job->png, job, PngWriteData, PngFlush);
    png_set_IHDR(job->png, job->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job->png, job->info);
    for (int y = 0; y < height; ++y) {
        png_write_row(job->png, const_cast<png_bytep>(bits + y * bytesPerLine));
    }
    png_write_end(job->png, nullptr);
    return true;
}

}  // namespace

// Converts to RGB888 to match PNG_COLOR_TYPE_RGB and encodes fully in memory; only a finished
// encode reaches ReplaceFile, so a failure leaves the target file untouched.
void WritePng(const QImage& image, const std::string& file) {
    RequireImage(image, file);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    PngWriteJob job;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job.message, PngError, PngWarning);
    if (job.png) {
        job.info = png_create_info_struct(job.png);
    }
    if (!job.png || !job.info) {
        throw std::runtime_error(CannotWrite(file));
    }
    if (!PngEncodePhase(&job, rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height())) {
        throw std::runtime_error(CannotWrite(file) + " " + job.message);
    }
    ReplaceFile(file, job.buffer, job.size);
}

}  // namespace zim
