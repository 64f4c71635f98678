#include "core/gfx/pictures.h"

#include "core/gfx/picture_codecs.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace zim {

using namespace picture_detail;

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

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" {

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

void InitErrorManager(JpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegEmitMessage;
    err.pub.output_message = JpegOutputMessage;
    err.message[0] = '\0';
}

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
    JSAMPARRAY buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                    cinfo->output_width * components, 1);
    while (cinfo->output_scanline < cinfo->output_height) {
        const JDIMENSION y = cinfo->output_scanline;
        jpeg_read_scanlines(cinfo, buffer, 1);
        const JSAMPLE* in = buffer[0];
        auto* out = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += components) {
            if (components == 1) {
                out[x] = qRgb(in[0], in[0], in[0]);
            } else {
                // Adobe writes CMYK inverted (255 = no ink).
                int c = adobeInverted ? in[0] : 255 - in[0];
                int m = adobeInverted ? in[1] : 255 - in[1];
                int yel = adobeInverted ? in[2] : 255 - in[2];
                int k = adobeInverted ? in[3] : 255 - in[3];
                out[x] = qRgb(c * k / 255, m * k / 255, yel * k / 255);
            }
        }
    }
    return true;
}

struct JpegReader {
    JpegReadJob job;
    FilePtr file;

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
    QImage result = NewImage(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                             QImage::Format_RGB32);
    if (!JpegScanPhase(&reader.job, result.bits(), result.bytesPerLine())) {
        reader.Fail();
    }
    image = std::move(result);
}

QSize picture_detail::JpegPictureSize(const std::string& file) {
    JpegReader reader(file);
    const int width =
        static_cast<int>(std::min<JDIMENSION>(reader.job.cinfo.image_width, std::numeric_limits<int>::max()));
    const int height = static_cast<int>(
        std::min<JDIMENSION>(reader.job.cinfo.image_height, std::numeric_limits<int>::max()));
    return QSize(width, height);
}

// -------------------------------------------------------------------------------------------
// Output

namespace {

// libjpeg writes into a growing malloc'd buffer, so that a failure can free it and nothing
// of the file exists before the whole picture is encoded.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

extern "C" {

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

static void TermMemoryDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

}  // extern "C"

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

void WriteJpeg(const QImage& image, const std::string& file, int quality) {
    RequireImage(image, file);
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist zu groß.");
    }
    // An RGB32 image (every painted wallpaper) goes to libjpeg as it is; other formats are
    // converted to RGB first. Both give the same file.
    const bool rgb32 = image.format() == QImage::Format_RGB32;
    const QImage rgb = rgb32 ? image : image.convertToFormat(QImage::Format_RGB888);
    JpegWriteJob job;
    if (!JpegEncodePhase(&job, rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(),
                         rgb32 ? kJpegRgb32Input : JCS_RGB, rgb32 ? 4 : 3, std::clamp(quality, 1, 100))) {
        throw std::runtime_error(CannotWrite(file) + " " + job.err.message);
    }
    ReplaceFile(file, job.dest.buffer, job.dest.size);
}

}  // namespace zim
