/*
 * Decodes BMP, PNG and JPEG files into QImage and encodes QImage as BMP, JPEG and PNG files. For
 * reading, a reader struct opens the file and owns the library state; phase functions then make
 * the library calls behind setjmp, and their false result becomes a thrown runtime_error carrying
 * the library's message. Each decoder checks the pixel count with CheckPictureSize before it
 * allocates pixel memory. For writing, the whole file is built in memory first (a vector for BMP,
 * a malloc'd buffer grown by callbacks for JPEG and PNG) and only then put in place by
 * ReplaceFile, so a failed encode leaves the target untouched.
 */
#include "core/gfx/pictures.h"

#include "core/gfx/image_memory.h"
#include "platform/atomic_file.h"
#include "platform/messages.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

namespace zim {

namespace {

// Both C libraries report errors with longjmp. Every function below that calls into them is
// a "phase": it sets its own jump point, holds only trivially destructible locals and turns
// a jump into a false result. The C++ caller then throws, so no exception and no longjmp
// ever crosses a frame with a destructor.

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens in binary mode; the FilePtr closes the file on every path, including a throw from the
// caller.
FilePtr OpenForReading(const std::string& file) {
    FilePtr f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        throw std::runtime_error("Die Datei " + file + " kann nicht geöffnet werden.");
    }
    return f;
}

std::string UpperExtension(const std::string& file) {
    std::string ext = std::filesystem::path(file).extension().string();
    return QString::fromStdString(ext).toUpper().toStdString();
}

// A header may claim any size; 2^28 pixels (16384 x 16384, 1 GiB as RGB32) is far beyond any
// wallpaper and keeps a hostile or damaged file from exhausting the memory before decoding.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// The callers pass 32-bit sides, whose product fits in 64 bits; e.g. 20000 x 20000 = 400,000,000
// exceeds 268,435,456 and throws.
void CheckPictureSize(std::uint64_t width, std::uint64_t height) {
    if (width * height > kMaxPixels) {
        throw std::runtime_error("Das Bild ist mit " + std::to_string(width) + " × " +
                                 std::to_string(height) + " Punkten zu groß.");
    }
}

QImage NewImage(int width, int height, QImage::Format format) {
    CheckPictureSize(width, height);
    QImage image = NewLargeImage(width, height, format);
    if (image.isNull()) {
        throw std::runtime_error("Das Bild ist mit " + std::to_string(width) + " × " +
                                 std::to_string(height) + " Punkten zu groß.");
    }
    return image;
}

// ---------------------------------------------------------------------------------------
// PNG

// libpng reads IDAT data in blocks of its zlib buffer (8192 bytes); a larger single request
// means a chunk we did not ask for and is refused.
constexpr png_size_t kMaxPngReadRequest = 8193;
// kDefaultFileGamma is used when the file has no usable gAMA chunk; 0.45455 × 2.2 is about 1.0, so
// such a file passes with no correction (see GammaCorrected).
constexpr double kScreenGamma = 2.2;
constexpr double kDefaultFileGamma = 0.45455;

constexpr std::size_t kPngMessageSize = 256;

// Holds all the state a PNG read phase touches, so the phases keep no local that needs a
// destructor; it is also the io pointer, through which PngRead finds the FILE. Its destructor
// frees the libpng structs once the phases are over.
struct PngReadJob {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool toRgb = true;
    // Filled by PngError just before the jump; Fail puts it into the exception text.
    char message[kPngMessageSize] = {};

    // Filled by the header phase.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int sourceColorType = 0;
    int colorType = 0;  // after the transformations
    int channels = 0;   // after the transformations
    png_size_t rowBytes = 0;
    double fileGamma = kDefaultFileGamma;
    // Background colour in 8-bit samples of the file, not yet gamma corrected.
    int backgroundRed = 255;
    int backgroundGreen = 255;
    int backgroundBlue = 255;

    PngReadJob() = default;
    PngReadJob(const PngReadJob&) = delete;
    PngReadJob& operator=(const PngReadJob&) = delete;
    // The read struct is destroyed only if it was created, and info is passed only when it exists
    // as well.
    ~PngReadJob() {
        if (png) {
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        }
    }
};

extern "C" {

// Never returns to libpng: png_longjmp jumps back to the setjmp of the running phase, which then
// returns false.
static void PngError(png_structp png, png_const_charp message) {
    // The error pointer is the job's message buffer of kPngMessageSize bytes.
    std::snprintf(static_cast<char*>(png_get_error_ptr(png)), kPngMessageSize, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors end a read.
static void PngWarning(png_structp, png_const_charp) {}

// A request above kMaxPngReadRequest is refused, and a short read is an error, so a truncated file
// fails instead of giving a partly filled image.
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
    if (bitDepth == 16) {
        return (value * 255 + 32767) / 65535;
    }
    int max = (1 << bitDepth) - 1;
    return (value * 255 + max / 2) / max;
}

// With transform false, only the IHDR fields are filled, which is all PictureBounds needs; with
// true, the transformations are registered and png_read_update_info yields the row layout after
// them.
bool PngHeaderPhase(PngReadJob* job, bool transform) {
    if (setjmp(png_jmpbuf(job->png))) {
        return false;
    }
    png_structp png = job->png;
    png_infop info = job->info;
    png_set_read_fn(png, job, PngRead);
    // PngReader has already read and checked four signature bytes, so libpng must start after
    // them.
    png_set_sig_bytes(png, 4);
    // Text, profiles and other metadata are not needed and may come in chunks larger than a
    // read request may be; libpng skips what it does not keep in small blocks.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kNeeded[] = "gAMA\0sRGB\0bKGD";
    // The count 3 is the number of four-letter names in kNeeded, each ended by a NUL; these three
    // chunks are handled as usual again after the call above.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kNeeded, 3);
    png_read_info(png, info);

    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &job->width, &job->height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    job->sourceColorType = colorType;
    if (!transform) {
        return true;
    }

    // The bKGD colour is turned into 8-bit RGB in the file's own terms; a palette index is looked
    // up only when it lies inside the palette, otherwise white stays.
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background) && background) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &palette, &count) && background->index < count) {
                job->backgroundRed = palette[background->index].red;
                job->backgroundGreen = palette[background->index].green;
                job->backgroundBlue = palette[background->index].blue;
            }
        } else if (colorType & PNG_COLOR_MASK_COLOR) {
            // bitDepth is still the file's depth here, so 16-bit background samples are scaled
            // down like the others.
            job->backgroundRed = To8Bit(background->red, bitDepth);
            job->backgroundGreen = To8Bit(background->green, bitDepth);
            job->backgroundBlue = To8Bit(background->blue, bitDepth);
        } else {
            int grey = To8Bit(background->gray, bitDepth);
            job->backgroundRed = job->backgroundGreen = job->backgroundBlue = grey;
        }
    }

    // With toRgb false, palette and grey images are not widened to RGB; LoadPng then keeps them as
    // Indexed8 or Grayscale8.
    if (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth <= 8 && job->toRgb) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    // Transparency from tRNS becomes an alpha channel, which LoadPng later blends with the
    // background colour.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if ((colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) && job->toRgb) {
        png_set_gray_to_rgb(png);
    }
    double fileGamma = 0;
    // A missing or non-positive gAMA value falls back to the default, and the value used is stored
    // so that GammaCorrected applies the same correction to the background.
    if (!png_get_gAMA(png, info, &fileGamma) || fileGamma <= 0) {
        fileGamma = kDefaultFileGamma;
    }
    job->fileGamma = fileGamma;
    png_set_gamma(png, kScreenGamma, fileGamma);
    // Packing gives one byte per sample below 8 bits, and 16-bit samples are reduced to 8, so
    // every row after update_info holds 8-bit samples.
    png_set_packing(png);
    if (bitDepth == 16) {
#ifdef PNG_READ_SCALE_16_TO_8_SUPPORTED
        png_set_scale_16(png);
#else
        png_set_strip_16(png);
#endif
    }
    // Interlaced files are then de-interlaced as png_read_image reads all passes into the full row
    // array.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // After png_read_update_info these describe the transformed rows; LoadPng sizes its buffers
    // and picks its output format from them.
    job->colorType = png_get_color_type(png, info);
    job->channels = png_get_channels(png, info);
    job->rowBytes = png_get_rowbytes(png, info);
    return true;
}

// png_read_image fills every row pointer, so the caller must hold rows for the whole picture at
// once.
bool PngImagePhase(PngReadJob* job, png_bytepp rows) {
    if (setjmp(png_jmpbuf(job->png))) {
        return false;
    }
    png_read_image(job->png, rows);
    return true;
}

// Sets up libpng for the file after checking its signature; the guard frees it.
struct PngReader {
    PngReadJob job;
    FilePtr file;

    // The 4-byte signature is checked before libpng is created, so a file that is not a PNG fails
    // with its own message.
    PngReader(const std::string& path, bool toRgb) : file(OpenForReading(path)) {
        job.file = file.get();
        job.toRgb = toRgb;
        png_byte signature[4] = {};
        if (std::fread(signature, 1, 4, job.file) != 4 || png_sig_cmp(signature, 0, 4) != 0) {
            throw std::runtime_error("Is not a valid PNG !");
        }
        // job.message becomes the error pointer that PngError writes into.
        job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job.message, PngError, PngWarning);
        if (job.png) {
            job.info = png_create_info_struct(job.png);
        }
        if (!job.png || !job.info) {
            throw std::runtime_error("libpng kann nicht gestartet werden.");
        }
    }

    // Called after a phase has returned false; throws the text PngError stored.
    [[noreturn]] void Fail() const {
        throw std::runtime_error(std::string("Fehler im PNG-Bild: ") + job.message);
    }
};

// Applies the same gamma correction that libpng applies to the samples, so the background
// matches the pixels it replaces.
int GammaCorrected(int sample, double fileGamma) {
    double exponent = fileGamma * kScreenGamma;
    if (std::abs(exponent - 1.0) < 0.05) {  // libpng's own threshold
        return sample;
    }
    return static_cast<int>(std::lround(255.0 * std::pow(sample / 255.0, 1.0 / exponent)));
}

// Alpha 255 keeps the colour and 0 gives the background; e.g. colour 200, background 255, alpha
// 128: (25600 + 32385 + 127) / 255 = 227.
int Blend(int colour, int background, int alpha) {
    return (colour * alpha + background * (255 - alpha) + 127) / 255;
}

}  // namespace

// image is cleared first, so after a thrown failure the caller holds a null image. The pixel count
// is checked after the header and before the row buffer is allocated.
bool LoadPng(QImage& image, const std::string& file, bool toRgb) {
    image = QImage();
    PngReader reader(file, toRgb);
    PngReadJob& job = reader.job;
    if (!PngHeaderPhase(&job, true)) {
        reader.Fail();
    }
    CheckPictureSize(job.width, job.height);
    const int width = static_cast<int>(job.width);
    const int height = static_cast<int>(job.height);

    // A single buffer of rowBytes per row for the whole picture, addressed through row pointers as
    // png_read_image needs.
    std::vector<png_byte> pixels(job.rowBytes * job.height);
    std::vector<png_bytep> rows(job.height);
    for (png_uint_32 y = 0; y < job.height; ++y) {
        rows[y] = pixels.data() + y * job.rowBytes;
    }
    if (!PngImagePhase(&job, rows.data())) {
        reader.Fail();
    }

    // The background gets the gamma correction libpng gives the pixels, so blended pixels match
    // opaque ones.
    const int bgRed = GammaCorrected(job.backgroundRed, job.fileGamma);
    const int bgGreen = GammaCorrected(job.backgroundGreen, job.fileGamma);
    const int bgBlue = GammaCorrected(job.backgroundBlue, job.fileGamma);

    QImage result;
    // Three or four channels mean RGB or RGBA; alpha is flattened onto the background, so the
    // result carries no alpha.
    if (job.channels >= 3) {
        result = NewImage(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            const png_byte* in = rows[y];
            auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = 0; x < width; ++x, in += job.channels) {
                if (job.channels == 4) {
                    out[x] = qRgb(Blend(in[0], bgRed, in[3]), Blend(in[1], bgGreen, in[3]),
                                  Blend(in[2], bgBlue, in[3]));
                } else {
                    out[x] = qRgb(in[0], in[1], in[2]);
                }
            }
        }
    } else if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        result = NewImage(width, height, QImage::Format_Indexed8);
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(job.png, job.info, &palette, &count);
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (int i = 0; i < count && i < 256; ++i) {
            table[i] = qRgb(palette[i].red, palette[i].green, palette[i].blue);
        }
        result.setColorTable(table);
        for (int y = 0; y < height; ++y) {
            // One index byte per pixel after packing, so each row copies width bytes.
            std::memcpy(result.scanLine(y), rows[y], width);
        }
    } else {
        result = NewImage(width, height, QImage::Format_Grayscale8);
        for (int y = 0; y < height; ++y) {
            const png_byte* in = rows[y];
            uchar* out = result.scanLine(y);
            for (int x = 0; x < width; ++x, in += job.channels) {
                out[x] = job.channels == 2 ? Blend(in[0], bgRed, in[1]) : in[0];
            }
        }
    }
    image = std::move(result);
    return true;
}

// -------------------------------------------------------------------------------------------
// JPEG

namespace {

// libjpeg-turbo's pixel layouts that are QImage::Format_RGB32 in memory (0xffRRGGBB in native
// byte order): with alpha 0xFF when decoding, alpha ignored when encoding.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE kJpegRgb32 = JCS_EXT_BGRA;
constexpr J_COLOR_SPACE kJpegRgb32Input = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kJpegRgb32 = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kJpegRgb32Input = JCS_EXT_XRGB;
#endif

// pub comes first, so the error pointer libjpeg holds can be cast back to the whole struct with
// its jump buffer and message.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" {

// Formats the message into the buffer, then jumps to the running phase's setjmp; it never returns
// to libjpeg.
static void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about damaged data are tolerated, as libjpeg does; but a file that ends early
// would be completed with grey, and that is reported as the failure it is.
static void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
            JpegErrorExit(cinfo);
        }
        cinfo->err->num_warnings++;
    }
}

static void JpegOutputMessage(j_common_ptr) {}

}  // extern "C"

// Installs the three handlers over libjpeg's defaults and empties the message, so Fail never reads
// stale text.
void InitErrorManager(JpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegEmitMessage;
    err.pub.output_message = JpegOutputMessage;
    err.message[0] = '\0';
}

// The destructor destroys cinfo only when the header phase got as far as creating it.
struct JpegReadJob {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    bool created = false;

    JpegReadJob() = default;
    JpegReadJob(const JpegReadJob&) = delete;
    JpegReadJob& operator=(const JpegReadJob&) = delete;
    ~JpegReadJob() {
        if (created) {
            jpeg_destroy_decompress(&cinfo);
        }
    }
};

// err is set before jpeg_create_decompress, because creation may already report an error through
// it; the header gives jpeg_color_space and the size, from which LoadJpeg picks the output.
bool JpegHeaderPhase(JpegReadJob* job, FILE* file) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    job->cinfo.err = &job->err.pub;
    jpeg_create_decompress(&job->cinfo);
    job->created = true;
    jpeg_stdio_src(&job->cinfo, file);
    jpeg_read_header(&job->cinfo, TRUE);
    return true;
}

// Computes output_width, output_height and output_components; it must run after out_color_space
// has been set.
bool JpegStartPhase(JpegReadJob* job) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    jpeg_start_decompress(&job->cinfo);
    return true;
}

// Converts the decoded rows into the RGB32 pixels of the image.
bool JpegScanPhase(JpegReadJob* job, uchar* bits, qsizetype bytesPerLine) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    j_decompress_ptr cinfo = &job->cinfo;
    // In the RGB32 layout libjpeg writes straight into the image rows, up to 16 at a time; every
    // other layout goes through a one-row buffer and is converted here.
    if (cinfo->out_color_space == kJpegRgb32) {
        // libjpeg writes RGB32 pixels itself: straight into the image's rows.
        while (cinfo->output_scanline < cinfo->output_height) {
            JSAMPROW rows[16];
            const JDIMENSION first = cinfo->output_scanline;
            const JDIMENSION count = std::min<JDIMENSION>(16, cinfo->output_height - first);
            for (JDIMENSION i = 0; i < count; ++i) {
                rows[i] = bits + (first + i) * bytesPerLine;
            }
            jpeg_read_scanlines(cinfo, rows, count);
        }
        return true;
    }
    const int components = cinfo->output_components;
    const bool adobeInverted = cinfo->saw_Adobe_marker;
    // The buffer comes from libjpeg's image pool and is freed with the decompress struct, so a
    // jump leaves no allocation behind.
    JSAMPARRAY buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                    cinfo->output_width * components, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, buffer, 1);
        const JSAMPLE* in = buffer[0];
        auto* out = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += components) {
            // Grey is copied into R, G and B; the other case reaching this loop is CMYK with four
            // components.
            if (components == 1) {
                out[x] = qRgb(in[0], in[0], in[0]);
            } else {
                // Adobe writes CMYK inverted (255 = no ink).
                int c = adobeInverted ? in[0] : 255 - in[0];
                int m = adobeInverted ? in[1] : 255 - in[1];
                int yel = adobeInverted ? in[2] : 255 - in[2];
                int k = adobeInverted ? in[3] : 255 - in[3];
                // Each colour is scaled by the black part; e.g. with an Adobe marker, input {255,
                // 0, 255, 128} gives R = 255 × 128 / 255 = 128, G = 0, B = 128.
                out[x] = qRgb(c * k / 255, m * k / 255, yel * k / 255);
            }
        }
    }
    return true;
}

struct JpegReader {
    JpegReadJob job;
    FilePtr file;

    // The header is read in the constructor, so any JpegReader holds a parsed header; a failed
    // header throws with the library's message.
    explicit JpegReader(const std::string& path) : file(OpenForReading(path)) {
        InitErrorManager(job.err);
        if (!JpegHeaderPhase(&job, file.get())) {
            Fail();
        }
    }

    [[noreturn]] void Fail() const {
        throw std::runtime_error(std::string("Fehler im JPEG-Bild: ") + job.err.message);
    }
};

}  // namespace

// The output model follows the file's: grey stays grey and is widened in the scan phase, YCbCr and
// RGB go straight to RGB32, CMYK and YCCK come out as CMYK, and any other model is refused before
// decoding. image changes only after a complete decode.
void LoadJpeg(QImage& image, const std::string& file) {
    JpegReader reader(file);
    jpeg_decompress_struct& cinfo = reader.job.cinfo;
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            cinfo.out_color_space = JCS_GRAYSCALE;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            cinfo.out_color_space = kJpegRgb32;
            break;
        case JCS_CMYK:
        case JCS_YCCK:
            cinfo.out_color_space = JCS_CMYK;
            break;
        default:
            throw std::runtime_error("Das Farbmodell des JPEG-Bildes wird nicht unterstützt.");
    }
    // Progressive pictures allocate their whole coefficient buffer when decoding starts.
    CheckPictureSize(cinfo.image_width, cinfo.image_height);
    if (!JpegStartPhase(&reader.job)) {
        reader.Fail();
    }
    // Sized from output_width and output_height, which the start phase computed.
    QImage result = NewImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                             QImage::Format_RGB32);
    if (!JpegScanPhase(&reader.job, result.bits(), result.bytesPerLine())) {
        reader.Fail();
    }
    image = std::move(result);
}

// -------------------------------------------------------------------------------------------
// Windows bitmap

namespace {

// Compression codes of the BMP info header: plain RGB, masks, and masks with alpha.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
// The 14-byte file header plus the largest accepted info header bound the bytes PictureBounds
// reads.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kLargestInfoHeader = 124;

// Little-endian reads; the caller must already have checked that the bytes exist.
std::uint32_t U16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

struct BmpLayout {
    int width = 0;
    int height = 0;  // always positive
    // True when the file gave a negative height, i.e. rows stored from the top.
    bool topDown = false;
    int bits = 0;
    bool coreHeader = false;
    std::uint32_t compression = kBiRgb;
    // Red, green and blue masks for 16- and 32-bit pixels: from the file with bitfields, otherwise
    // the defaults set in ParseBmpHeaders.
    std::uint32_t masks[3] = {};
    std::size_t paletteOffset = 0;
    std::size_t paletteCount = 0;
    std::size_t pixelOffset = 0;
};

[[noreturn]] void BmpFail(const std::string& what) {
    throw std::runtime_error("Fehler in der BMP-Datei: " + what);
}

// Reads the file header and the info header; `data` may hold just these.
BmpLayout ParseBmpHeaders(const std::vector<std::uint8_t>& data) {
    // 18 bytes are needed to read the info header size at offset 14.
    if (data.size() < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M') {
        BmpFail("keine Windows-Bitmap");
    }
    BmpLayout l;
    l.pixelOffset = U32(data, 10);
    const std::uint32_t headerSize = U32(data, 14);
    // 12 is the core header with 16-bit sizes and no compression field; 40 is the common header;
    // with the larger ones the masks lie inside the header.
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        BmpFail("unbekannter Kopf");
    }
    if (data.size() < kFileHeaderSize + headerSize) {
        BmpFail("die Datei ist unvollständig");
    }
    std::int64_t height = 0;
    // The core header has no compression or palette count, so compression stays kBiRgb and the
    // palette count 0.
    if (headerSize == 12) {
        l.coreHeader = true;
        l.width = static_cast<int>(U16(data, 18));
        height = U16(data, 20);
        l.bits = static_cast<int>(U16(data, 24));
    } else {
        // Read as signed 32 bits: a negative height marks a top-down bitmap; e.g. 0xFFFFFC18 gives
        // -1000, i.e. 1000 rows stored top first.
        l.width = static_cast<std::int32_t>(U32(data, 18));
        height = static_cast<std::int32_t>(U32(data, 22));
        l.bits = static_cast<int>(U16(data, 28));
        l.compression = U32(data, 30);
        l.paletteCount = U32(data, 46);
    }
    l.topDown = height < 0;
    height = std::abs(height);
    // The height is held in 64 bits, so abs of the smallest 32-bit value gives 2147483648, which
    // the last test refuses.
    if (l.width <= 0 || height <= 0 || height > std::numeric_limits<int>::max()) {
        BmpFail("ungültige Größe");
    }
    l.height = static_cast<int>(height);

    std::size_t afterHeader = kFileHeaderSize + headerSize;
    if (l.compression == kBiBitfields || l.compression == kBiAlphaBitfields) {
        if (l.bits != 16 && l.bits != 32) {
            BmpFail("ungültige Farbmasken");
        }
        // The masks are read at offset 54 whether they follow a 40-byte header or lie inside a
        // larger one; only after a 40-byte header do they move the start of the palette.
        std::size_t maskAt = kFileHeaderSize + 40;
        if (headerSize == 40) {
            // The masks follow the short header.
            afterHeader += l.compression == kBiAlphaBitfields ? 16 : 12;
            if (data.size() < afterHeader) {
                BmpFail("die Datei ist unvollständig");
            }
        }
        for (int i = 0; i < 3; ++i) {
            l.masks[i] = U32(data, maskAt + 4 * i);
        }
    } else if (l.compression != kBiRgb) {
        BmpFail("komprimierte Bitmaps werden nicht unterstützt");
    } else if (l.bits == 16) {
        l.masks[0] = 0x7C00;
        l.masks[1] = 0x03E0;
        l.masks[2] = 0x001F;
    } else if (l.bits == 32) {
        l.masks[0] = 0xFF0000;
        l.masks[1] = 0x00FF00;
        l.masks[2] = 0x0000FF;
    }

    switch (l.bits) {
        case 1:
        case 4:
        case 8: {
            // A count of 0 or more than 2^bits falls back to the full palette; e.g. 8 bits with a
            // count of 300 gives 256.
            const std::size_t full = std::size_t{1} << l.bits;
            if (l.paletteCount == 0 || l.paletteCount > full) {
                l.paletteCount = full;
            }
            // The palette starts right after the headers and any masks; where the pixels start
            // comes from pixelOffset instead.
            l.paletteOffset = afterHeader;
            break;
        }
        case 16:
        case 24:
        case 32:
            l.paletteCount = 0;
            break;
        default:
            BmpFail(std::to_string(l.bits) + " Bit pro Punkt werden nicht unterstützt");
    }
    return l;
}

// Rows are padded to 4 bytes: e.g. width 10 at 24 bits is 240 bits, (240 + 31) / 32 = 8 words, 32
// bytes, 2 of them padding.
std::size_t BmpStride(const BmpLayout& l) {
    return ((static_cast<std::size_t>(l.width) * l.bits + 31) / 32) * 4;
}

// Reads the masked field and widens it to 8 bits.
int MaskedSample(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (!(mask & (1u << shift))) {
        ++shift;
    }
    std::uint64_t max = mask >> shift;
    std::uint64_t value = (pixel & mask) >> shift;
    return static_cast<int>((value * 255 + max / 2) / max);
}

// Reads up to limit bytes in 64 KiB blocks; it stops at the end of the file and throws only on a
// read error, so a short file gives a short vector that the header checks then refuse.
std::vector<std::uint8_t> ReadFilePrefix(const std::string& file, std::size_t limit) {
    FilePtr f = OpenForReading(file);
    std::vector<std::uint8_t> data;
    std::uint8_t block[65536];
    while (data.size() < limit) {
        std::size_t want = std::min(sizeof block, limit - data.size());
        std::size_t got = std::fread(block, 1, want, f.get());
        data.insert(data.end(), block, block + got);
        if (got < want) {
            if (std::ferror(f.get())) {
                throw std::runtime_error("Die Datei " + file + " kann nicht gelesen werden.");
            }
            break;
        }
    }
    return data;
}

}  // namespace

void LoadBmp(QImage& image, const std::string& file) {
    // With the limit at the largest size_t, the whole file is read into memory before parsing.
    const std::vector<std::uint8_t> data = ReadFilePrefix(file, std::numeric_limits<std::size_t>::max());
    const BmpLayout l = ParseBmpHeaders(data);
    CheckPictureSize(l.width, l.height);

    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    const std::size_t entrySize = l.coreHeader ? 3 : 4;
    // Palette entries are 3 bytes (B, G, R) after a core header and 4 otherwise; all of them must
    // lie inside the data.
    if (l.paletteOffset + l.paletteCount * entrySize > data.size()) {
        BmpFail("die Datei ist unvollständig");
    }
    for (std::size_t i = 0; i < l.paletteCount; ++i) {
        const std::uint8_t* e = data.data() + l.paletteOffset + i * entrySize;
        // Entries beyond paletteCount stay black, so an index past the palette reads black and
        // stays inside the 256-entry table.
        palette[i] = qRgb(e[2], e[1], e[0]);
    }

    const std::size_t stride = BmpStride(l);
    // pixelOffset is checked alone before the subtraction, so the subtraction cannot wrap; the
    // pixel area must hold stride × height bytes.
    if (l.pixelOffset > data.size() || stride * l.height > data.size() - l.pixelOffset) {
        BmpFail("die Datei ist unvollständig");
    }

    QImage result = NewImage(l.width, l.height, QImage::Format_RGB32);
    for (int row = 0; row < l.height; ++row) {
        const std::uint8_t* in = data.data() + l.pixelOffset + row * stride;
        // Bottom-up files store the last row first, so data row 0 goes to image row height − 1.
        const int y = l.topDown ? row : l.height - 1 - row;
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < l.width; ++x) {
            switch (l.bits) {
                case 1:
                    // The most significant bit of each byte is the leftmost pixel; e.g. x = 10
                    // reads byte 1, bit 5.
                    out[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    // The high nibble holds the even pixel, the low nibble the odd one.
                    out[x] = palette[(in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    out[x] = palette[in[x]];
                    break;
                case 24:
                    // 24-bit pixels are stored in the order B, G, R.
                    out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
                    break;
                default: {
                    // 16- and 32-bit pixels are read little-endian and split by the masks.
                    std::uint32_t pixel = 0;
                    if (l.bits == 16) {
                        pixel = in[2 * x] | (in[2 * x + 1] << 8);
                    } else {
                        const std::uint8_t* p = in + 4 * x;
                        pixel = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
                    }
                    out[x] = qRgb(MaskedSample(pixel, l.masks[0]), MaskedSample(pixel, l.masks[1]),
                                  MaskedSample(pixel, l.masks[2]));
                }
            }
        }
    }
    image = std::move(result);
}

// -------------------------------------------------------------------------------------------
// Picture loading by extension

namespace {

// Touches no window and no message, so it may run on any thread.
void DecodeByExtension(QImage& image, const std::string& file) {
    // Compares the upper-case extension, so ".bmp" and ".Png" are found as well.
    const std::string ext = UpperExtension(file);
    if (ext == ".BMP") {
        LoadBmp(image, file);
    } else if (ext == ".PNG") {
        LoadPng(image, file, true);
    } else {
        LoadJpeg(image, file);
    }
}

void ShowLoadFailure(const std::string& file) {
    ShowInformation("Fehler beim Anzeigen von : " + file + "\n" + "Typ:" + UpperExtension(file));
}

}  // namespace

void LoadPicture(QImage& image, const std::string& file) {
    try {
        DecodeByExtension(image, file);
    } catch (...) {
        ShowLoadFailure(file);
        throw;
    }
}

// Decoding begins on its own thread as the object is made; the lambda keeps its own copy of the
// name for that thread.
PictureLoad::PictureLoad(std::string file)
    : file_(std::move(file)), image_(std::async(std::launch::async, [file = file_] {
          QImage image;
          DecodeByExtension(image, file);
          return image;
      })) {}

// Waits for the decode; get may be called once only, and a failure is shown and then rethrown.
QImage PictureLoad::take() {
    try {
        return image_.get();
    } catch (...) {
        ShowLoadFailure(file_);
        throw;
    }
}

// Only what the size needs is read: for BMP the prefix up to the largest header, for PNG the IHDR
// without transformations, for JPEG the header read by JpegReader's constructor. Sides beyond int
// are clamped to the largest int; a path that is not a regular file leaves rect as it was.
void PictureBounds(const std::string& file, QRect& rect) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return;
    }
    const std::string ext = UpperExtension(file);
    int width = 0;
    int height = 0;
    if (ext == ".BMP") {
        const BmpLayout l = ParseBmpHeaders(ReadFilePrefix(file, kFileHeaderSize + kLargestInfoHeader));
        width = l.width;
        height = l.height;
    } else if (ext == ".PNG") {
        PngReader reader(file, true);
        if (!PngHeaderPhase(&reader.job, false)) {
            reader.Fail();
        }
        width = static_cast<int>(std::min<png_uint_32>(reader.job.width, std::numeric_limits<int>::max()));
        height = static_cast<int>(std::min<png_uint_32>(reader.job.height, std::numeric_limits<int>::max()));
    } else {
        JpegReader reader(file);
        width = static_cast<int>(
            std::min<JDIMENSION>(reader.job.cinfo.image_width, std::numeric_limits<int>::max()));
        height = static_cast<int>(
            std::min<JDIMENSION>(reader.job.cinfo.image_height, std::numeric_limits<int>::max()));
    }
    rect = QRect(0, 0, width, height);
}

// -------------------------------------------------------------------------------------------
// Output

namespace {

std::string CannotWrite(const std::string& file) {
    return "Die Datei " + file + " kann nicht geschrieben werden.";
}

// Writes the bytes to a temporary file beside the target and renames it over the target,
// so readers (the desktop) see either the old or the new file, never a partial one.
void ReplaceFile(const std::string& file, const std::uint8_t* data, std::size_t size) {
    // A false result throws a message that names the file only.
    if (!WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(data), size))) {
        throw std::runtime_error(CannotWrite(file));
    }
}

void RequireImage(const QImage& image, const std::string& file) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist leer.");
    }
}

// Little-endian writes into a buffer that must already be large enough.
void PutU16(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    d[at] = v & 0xFF;
    d[at + 1] = (v >> 8) & 0xFF;
}
void PutU32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        d[at + i] = (v >> (8 * i)) & 0xFF;
    }
}

}  // namespace

// Writes a 24-bit, uncompressed, bottom-up BMP with a 40-byte info header; the image is converted
// to RGB32 first, so each pixel can be read as a QRgb.
void WriteBmp(const QImage& image, const std::string& file) {
    RequireImage(image, file);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Example: width 3 gives 72 bits, (72 + 31) / 32 = 3 words, 12 bytes per row, 3 of them
    // padding.
    const std::size_t stride = ((static_cast<std::size_t>(rgb.width()) * 24 + 31) / 32) * 4;
    const std::size_t pixelBytes = stride * rgb.height();
    constexpr std::size_t kHeaders = kFileHeaderSize + 40;
    // The file size field holds 32 bits, so a larger file is refused before its buffer is
    // allocated.
    if (kHeaders + pixelBytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist zu groß.");
    }
    // Zero-filled, so padding bytes and header fields that are not set (reserved, colour counts)
    // are 0.
    std::vector<std::uint8_t> d(kHeaders + pixelBytes, 0);
    d[0] = 'B';
    d[1] = 'M';
    PutU32(d, 2, static_cast<std::uint32_t>(d.size()));
    PutU32(d, 10, kHeaders);
    PutU32(d, 14, 40);
    PutU32(d, 18, rgb.width());
    PutU32(d, 22, rgb.height());  // positive: bottom-up
    PutU16(d, 26, 1);
    PutU16(d, 28, 24);
    PutU32(d, 30, kBiRgb);
    PutU32(d, 34, static_cast<std::uint32_t>(pixelBytes));
    PutU32(d, 38, 3780);  // 96 DPI
    PutU32(d, 42, 3780);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Bottom-up: image row y is stored at row height − 1 − y.
        std::uint8_t* out = d.data() + kHeaders + (rgb.height() - 1 - y) * stride;
        for (int x = 0; x < rgb.width(); ++x) {
            out[3 * x] = qBlue(in[x]);
            out[3 * x + 1] = qGreen(in[x]);
            out[3 * x + 2] = qRed(in[x]);
        }
    }
    ReplaceFile(file, d.data(), d.size());
}

namespace {

// libjpeg writes into a growing malloc'd buffer, so that a failure can free it and nothing
// of the file exists before the whole picture is encoded.
struct MemoryDestination {
    // pub comes first, so cinfo->dest can be cast back to the whole struct.
    jpeg_destination_mgr pub;
    JOCTET* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

extern "C" {

// Starts with 64 KiB; a failed allocation leaves through ERREXIT1, that is through the error
// manager's jump.
static void InitMemoryDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->capacity = 65536;
    dest->buffer = static_cast<JOCTET*>(std::malloc(dest->capacity));
    if (!dest->buffer) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

// Doubles the buffer: e.g. 65536 full bytes become a capacity of 131072, with writing resumed at
// byte 65536 and 65536 bytes free.
static boolean GrowMemoryDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    // libjpeg calls this only with a full buffer, whatever free_in_buffer says.
    const std::size_t used = dest->capacity;
    auto* grown = static_cast<JOCTET*>(std::realloc(dest->buffer, dest->capacity * 2));
    if (!grown) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    }
    dest->buffer = grown;
    dest->capacity *= 2;
    dest->pub.next_output_byte = dest->buffer + used;
    dest->pub.free_in_buffer = dest->capacity - used;
    return TRUE;
}

// The encoded size is the capacity minus the unused tail.
static void TermMemoryDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

}  // extern "C"

// The error manager is ready from construction on; the destructor frees the output buffer whether
// or not the encode succeeded, so WriteJpeg writes it out with ReplaceFile while the job is alive.
struct JpegWriteJob {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    MemoryDestination dest;
    bool created = false;

    JpegWriteJob() { InitErrorManager(err); }
    JpegWriteJob(const JpegWriteJob&) = delete;
    JpegWriteJob& operator=(const JpegWriteJob&) = delete;
    ~JpegWriteJob() {
        if (created) {
            jpeg_destroy_compress(&cinfo);
        }
        std::free(dest.buffer);
    }
};

bool JpegEncodePhase(JpegWriteJob* job, const uchar* bits, qsizetype bytesPerLine, int width, int height,
                     J_COLOR_SPACE colorSpace, int components, int quality) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    j_compress_ptr cinfo = &job->cinfo;
    cinfo->err = &job->err.pub;
    jpeg_create_compress(cinfo);
    job->created = true;
    job->dest.pub.init_destination = InitMemoryDestination;
    job->dest.pub.empty_output_buffer = GrowMemoryDestination;
    job->dest.pub.term_destination = TermMemoryDestination;
    cinfo->dest = &job->dest.pub;
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = components;
    cinfo->in_color_space = colorSpace;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bits + cinfo->next_scanline * bytesPerLine);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

// quality is clamped to 1..100; e.g. 0 becomes 1 and 150 becomes 100.
void WriteJpeg(const QImage& image, const std::string& file, int quality) {
    RequireImage(image, file);
    // Sides above libjpeg's limit are refused before any encoding starts.
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist zu groß.");
    }
    // An RGB32 image (every painted wallpaper) goes to libjpeg as it is; other formats are
    // converted to RGB first. Both give the same file.
    const bool rgb32 = image.format() == QImage::Format_RGB32;
    // RGB32 rows go in as 4 components with the fourth byte skipped; every other format is
    // converted to RGB888 and sent as 3 components.
    const QImage rgb = rgb32 ? image : image.convertToFormat(QImage::Format_RGB888);
    JpegWriteJob job;
    if (!JpegEncodePhase(&job, rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(),
                         rgb32 ? kJpegRgb32Input : JCS_RGB, rgb32 ? 4 : 3, std::clamp(quality, 1, 100))) {
        throw std::runtime_error(CannotWrite(file) + " " + job.err.message);
    }
    ReplaceFile(file, job.dest.buffer, job.dest.size);
}

namespace {

// Collects the encoded PNG in a malloc'd buffer; the destructor frees the libpng structs and the
// buffer on every path.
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

static void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    // Grows to at least double and always leaves 64 KiB beyond the request; e.g. from 0 with 8192
    // bytes to write, the capacity becomes 8192 + 65536 = 73728.
    if (job->size + length > job->capacity) {
        std::size_t capacity = std::max<std::size_t>(job->capacity * 2, job->size + length + 65536);
        auto* grown = static_cast<unsigned char*>(std::realloc(job->buffer, capacity));
        if (!grown) {
            // png_error goes through PngError, which jumps back to the encode phase.
            png_error(png, "Zu wenig Speicher");
        }
        job->buffer = grown;
        job->capacity = capacity;
    }
    std::memcpy(job->buffer + job->size, data, length);
    job->size += length;
}

// Nothing to flush: no byte reaches a file until ReplaceFile.
static void PngFlush(png_structp) {}

}  // extern "C"

// Declares an 8-bit RGB, non-interlaced PNG and writes it row by row from the caller's pixels; a
// libpng error returns false with job->message set.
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

void WritePng(const QImage& image, const std::string& file) {
    RequireImage(image, file);
    // RGB888 is three bytes per pixel in R, G, B order, the layout the IHDR in PngEncodePhase
    // declares.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    PngWriteJob job;
    // job.message receives libpng's error text through PngError, the same handler the reader uses.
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
