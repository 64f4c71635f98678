#include "core/gfx/pictures.h"

#include "core/gfx/picture_codecs.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace zim {

using namespace picture_detail;

namespace {

// libjpeg-turbo's pixel layouts that are QImage::Format_RGB32 in memory (0xffRRGGBB in native
// byte order): with alpha 0xFF when decoding, alpha ignored when encoding.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE kJpegRgb32 = JCS_EXT_BGRA;
constexpr J_COLOR_SPACE kJpegRgb32Input = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kJpegRgb32 = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE kJpegRgb32Input = JCS_EXT_XRGB;
#endif

// libjpeg's own bookkeeping for one decode may use this much: enough for the coefficients of a
// progressive photo of 8000 x 6000 pixels, far less than a hostile header could ask for.
constexpr long kJpegMemoryLimit = 384L << 20;

constexpr std::uint32_t OpaqueRgb(int r, int g, int b) {
    return 0xFF000000U | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // A file that ends early: a failure unless allowed; when allowed and rows are being read,
    // the decode stops there (setjmp returns kStoppedAtEnd).
    bool allowTruncated = false;
    bool stopAtEnd = false;
    bool truncated = false;
};

constexpr int kStoppedAtEnd = 2;

extern "C" {

static void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings about damaged data are tolerated, as libjpeg does. A file that ends early would be
// completed with grey: that is a failure, or, where the caller takes partial pictures, the
// end of what is shown.
static void JpegEmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) {
        auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        if (cinfo->err->msg_code == JWRN_JPEG_EOF) {
            if (!err->allowTruncated) {
                JpegErrorExit(cinfo);
            }
            err->truncated = true;
            if (err->stopAtEnd) {
                std::longjmp(err->jump, kStoppedAtEnd);
            }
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

enum class PhaseResult { Done, Failed, StoppedAtEnd };

bool JpegHeaderPhase(JpegReadJob* job, FILE* file) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    job->cinfo.err = &job->err.pub;
    jpeg_create_decompress(&job->cinfo);
    job->created = true;
    job->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    jpeg_stdio_src(&job->cinfo, file);
    jpeg_read_header(&job->cinfo, TRUE);
    return true;
}

// A progressive file is read whole here; an early end leaves the later scans out.
bool JpegStartPhase(JpegReadJob* job) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    job->err.stopAtEnd = false;
    jpeg_start_decompress(&job->cinfo);
    return true;
}

// Narrows the output to the columns from `left`, `width` wide; libjpeg widens them to its
// block grid and says where they start.
bool JpegCropPhase(JpegReadJob* job, JDIMENSION* left, JDIMENSION* width) {
    if (setjmp(job->err.jump)) {
        return false;
    }
    jpeg_crop_scanline(&job->cinfo, left, width);
    return true;
}

PhaseResult JpegSkipPhase(JpegReadJob* job, JDIMENSION rows) {
    const int jumped = setjmp(job->err.jump);
    if (jumped) {
        return jumped == kStoppedAtEnd ? PhaseResult::StoppedAtEnd : PhaseResult::Failed;
    }
    job->err.stopAtEnd = true;
    if (rows > 0) {
        jpeg_skip_scanlines(&job->cinfo, rows);
    }
    return PhaseResult::Done;
}

// Converts `count` decoded rows from the current one on into the RGB32 pixels of the image.
// `*done` counts the rows that were complete, also when the file ends early.
PhaseResult JpegScanPhase(JpegReadJob* job, unsigned char* bits, std::ptrdiff_t bytesPerLine,
                          JDIMENSION count, JDIMENSION* done) {
    const int jumped = setjmp(job->err.jump);
    if (jumped) {
        return jumped == kStoppedAtEnd ? PhaseResult::StoppedAtEnd : PhaseResult::Failed;
    }
    job->err.stopAtEnd = true;
    j_decompress_ptr cinfo = &job->cinfo;
    const JDIMENSION first = cinfo->output_scanline;
    const JDIMENSION end = std::min<JDIMENSION>(cinfo->output_height, first + count);
    *done = 0;
    if (cinfo->out_color_space == kJpegRgb32) {
        // libjpeg writes RGB32 pixels itself: straight into the image's rows.
        while (cinfo->output_scanline < end) {
            JSAMPROW rows[16];
            const JDIMENSION at = cinfo->output_scanline;
            const JDIMENSION n = std::min<JDIMENSION>(16, end - at);
            for (JDIMENSION i = 0; i < n; ++i) {
                rows[i] = bits + (at - first + i) * bytesPerLine;
            }
            jpeg_read_scanlines(cinfo, rows, n);
            *done = cinfo->output_scanline - first;
        }
        return PhaseResult::Done;
    }
    const int components = cinfo->output_components;
    const bool adobeInverted = cinfo->saw_Adobe_marker;
    JSAMPARRAY buffer = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                    cinfo->output_width * components, 1);
    while (cinfo->output_scanline < end) {
        const JDIMENSION y = cinfo->output_scanline - first;
        jpeg_read_scanlines(cinfo, buffer, 1);
        const JSAMPLE* in = buffer[0];
        auto* out = reinterpret_cast<std::uint32_t*>(bits + y * bytesPerLine);
        for (JDIMENSION x = 0; x < cinfo->output_width; ++x, in += components) {
            if (components == 1) {
                out[x] = OpaqueRgb(in[0], in[0], in[0]);
            } else {
                // Adobe writes CMYK inverted (255 = no ink).
                int c = adobeInverted ? in[0] : 255 - in[0];
                int m = adobeInverted ? in[1] : 255 - in[1];
                int yel = adobeInverted ? in[2] : 255 - in[2];
                int k = adobeInverted ? in[3] : 255 - in[3];
                out[x] = OpaqueRgb(c * k / 255, m * k / 255, yel * k / 255);
            }
        }
        *done = y + 1;
    }
    return PhaseResult::Done;
}

// The message of a decode that failed: "Fehler im JPEG-Bild: " and libjpeg's words.
std::string JpegFailureText(const char* message) {
    return std::string("Fehler im JPEG-Bild: ") + message;
}

// Huffman-coded data spends at least one bit on every luminance block (its DC difference, in
// any scan order), so a file with fewer bytes cannot hold the picture its header claims.
// Arithmetic coding adapts to a picture of one colour throughout until a block costs a small
// fraction of a bit; a byte for every 4096 blocks still takes any such picture and keeps a file
// of a few hundred bytes from having billions of pixels decoded.
std::uint64_t JpegLeastBytes(const jpeg_decompress_struct& cinfo) {
    if (cinfo.num_components < 1) {
        return 0;
    }
    const std::uint64_t blocks =
        std::uint64_t{cinfo.comp_info[0].width_in_blocks} * cinfo.comp_info[0].height_in_blocks;
    return cinfo.arith_code ? blocks / 4096 : blocks / 8;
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

    [[noreturn]] void Fail() const { throw std::runtime_error(JpegFailureText(job.err.message)); }
};

void RequirePlausibleLength(const jpeg_decompress_struct& cinfo, std::uint64_t fileSize) {
    RequireData(fileSize, JpegLeastBytes(cinfo), cinfo.image_width, cinfo.image_height);
}

// The smallest DCT scaling (n/8) that keeps the picture at least the given size.
int ScaleNumerator(JDIMENSION width, JDIMENSION height, const QSize& atLeast) {
    const std::uint64_t wantWidth = std::min<std::uint64_t>(width, std::max(1, atLeast.width()));
    const std::uint64_t wantHeight = std::min<std::uint64_t>(height, std::max(1, atLeast.height()));
    for (int n = 1; n < 8; ++n) {
        if ((std::uint64_t{width} * n + 7) / 8 >= wantWidth &&
            (std::uint64_t{height} * n + 7) / 8 >= wantHeight) {
            return n;
        }
    }
    return 8;
}

// Decodes a few rows at a time into scratch rows and keeps the grid's pixels, so memory
// follows the grid and not the picture.
PicturePart DecodeSampledJpeg(JpegReader& reader, const SampleGrid& grid, PicturePart part) {
    constexpr JDIMENSION kBatch = 32;
    jpeg_decompress_struct& cinfo = reader.job.cinfo;
    QImage image = NewImage(grid.width, grid.height, QImage::Format_RGB32);
    const std::size_t width = cinfo.output_width;
    std::vector<QRgb> scratch(width * kBatch);
    const auto end = static_cast<JDIMENSION>(grid.endRow());
    const auto stepY = static_cast<JDIMENSION>(grid.stepY);
    const auto stepX = static_cast<std::size_t>(grid.stepX);
    int kept = 0;
    for (JDIMENSION y = 0; y < end;) {
        JDIMENSION done = 0;
        const JDIMENSION count = std::min(kBatch, end - y);
        if (JpegScanPhase(&reader.job, reinterpret_cast<unsigned char*>(scratch.data()),
                          static_cast<std::ptrdiff_t>(width * sizeof(QRgb)), count,
                          &done) == PhaseResult::Failed) {
            reader.Fail();
        }
        for (JDIMENSION i = 0; i < done; ++i, ++y) {
            if (y % stepY != 0)
                continue;
            const QRgb* in = scratch.data() + i * width;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(kept++));
            for (int x = 0; x < grid.width; ++x)
                out[x] = in[static_cast<std::size_t>(x) * stepX];
        }
        if (done < count)
            break;
    }
    part.truncated = reader.job.err.truncated;
    if (kept == 0) {
        return part;
    }
    part.image = KeepTopRows(std::move(image), kept);
    return part;
}

}  // namespace

PicturePart picture_detail::DecodeJpeg(const std::string& file, const PictureRequest& request) {
    JpegReader reader(file);
    jpeg_decompress_struct& cinfo = reader.job.cinfo;
    reader.job.err.allowTruncated = request.allowTruncated;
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
    PicturePart part;
    part.pictureSize = QSize(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
    if (!request.atLeast.isEmpty()) {
        cinfo.scale_num =
            static_cast<unsigned>(ScaleNumerator(cinfo.image_width, cinfo.image_height, request.atLeast));
        cinfo.scale_denom = 8;
    }
    jpeg_calc_output_dimensions(&cinfo);
    // The scaling keeps the picture at least atLeast; a side still far larger (a narrow
    // picture's length) is sampled on top of it.
    const SampleGrid grid =
        GridOf(request, static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    if (grid.empty()) {
        return part;
    }
    // Progressive pictures allocate their whole coefficient buffer when decoding starts; the
    // memory limit above bounds it.
    CheckPictureSize(grid.width, grid.height);
    RequirePlausibleLength(cinfo, FileSize(reader.file.get()));
    if (!JpegStartPhase(&reader.job)) {
        reader.Fail();
    }
    if (grid.sampled()) {
        return DecodeSampledJpeg(reader, grid, part);
    }
    JDIMENSION left = 0;
    if (static_cast<JDIMENSION>(grid.width) < cinfo.output_width) {
        left = static_cast<JDIMENSION>(grid.left);
        JDIMENSION width = static_cast<JDIMENSION>(grid.width);
        if (!JpegCropPhase(&reader.job, &left, &width)) {
            reader.Fail();
        }
    }
    PhaseResult result = JpegSkipPhase(&reader.job, static_cast<JDIMENSION>(grid.top));
    if (result == PhaseResult::Failed) {
        reader.Fail();
    }
    part.origin = QPoint(static_cast<int>(left), grid.top);
    part.truncated = reader.job.err.truncated;
    if (result == PhaseResult::StoppedAtEnd) {
        return part;
    }
    if (QImage* onto = request.drawOnto; onto && onto->format() == QImage::Format_RGB32) {
        const QRect rows(request.drawAt + part.origin,
                         QSize(static_cast<int>(cinfo.output_width), grid.height));
        if (onto->rect().contains(rows)) {
            uchar* bits = onto->bits() + rows.top() * onto->bytesPerLine() + rows.left() * qsizetype{4};
            JDIMENSION done = 0;
            if (JpegScanPhase(&reader.job, bits, onto->bytesPerLine(), static_cast<JDIMENSION>(grid.height),
                              &done) == PhaseResult::Failed) {
                reader.Fail();
            }
            part.truncated = reader.job.err.truncated;
            part.drawn = true;
            return part;
        }
    }
    QImage image = NewImage(static_cast<int>(cinfo.output_width), grid.height, QImage::Format_RGB32);
    JDIMENSION done = 0;
    result = JpegScanPhase(&reader.job, image.bits(), image.bytesPerLine(),
                           static_cast<JDIMENSION>(grid.height), &done);
    if (result == PhaseResult::Failed) {
        reader.Fail();
    }
    part.truncated = reader.job.err.truncated;
    if (done < static_cast<JDIMENSION>(grid.height)) {
        if (done == 0) {
            return part;
        }
        image = KeepTopRows(std::move(image), static_cast<int>(done));
    }
    part.image = std::move(image);
    return part;
}

void LoadJpeg(QImage& image, const std::string& file) {
    image = picture_detail::DecodeJpeg(file, {}).image;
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
    // Room for four bits a pixel, more than a photograph takes at quality 90, so the buffer
    // is rarely copied to grow; pages that are not written are never touched.
    dest->capacity = std::max<std::size_t>(65536, std::size_t{cinfo->image_width} * cinfo->image_height / 2);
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

// With restartInRows, a restart marker follows every that many MCU rows.
bool JpegEncodePhase(JpegWriteJob* job, const uchar* bits, qsizetype bytesPerLine, int width, int height,
                     J_COLOR_SPACE colorSpace, int components, int quality, int restartInRows = 0) {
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
    cinfo->restart_in_rows = restartInRows;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bits + cinfo->next_scanline * bytesPerLine);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// A tall wallpaper is encoded in horizontal strips on several threads. Every strip is a JPEG of
// its own with a restart marker after each MCU row; the entropy-coded data of the strips, joined
// behind the first strip's headers (given the whole height), is one baseline JPEG with a restart
// marker after each MCU row. A restart starts the entropy coding afresh, so each strip codes the
// same as in one encode, and the blocks are the same: the picture decodes to the same pixels.
// The markers count RST0 to RST7 in turn: each strip but the last has a multiple of eight MCU
// rows, so the marker between two strips is the one a single encode writes there.

// libjpeg's default sampling for colour (2 x 2 luminance) makes an MCU 16 rows high.
constexpr int kMcuRows = 16;
constexpr int kStripUnit = 8 * kMcuRows;
// More threads than this gain nothing at wallpaper sizes.
constexpr int kMaxEncodeThreads = 4;

// A JPEG as libjpeg writes it: the headers up to and including the SOS segment, then the
// entropy-coded data, then EOI. Returns where the data starts, 0 when the layout is not that.
std::size_t EntropyDataStart(const JOCTET* data, std::size_t size) {
    std::size_t at = 2;
    while (at + 4 <= size && data[at] == 0xFF) {
        const std::size_t length = (std::size_t{data[at + 2]} << 8) | data[at + 3];
        if (data[at + 1] == 0xDA)
            return at + 2 + length <= size ? at + 2 + length : 0;
        at += 2 + length;
    }
    return 0;
}

// The first strip's headers with the height of the whole picture in its frame header.
bool SetFrameHeight(std::string& headers, int height) {
    std::size_t at = 2;
    while (at + 4 <= headers.size() && static_cast<unsigned char>(headers[at]) == 0xFF) {
        const auto marker = static_cast<unsigned char>(headers[at + 1]);
        const std::size_t length = (std::size_t{static_cast<unsigned char>(headers[at + 2])} << 8) |
                                   static_cast<unsigned char>(headers[at + 3]);
        if (marker == 0xC0 && at + 9 <= headers.size()) {
            headers[at + 5] = static_cast<char>(height >> 8);
            headers[at + 6] = static_cast<char>(height & 0xFF);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

std::string_view BytesOf(const JOCTET* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The processors this thread may run on (its affinity, which a container or taskset narrows).
int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return CPU_COUNT(&set);
}

using StripJobs = std::vector<std::unique_ptr<JpegWriteJob>>;

// Encodes the strips of an RGB32 image on up to `threads` threads, this one among them; false
// when a strip failed.
bool EncodeStrips(const QImage& image, int quality, int threads, StripJobs& jobs) {
    const int height = image.height();
    const int strips = (height + kStripUnit - 1) / kStripUnit;
    for (int i = 0; i < strips; ++i)
        jobs.push_back(std::make_unique<JpegWriteJob>());
    std::vector<char> encoded(static_cast<size_t>(strips), 0);
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < strips; i = next++) {
            const int top = i * kStripUnit;
            encoded[static_cast<size_t>(i)] = JpegEncodePhase(
                jobs[static_cast<size_t>(i)].get(), image.constBits() + top * image.bytesPerLine(),
                image.bytesPerLine(), image.width(), std::min(kStripUnit, height - top), kJpegRgb32Input, 4,
                quality, 1);
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < std::min(threads, strips); ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                // Fewer threads: the strips are shared among those there are.
                break;
            }
        }
        work();
    }
    return std::all_of(encoded.begin(), encoded.end(), [](char ok) { return ok != 0; });
}

// The pieces of one file joined from the strips, in order; none when a strip is not laid out
// as libjpeg lays out its files with the sampling the strips were cut for. `headers` holds the
// first piece.
std::optional<std::vector<std::string_view>> JoinStrips(const StripJobs& jobs, int height,
                                                        std::string& headers) {
    std::vector<std::size_t> starts;
    for (const auto& job : jobs) {
        const std::size_t start = EntropyDataStart(job->dest.buffer, job->dest.size);
        if (job->cinfo.max_v_samp_factor * DCTSIZE != kMcuRows || start == 0 || job->dest.size < start + 2)
            return std::nullopt;
        starts.push_back(start);
    }
    headers.assign(BytesOf(jobs[0]->dest.buffer, starts[0]));
    if (!SetFrameHeight(headers, height))
        return std::nullopt;
    // Each strip but the last has eight MCU rows: RST7 follows it, as in a single encode.
    static constexpr char kBetween[2] = {'\xFF', '\xD7'};
    static constexpr char kEnd[2] = {'\xFF', '\xD9'};
    std::vector<std::string_view> pieces = {headers};
    for (size_t i = 0; i < jobs.size(); ++i) {
        const JpegWriteJob& job = *jobs[i];
        // The strip's data without its EOI.
        pieces.push_back(BytesOf(job.dest.buffer + starts[i], job.dest.size - 2 - starts[i]));
        pieces.emplace_back(i + 1 < jobs.size() ? kBetween : kEnd, 2);
    }
    return pieces;
}

}  // namespace

void WriteJpeg(const QImage& image, const std::string& file, int quality) {
    RequireImage(image, file);
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist zu groß.");
    }
    quality = std::clamp(quality, 1, 100);
    // An RGB32 image (every painted wallpaper) goes to libjpeg as it is, other formats are
    // converted to RGB first. All decode to the same pixels.
    const bool rgb32 = image.format() == QImage::Format_RGB32;
    if (const int threads = std::min(UsableProcessors(), kMaxEncodeThreads);
        rgb32 && threads > 1 && image.height() >= 2 * kStripUnit) {
        StripJobs strips;
        std::string headers;
        if (EncodeStrips(image, quality, threads, strips)) {
            if (const auto pieces = JoinStrips(strips, image.height(), headers)) {
                ReplaceFile(file, *pieces);
                return;
            }
        }
        // Otherwise in one piece, which reports a failure of its own.
    }
    const QImage rgb = rgb32 ? image : image.convertToFormat(QImage::Format_RGB888);
    JpegWriteJob job;
    if (!JpegEncodePhase(&job, rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(),
                         rgb32 ? kJpegRgb32Input : JCS_RGB, rgb32 ? 4 : 3, quality)) {
        throw std::runtime_error(CannotWrite(file) + " " + job.err.message);
    }
    ReplaceFile(file, job.dest.buffer, job.dest.size);
}

}  // namespace zim
