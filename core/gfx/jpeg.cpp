#include "core/gfx/pictures.h"

#include "core/gfx/jpeg_phases.h"
#include "core/gfx/picture_codecs.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace zim {

using namespace picture_detail;
using namespace jpeg_detail;

namespace {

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
            std::function<bool(JDIMENSION)> progress;
            if (request.onRowsDrawn) {
                progress = [&request, top = rows.top()](JDIMENSION done) {
                    request.onRowsDrawn(top + static_cast<int>(done));
                    return true;
                };
            }
            JDIMENSION done = 0;
            if (JpegScanPhase(&reader.job, bits, onto->bytesPerLine(), static_cast<JDIMENSION>(grid.height),
                              &done, progress) == PhaseResult::Failed) {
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

// A wallpaper is encoded in horizontal strips on several threads. Every strip is a JPEG of its
// own with a restart marker after each MCU row; the entropy-coded data of the strips, joined
// behind the first strip's headers (given the whole height), is one baseline JPEG with a restart
// marker after each MCU row. A restart starts the entropy coding afresh, so each strip codes the
// same as in one encode, and the blocks are the same: the picture decodes to the same pixels.
// The markers count RST0 to RST7 in turn: each strip but the last has a multiple of eight MCU
// rows, so the marker between two strips is the one a single encode writes there.

// libjpeg's default sampling for colour (2 x 2 luminance) makes an MCU 16 rows high.
constexpr int kMcuRows = 16;
constexpr int kStripUnit = 8 * kMcuRows;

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

}  // namespace

struct JpegStreamWriter::State {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    int quality = 90;
    int strips = 0;
    std::vector<std::unique_ptr<JpegWriteJob>> jobs;
    // Per strip: encoded without a failure.
    std::vector<char> encoded;
    std::function<void()> pixelsRead;

    std::mutex mutex;
    std::condition_variable changed;
    int finalRows = 0;
    int decodedRows = 0;
    int unpaintedFrom = std::numeric_limits<int>::max();
    // Per strip: handed to an encoder.
    std::vector<char> taken;
    int left = 0;
    bool abandoned = false;
    std::vector<std::thread> workers;

    int stripTop(int i) const { return i * kStripUnit; }
    int stripRows(int i) const { return std::min(kStripUnit, height - stripTop(i)); }

    bool final(int i) const {
        const int bottom = stripTop(i) + stripRows(i);
        return bottom <= finalRows || (stripTop(i) >= unpaintedFrom && bottom <= decodedRows);
    }

    // The first strip not yet taken whose rows are all final, waiting for one; -1 when none is
    // left.
    int take() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (abandoned || left == 0)
                return -1;
            for (int i = 0; i < strips; ++i) {
                if (!taken[static_cast<size_t>(i)] && final(i)) {
                    taken[static_cast<size_t>(i)] = 1;
                    --left;
                    return i;
                }
            }
            changed.wait(lock);
        }
    }

    void work() {
        for (int i = take(); i >= 0; i = take()) {
            encoded[static_cast<size_t>(i)] =
                JpegEncodePhase(jobs[static_cast<size_t>(i)].get(), bits + stripTop(i) * bytesPerLine,
                                bytesPerLine, width, stripRows(i), kJpegRgb32Input, 4, quality, 1);
        }
    }

    void stopWorkers() {
        for (auto& worker : workers) {
            if (worker.joinable())
                worker.join();
        }
    }
};

JpegStreamWriter::JpegStreamWriter(const QImage& image, int quality) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.width = image.width();
    s.height = image.height();
    s.quality = std::clamp(quality, 1, 100);
    // Nothing to encode ahead for an image finish() refuses.
    if (image.isNull() || image.format() != QImage::Format_RGB32 || s.width > JPEG_MAX_DIMENSION ||
        s.height > JPEG_MAX_DIMENSION)
        return;
    s.bits = image.constBits();
    s.bytesPerLine = image.bytesPerLine();
    s.strips = (s.height + kStripUnit - 1) / kStripUnit;
    for (int i = 0; i < s.strips; ++i)
        s.jobs.push_back(std::make_unique<JpegWriteJob>());
    s.encoded.assign(static_cast<size_t>(s.strips), 0);
    s.taken.assign(static_cast<size_t>(s.strips), 0);
    s.left = s.strips;
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
    for (int i = 1; i < std::min(threads, s.strips); ++i)
        s.workers.emplace_back([&s] { s.work(); });
}

JpegStreamWriter::~JpegStreamWriter() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->abandoned = true;
    }
    state_->changed.notify_all();
    state_->stopWorkers();
}

void JpegStreamWriter::rowsFinal(int row, int decoded) {
    {
        const std::lock_guard lock(state_->mutex);
        decoded = std::max(decoded, row);
        if (row <= state_->finalRows && decoded <= state_->decodedRows)
            return;
        state_->finalRows = std::max(state_->finalRows, row);
        state_->decodedRows = std::max(state_->decodedRows, decoded);
    }
    state_->changed.notify_all();
}

void JpegStreamWriter::rowsUnpaintedFrom(int row) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->unpaintedFrom = row;
    }
    state_->changed.notify_all();
}

void JpegStreamWriter::whenEncoded(std::function<void()> encoded) {
    state_->pixelsRead = std::move(encoded);
}

void JpegStreamWriter::finish(const std::string& file, const QImage& image) {
    RequireImage(image, file);
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist zu groß.");
    }
    State& s = *state_;
    if (s.bits != image.constBits())
        throw std::logic_error("JpegStreamWriter: the image moved");
    rowsFinal(s.height);
    s.work();
    s.stopWorkers();
    // From here on `image` is not read: its owner may free it.
    if (s.pixelsRead)
        s.pixelsRead();
    for (int i = 0; i < s.strips; ++i) {
        if (!s.encoded[static_cast<size_t>(i)]) {
            const JpegWriteJob& job = *s.jobs[static_cast<size_t>(i)];
            throw std::runtime_error(CannotWrite(file) + " " + job.err.message);
        }
    }

    // Every strip must have the sampling the strips were cut for and the layout of libjpeg's files.
    std::vector<std::size_t> starts;
    for (const auto& job : s.jobs) {
        const std::size_t start = EntropyDataStart(job->dest.buffer, job->dest.size);
        if (job->cinfo.max_v_samp_factor * DCTSIZE != kMcuRows || start == 0 || job->dest.size < start + 2)
            throw std::runtime_error(CannotWrite(file) + " Unerwartete Ausgabe von libjpeg.");
        starts.push_back(start);
    }
    std::string headers(BytesOf(s.jobs[0]->dest.buffer, starts[0]));
    if (!SetFrameHeight(headers, s.height))
        throw std::runtime_error(CannotWrite(file) + " Unerwartete Ausgabe von libjpeg.");
    // Each strip but the last has eight MCU rows: RST7 follows it, as in a single encode.
    static constexpr char kBetween[2] = {'\xFF', '\xD7'};
    static constexpr char kEnd[2] = {'\xFF', '\xD9'};
    std::vector<std::string_view> pieces = {headers};
    for (int i = 0; i < s.strips; ++i) {
        const JpegWriteJob& job = *s.jobs[static_cast<size_t>(i)];
        const std::size_t start = starts[static_cast<size_t>(i)];
        // The strip's data without its EOI.
        pieces.push_back(BytesOf(job.dest.buffer + start, job.dest.size - 2 - start));
        pieces.emplace_back(i + 1 < s.strips ? kBetween : kEnd, 2);
    }
    ReplaceFile(file, pieces);
}

void WriteJpeg(const QImage& image, const std::string& file, int quality) {
    RequireImage(image, file);
    if (image.width() > JPEG_MAX_DIMENSION || image.height() > JPEG_MAX_DIMENSION) {
        throw std::runtime_error(CannotWrite(file) + " Das Bild ist zu groß.");
    }
    // An RGB32 image (every painted wallpaper) goes to libjpeg as it is, in strips on several
    // threads when it is tall enough; other formats are converted to RGB first. All decode to
    // the same pixels.
    const bool rgb32 = image.format() == QImage::Format_RGB32;
    if (rgb32 && image.height() >= 2 * kStripUnit) {
        JpegStreamWriter writer(image, quality);
        writer.finish(file, image);
        return;
    }
    const QImage rgb = rgb32 ? image : image.convertToFormat(QImage::Format_RGB888);
    JpegWriteJob job;
    if (!JpegEncodePhase(&job, rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(),
                         rgb32 ? kJpegRgb32Input : JCS_RGB, rgb32 ? 4 : 3, std::clamp(quality, 1, 100))) {
        throw std::runtime_error(CannotWrite(file) + " " + job.err.message);
    }
    ReplaceFile(file, job.dest.buffer, job.dest.size);
}

}  // namespace zim
