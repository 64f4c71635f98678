#pragma once
// A wallpaper canvas begun before Qt is loaded, free of Qt. Decoding the background picture is
// the longest step of a display run, and loading Qt's libraries comes before anything the run
// itself does; so the display program's start reads which canvas the last run made (its
// record in the cache folder) and decodes that picture onto a new canvas in a child process
// while Qt loads. The run takes the canvas only when its own design turns out the same;
// otherwise it drops it and makes its own.

#include <sys/types.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/gfx/pixel_memory.h"

namespace zim {

// What lies under the calendar: the canvas size, the background colour and the background
// picture at its place.
struct EarlyDesign {
    int width = 0;
    int height = 0;
    // 0xRRGGBB.
    std::uint32_t background = 0xFFFFFF;
    // Empty: no picture.
    std::string picture;
    int pictureX = 0;
    int pictureY = 0;

    bool operator==(const EarlyDesign& other) const = default;
};

// The record of the last run's canvas: "$XDG_CACHE_HOME/zimWandblatt/Leinwand", with
// $HOME/.cache where XDG_CACHE_HOME is not set; empty without either.
std::string CanvasRecordFile();
// The design recorded by the last run; none when the record is missing or damaged.
std::optional<EarlyDesign> RecordedDesign(const std::string& recordFile);
// Records the design of a run; the file is written only when it changes. Failures are ignored:
// without a record the next run only starts later.
void RecordDesign(const std::string& recordFile, const EarlyDesign& design);

class EarlyCanvas;
// The canvas of the design the last run recorded, begun as EarlyCanvas::Start begins it; null
// without a record.
std::unique_ptr<EarlyCanvas> StartRecordedCanvas();

class EarlyCanvas {
public:
    // rows() after the decode has ended, however it ended.
    static constexpr int kEnded = INT_MAX;

    // Starts making the canvas and decoding onto it in a child process: a thread would share the
    // address space that the program's loading of Qt rewrites page by page, and every such
    // change would have to be flushed from the other processor as well. The pixels lie in
    // memory both processes share. Null when the size is beyond the wallpaper limits or the
    // memory or the process cannot be had.
    static std::unique_ptr<EarlyCanvas> Start(EarlyDesign design);
    // Stops a decode that still runs, waits for the child and frees the pixels unless taken.
    ~EarlyCanvas();
    EarlyCanvas(const EarlyCanvas&) = delete;
    EarlyCanvas& operator=(const EarlyCanvas&) = delete;

    const EarlyDesign& design() const { return design_; }
    // Waits until the decode has either begun drawing onto the canvas (true) or left the picture
    // alone (false: not a JPEG it decodes straight, not wholly on the canvas, a damaged header),
    // which is then the run's own decoders' to read and to report on.
    bool drawing();
    // The rows of the canvas above this are final (background and picture); -1 before drawing
    // begins, kEnded once the decode has ended.
    std::atomic<int>& rows();
    // Waits until rows() is no longer `seen` and returns it.
    int waitForRows(int seen);
    std::ptrdiff_t bytesPerLine() const { return bytesPerLine_; }
    // The pixel memory (RGB32, 0xffRRGGBB), for UnmapPixelMemory; the canvas no longer frees it,
    // but the decode may write into it until the canvas is destroyed or wait() has returned.
    PixelMemory* takeMemory();
    // Waits for the end of the decode. Then: the file ended early (the rows after it have the
    // background colour), or the failure's message, empty after a decode that did not fail.
    void wait();
    bool truncated() const { return truncated_; }
    const std::string& failure() const { return failure_; }

    struct Shared;

private:
    explicit EarlyCanvas(EarlyDesign design) : design_(std::move(design)) {}
    void run();
    void fillBackground(int left, int top, int width, int height);
    void setRows(int row);
    // Waits until the value is no longer `seen`, looking now and then whether the child is gone.
    int waitWhile(std::atomic<int>& value, int seen);
    // Takes the outcome once the child is gone; a decode it left unfinished has failed.
    void ended();

    EarlyDesign design_;
    PixelMemory* memory_ = nullptr;
    std::ptrdiff_t bytesPerLine_ = 0;
    // Rows, phase and outcome, in memory shared with the child.
    Shared* shared_ = nullptr;
    pid_t child_ = -1;
    bool truncated_ = false;
    std::string failure_;
};

}  // namespace zim
