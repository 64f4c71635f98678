/*
 * Lets the display program start decoding the last run's wallpaper before Qt loads. RecordedDesign
 * reads back what RecordDesign wrote: a header line and six key=value lines. EarlyCanvas::Start
 * maps the pixels and a Shared block with MAP_SHARED and forks a child that runs run(), which
 * fills the background and decodes a JPEG straight onto the canvas. The child publishes phase and
 * rows through futex-woken atomics; the parent blocks in drawing() and waitForRows() and every 20
 * ms checks whether the child has exited. truncated() and failure() are set only once wait() has
 * reaped the child, and the destructor stops a running decode, waits and unmaps what was not
 * taken.
 */
#include "core/gfx/early_canvas.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/gfx/jpeg_phases.h"
#include "core/gfx/picture_names.h"
#include "platform/atomic_file.h"

namespace zim {

using namespace jpeg_detail;

namespace {

// RecordedDesign rejects any file whose first line is not exactly this; Describe writes it first.
constexpr const char* kRecordHeader = "# zimWandblatt: die Leinwand des letzten Laufs";
// A record is a few lines; anything longer is not one.
constexpr std::streamsize kRecordLimit = 64 * 1024;

// True only when the whole text is one decimal int: "", "12x", "+5" and values beyond int's range
// fail.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end;
}

std::string Describe(const EarlyDesign& design) {
    char colour[8];
    // Only the low 24 bits go out, as six upper-case hex digits with leading zeros: 0x00336699
    // gives "336699", and eight chars hold the six digits and the terminator.
    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(design.background & 0xFFFFFF));
    std::ostringstream out;
    out << kRecordHeader << '\n'
        << "Breite=" << design.width << '\n'
        << "Hoehe=" << design.height << '\n'
        << "Farbe=" << colour << '\n'
        << "Bild=" << design.picture << '\n'
        << "BildX=" << design.pictureX << '\n'
        << "BildY=" << design.pictureY << '\n';
    return out.str();
}

std::optional<std::string> ReadSmallFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Reads at most kRecordLimit bytes; a file that fills the whole buffer, even one of exactly 64
    // KiB, counts as too long and gives none.
    std::string text(static_cast<size_t>(kRecordLimit), '\0');
    in.read(text.data(), kRecordLimit);
    if (in.gcount() >= kRecordLimit)
        return std::nullopt;
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// The file for reading, with its size, when it is a regular file; a named pipe or a device is
// not waited on.
FilePtr OpenRegularFile(const std::string& path, std::uint64_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    FilePtr file(::fdopen(fd, "rb"));
    if (!file)
        ::close(fd);
    return file;
}

// The child wakes what the program waits on: futexes of memory both share.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

int* FutexOf(std::atomic<int>& value) {
    return reinterpret_cast<int*>(&value);
}

void Store(std::atomic<int>& value, int now) {
    // The release store pairs with the acquire loads in waitWhile; a waiter that read the old
    // value just before does not sleep, since FUTEX_WAIT returns at once when the word has
    // changed.
    value.store(now, std::memory_order_release);
    ::syscall(SYS_futex, FutexOf(value), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// A new child is queued on its parent's processor, and while the parent keeps that one busy it
// starts only when the scheduler next balances, up to a timer tick (milliseconds) later.
// Allowed only the other processors, it starts on an idle one at once; it takes back all of
// `processors` itself, once it runs.
void StartOnAnotherProcessor(pid_t child, const cpu_set_t& processors) {
    const int here = ::sched_getcpu();
    // Nothing changes when the current processor is unknown or outside the set, and a set holding
    // only this processor leaves the child as it is.
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &processors))
        return;
    cpu_set_t others = processors;
    CPU_CLR(here, &others);
    if (CPU_COUNT(&others) > 0)
        ::sched_setaffinity(child, sizeof others, &others);
}

// How long a wait goes before it looks whether the child is still there.
constexpr timespec kLookAgain{0, 20'000'000};

}  // namespace

std::string CanvasRecordFile() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string folder;
    // Only absolute paths count: XDG_CACHE_HOME="cache" falls back to HOME, and HOME="/home/u"
    // gives "/home/u/.cache/zimWandblatt/Leinwand".
    if (cache && cache[0] == '/') {
        folder = cache;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        folder = std::string(home) + "/.cache";
    } else {
        return {};
    }
    return folder + "/zimWandblatt/Leinwand";
}

std::optional<EarlyDesign> RecordedDesign(const std::string& recordFile) {
    if (recordFile.empty())
        return std::nullopt;
    const std::optional<std::string> text = ReadSmallFile(recordFile);
    if (!text)
        return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    if (!std::getline(in, line) || line != kRecordHeader)
        return std::nullopt;
    EarlyDesign design;
    std::string colour;
    // Counts each accepted line, and the check below wants six; an unknown key, a line without '='
    // or an unparsable number rejects the record at once.
    int keys = 0;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            return std::nullopt;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        bool ok = true;
        if (key == "Breite")
            ok = ParseInt(value, design.width);
        else if (key == "Hoehe")
            ok = ParseInt(value, design.height);
        else if (key == "Farbe")
            colour = value;
        else if (key == "Bild")
            design.picture = value;
        else if (key == "BildX")
            ok = ParseInt(value, design.pictureX);
        else if (key == "BildY")
            ok = ParseInt(value, design.pictureY);
        else
            ok = false;
        if (!ok)
            return std::nullopt;
        ++keys;
    }
    unsigned long rgb = 0;
    const auto [at, ec] = std::from_chars(colour.data(), colour.data() + colour.size(), rgb, 16);
    // Farbe must be exactly six hex digits, either case: "336699" becomes 0x336699, while "33669",
    // "33669G" and an absent Farbe fail.
    if (keys != 6 || colour.size() != 6 || ec != std::errc() || at != colour.data() + colour.size())
        return std::nullopt;
    design.background = static_cast<std::uint32_t>(rgb);
    return design;
}

void RecordDesign(const std::string& recordFile, const EarlyDesign& design) {
    // A line break in a name cannot be recorded line by line.
    if (recordFile.empty() || design.picture.find('\n') != std::string::npos)
        return;
    // An unchanged record is left untouched, so a run with the same design writes nothing.
    if (RecordedDesign(recordFile) == design)
        return;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(recordFile).parent_path(), ec);
    if (ec)
        return;
    AtomicFile out(recordFile);
    // commit runs only after open and the whole write have succeeded.
    if (out.open() && out.write(Describe(design)))
        out.commit();
}

std::unique_ptr<EarlyCanvas> StartRecordedCanvas() {
    const std::optional<EarlyDesign> design = RecordedDesign(CanvasRecordFile());
    return design ? EarlyCanvas::Start(*design) : nullptr;
}

// Start places this in an anonymous MAP_SHARED mapping, so the child's writes after fork reach the
// parent. stop is written only by the parent; truncated and failure are written by the child and
// read by ended() once the child is gone.
struct EarlyCanvas::Shared {
    std::atomic<int> rows{-1};
    // 0 while the picture is looked at, 1 drawing, 2 left alone.
    std::atomic<int> phase{0};
    std::atomic<int> stop{0};
    int truncated = 0;
    char failure[256] = {};
};

std::unique_ptr<EarlyCanvas> EarlyCanvas::Start(EarlyDesign design) {
    // The wallpaper limits of the picture decoders.
    if (design.width < 1 || design.height < 1 || design.width > kMaxPictureSide ||
        design.height > kMaxPictureSide ||
        static_cast<long long>(design.width) * design.height > kMaxPicturePixels)
        return nullptr;
    std::unique_ptr<EarlyCanvas> canvas(new EarlyCanvas(std::move(design)));
    // Four bytes a pixel: a 1920-wide canvas has 7680 bytes a line, and 1920 x 1080 needs
    // 8,294,400 bytes of pixels.
    canvas->bytesPerLine_ = std::ptrdiff_t{canvas->design_.width} * 4;
    void* shared = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return nullptr;
    canvas->shared_ = new (shared) Shared;
    canvas->memory_ = MapPixelMemory(
        static_cast<std::size_t>(canvas->bytesPerLine_) * static_cast<std::size_t>(canvas->design_.height),
        true);
    if (!canvas->memory_)
        return nullptr;
    cpu_set_t processors;
    // Read before fork, so the child can take back the whole set after the parent narrows it.
    const bool processorsKnown = ::sched_getaffinity(0, sizeof processors, &processors) == 0;
    const pid_t child = ::fork();
    if (child == 0) {
        // Nothing of the parent's is closed or flushed here.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (processorsKnown)
            ::sched_setaffinity(0, sizeof processors, &processors);
        canvas->run();
        ::_exit(0);
    }
    // When fork fails, the canvas is freed with child_ still -1, so its destructor waits for
    // nothing.
    if (child < 0)
        return nullptr;
    canvas->child_ = child;
    if (processorsKnown)
        StartOnAnotherProcessor(child, processors);
    return canvas;
}

EarlyCanvas::~EarlyCanvas() {
    // run checks stop before it starts the decode and after each batch of rows, so a decode that
    // is still running ends early.
    if (shared_)
        shared_->stop.store(1, std::memory_order_relaxed);
    wait();
    UnmapPixelMemory(memory_);
    if (shared_)
        ::munmap(shared_, sizeof(Shared));
}

std::atomic<int>& EarlyCanvas::rows() {
    return shared_->rows;
}

int EarlyCanvas::waitWhile(std::atomic<int>& value, int seen) {
    int now = value.load(std::memory_order_acquire);
    // If the value has already changed, FUTEX_WAIT returns at once. The 20 ms timeout lets waitpid
    // see an exited child, and ended() then sets rows to kEnded and a phase of 0 to 2, so neither
    // wait lasts for ever.
    while (now == seen) {
        if (::syscall(SYS_futex, FutexOf(value), FUTEX_WAIT, seen, &kLookAgain, nullptr, 0) != 0 &&
            errno == ETIMEDOUT && child_ > 0) {
            int status = 0;
            if (::waitpid(child_, &status, WNOHANG) == child_)
                ended();
        }
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

bool EarlyCanvas::drawing() {
    return waitWhile(shared_->phase, 0) == 1;
}

int EarlyCanvas::waitForRows(int seen) {
    return waitWhile(shared_->rows, seen);
}

PixelMemory* EarlyCanvas::takeMemory() {
#ifdef MADV_POPULATE_READ
    // The child's pages are mapped here at once, rather than one by one as painting and
    // encoding first touch them. Read faults map pages the child has made many at a time (the
    // kernel's fault-around), and writable, since the memory is shared.
    if (memory_)
        ::madvise(memory_->pixels, memory_->bytes, MADV_POPULATE_READ);
#endif
    PixelMemory* memory = memory_;
    memory_ = nullptr;
    return memory;
}

void EarlyCanvas::wait() {
    if (child_ <= 0)
        return;
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    ended();
}

void EarlyCanvas::ended() {
    // Cleared first, so later calls to wait() or waitWhile no longer call waitpid for this child.
    child_ = -1;
    Shared& shared = *shared_;
    // A child that went before it had ended its decode (killed, crashed) failed at it.
    if (shared.phase.load(std::memory_order_acquire) == 0)
        shared.phase.store(2, std::memory_order_release);
    else if (shared.rows.load(std::memory_order_acquire) != kEnded && shared.failure[0] == '\0')
        std::snprintf(shared.failure, sizeof shared.failure, "%s", "Das Bild konnte nicht gelesen werden.");
    // kEnded releases every waiter on rows; truncated and failure are then copied from the shared
    // block into the canvas's own members.
    shared.rows.store(kEnded, std::memory_order_release);
    truncated_ = shared.truncated != 0;
    failure_ = std::string(shared.failure, strnlen(shared.failure, sizeof shared.failure));
}

void EarlyCanvas::setRows(int row) {
    Store(shared_->rows, row);
}

void EarlyCanvas::fillBackground(int left, int top, int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    // Opaque RGB32: background 0x336699 gives 0xFF336699 in every pixel of the rectangle.
    const std::uint32_t pixel = 0xFF000000U | design_.background;
    for (int y = top; y < top + height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(memory_->pixels + y * bytesPerLine_) + left;
        std::fill(row, row + width, pixel);
    }
}

void EarlyCanvas::run() {
    const EarlyDesign& d = design_;
    // Holds what the child last published. It stays 2 unless decide(1) runs, and the end publishes
    // 2 for every path that never began drawing.
    int phase = 2;
    const auto decide = [this, &phase](int chosen) {
        phase = chosen;
        Store(shared_->phase, chosen);
    };
    const auto fail = [this](const std::string& message) {
        std::snprintf(shared_->failure, sizeof shared_->failure, "%s", message.c_str());
    };
    try {
#ifdef MADV_POPULATE_WRITE
        // Here, where it holds up nothing: the starting program goes on loading Qt.
        ::madvise(memory_->pixels, memory_->bytes, MADV_POPULATE_WRITE);
#endif
        if (d.picture.empty()) {
            fillBackground(0, 0, d.width, d.height);
            decide(1);
        } else if (PictureKindOf(d.picture) == PictureKind::Jpeg) {
            std::uint64_t fileSize = 0;
            const FilePtr file = OpenRegularFile(d.picture, fileSize);
            JpegReadJob job;
            InitErrorManager(job.err);
            if (file && JpegHeaderPhase(&job, file.get())) {
                jpeg_decompress_struct& cinfo = job.cinfo;
                const long long width = cinfo.image_width;
                const long long height = cinfo.image_height;
                // Only a colour picture that lies wholly on the canvas goes straight onto it;
                // the run's decoders take every other, and a file too short for its header.
                const bool straight =
                    (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_RGB) &&
                    d.pictureX >= 0 && d.pictureY >= 0 && d.pictureX + width <= d.width &&
                    d.pictureY + height <= d.height && fileSize >= JpegLeastBytes(cinfo);
                // The canvas's RGB32 layout, so libjpeg writes its rows straight into the pixel
                // memory.
                cinfo.out_color_space = kJpegRgb32;
                // An early end of the file ends the picture rather than failing it, and the rows
                // after it get the background.
                job.err.allowTruncated = true;
                // A stop requested before the decode starts leaves the picture to the run's
                // decoders, as a failed start does.
                if (straight && shared_->stop.load(std::memory_order_relaxed) == 0 && JpegStartPhase(&job)) {
                    const int w = static_cast<int>(width);
                    const int h = static_cast<int>(height);
                    const int x = d.pictureX;
                    const int y = d.pictureY;
                    // The four bands around the picture: a 1920 x 1080 canvas with an 800 x 600
                    // picture at (100, 200) gets rows 0-199 whole, 100 columns on the left and
                    // 1020 on the right of rows 200-799, and the last 280 rows.
                    fillBackground(0, 0, d.width, y);
                    fillBackground(0, y, x, h);
                    fillBackground(x + w, y, d.width - x - w, h);
                    fillBackground(0, y + h, d.width, d.height - y - h);
                    // Published only once all background outside the picture is final, so every
                    // row above y is already finished.
                    decide(1);
                    setRows(y);
                    JDIMENSION done = 0;
                    const PhaseResult result =
                        JpegScanPhase(&job, memory_->pixels + y * bytesPerLine_ + std::ptrdiff_t{x} * 4,
                                      bytesPerLine_, static_cast<JDIMENSION>(h), &done, [&](JDIMENSION rows) {
                                          setRows(y + static_cast<int>(rows));
                                          return shared_->stop.load(std::memory_order_relaxed) == 0;
                                      });
                    if (result == PhaseResult::Failed) {
                        fail(JpegFailureText(job.err.message));
                    } else {
                        shared_->truncated = job.err.truncated ? 1 : 0;
                        // Rows left undecoded after an early end or a stop get the background:
                        // with h 600 and done 450, the last 150 rows of the picture's columns.
                        fillBackground(x, y + static_cast<int>(done), w, h - static_cast<int>(done));
                    }
                }
            }
        }
    } catch (...) {
        // A throw before drawing began leaves the picture to the run's decoders without a failure;
        // a throw after it leaves the canvas incomplete.
        if (phase == 1)
            fail("Das Bild konnte nicht gelesen werden.");
    }
    if (phase != 1)
        decide(2);
    // Always last, whatever happened, so every waitForRows returns.
    setRows(kEnded);
}

}  // namespace zim
