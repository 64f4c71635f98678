// Memory that decoding takes, bounded by what is shown and not by what a header claims. Each
// decode runs in a child process whose peak resident size (getrusage) is measured from the
// moment it starts, so neither the other tests nor the fixtures' own work count.

#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "gfx/picture_builders.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace zim {
namespace {

using namespace test;

constexpr long kMiB = 1024;  // ru_maxrss counts KiB

struct ChildRun {
    bool reported = false;
    long growthKib = 0;   // peak resident size above the size at the start
    std::string outcome;  // what `work` returned, or the failure it threw
};

long ResidentKib() {
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `work` in a child process and measures the peak of its resident size from the start of
// the work on. The high-water mark the child inherits is reset first (clear_refs, value 5).
ChildRun RunInChild(const std::function<std::string()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        std::string outcome;
        long start = 0;
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";
            reset.flush();
            if (!reset)
                outcome = "the peak resident size cannot be reset";
        }
        start = ResidentKib();
        if (outcome.empty()) {
            try {
                outcome = work();
            } catch (const std::exception& e) {
                outcome = std::string("failure: ") + e.what();
            }
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const std::string report = std::to_string(usage.ru_maxrss - start) + "\n" + outcome;
        const ssize_t written = write(pipeEnds[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    const std::size_t newline = report.find('\n');
    if (pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && newline != std::string::npos) {
        run.reported = true;
        run.growthKib = std::stol(report.substr(0, newline));
        run.outcome = report.substr(newline + 1);
    }
    return run;
}

const QRect kWallpaper(0, 0, 1920, 1080);

// Small files whose headers claim 16384 x 16384 pixels: refused or decoded with memory for the
// wallpaper at most, where a decode of the claim would take gigabytes.
TEST_F(PicturesTest, TinyFilesClaimingHugePicturesTakeLittleMemory) {
    const std::string cmyk = root() + "cmyk.jpg";
    WriteTestJpeg(cmyk, 16, 16, 4, JCS_CMYK, JCS_CMYK, true,
                  [](int, int) { return std::vector<int>(4, 90); });
    const std::string ycc = root() + "ycc.jpg";
    WriteTestJpeg(ycc, 16, 16, 3, JCS_RGB, JCS_YCbCr, false,
                  [](int, int) { return std::vector<int>(3, 90); });
    // Bytes after the end of the picture make the file long enough to be taken at its word.
    const std::string padding(700000, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        const char* outcome;  // the start of the failure text, or "" for a decode
    };
    const Case cases[] = {
        {"progressive_cmyk.jpg", WithClaimedJpegSize(readFile(cmyk), 16384, 16384),
         "failure: Die Datei ist mit"},
        {"baseline.jpg", WithClaimedJpegSize(readFile(ycc), 16384, 16384), "failure: Die Datei ist mit"},
        {"progressive_cmyk_padded.jpg", WithClaimedJpegSize(readFile(cmyk), 16384, 16384) + padding,
         "failure: Fehler im JPEG-Bild"},
        {"baseline_padded.jpg", WithClaimedJpegSize(readFile(ycc), 16384, 16384) + padding, ""},
        {"rgb.png", WithClaimedPngSize(readFile(WriteValidPng("ok.png")), 16384, 16384),
         "failure: Die Datei ist mit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + c.name;
        writeFile(path, c.bytes);
        const ChildRun run = RunInChild([&] {
            PictureRequest request;
            request.region = kWallpaper;
            request.allowTruncated = true;
            const PicturePart part = DecodePicture(path, request);
            return part.image.size() == kWallpaper.size() ? std::string() : std::string("wrong size");
        });
        ASSERT_TRUE(run.reported);
        EXPECT_TRUE(run.outcome.starts_with(c.outcome)) << run.outcome;
        if (!*c.outcome)
            EXPECT_EQ(run.outcome, "");
        // The wallpaper itself is 8 MB; the claim would be 1 to 2 GB.
        EXPECT_LT(run.growthKib, 64 * kMiB);
    }
}

TEST_F(PicturesTest, AWallpaperSizeBeyondTheLimitIsRefusedBeforeMemoryIsTaken) {
    const std::string data = root() + "zimWandblatt.ini";
    writeFile(data, "[Standard]\nBreite=70000\nHoehe=70000\nAusgabeverzeichnis=" + root() + "\n");
    const ChildRun run = RunInChild([&] {
        TzimWandblattIni producer(data);
        producer.Produce(nullptr);
        return std::string("produced");
    });
    ASSERT_TRUE(run.reported);
    EXPECT_TRUE(run.outcome.starts_with("failure: Ein Hintergrundbild von 70000 × 70000 Punkten"))
        << run.outcome;
    EXPECT_LT(run.growthKib, 64 * kMiB);
}

// A real photo of 16384 x 16384 pixels as a background: the part on the wallpaper decodes, in
// a fraction of the 1 GiB the whole picture takes.
TEST_F(PicturesTest, AHugeBackgroundDecodesItsVisiblePartInLittleMemory) {
    constexpr int kSide = 16384;
    const QRgb quarters[4] = {qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 40, 220), qRgb(230, 220, 30)};
    std::vector<std::uint8_t> top(3 * kSide);
    std::vector<std::uint8_t> bottom(3 * kSide);
    for (int x = 0; x < kSide; ++x) {
        for (int half = 0; half < 2; ++half) {
            const QRgb c = quarters[2 * half + (x < kSide / 2 ? 0 : 1)];
            std::uint8_t* p = (half ? bottom : top).data() + 3 * x;
            p[0] = static_cast<std::uint8_t>(qRed(c));
            p[1] = static_cast<std::uint8_t>(qGreen(c));
            p[2] = static_cast<std::uint8_t>(qBlue(c));
        }
    }
    const std::string path = root() + "riesig.jpg";
    WriteJpegByRows(path, kSide, kSide, false, 75,
                    [&](int y) { return (y < kSide / 2 ? top : bottom).data(); });
    // The wallpaper's part around the middle, where the four quarters meet.
    const QRect shown(kSide / 2 - 960, kSide / 2 - 540, 1920, 1080);
    const ChildRun run = RunInChild([&] {
        PictureRequest request;
        request.region = shown;
        const PicturePart part = DecodePicture(path, request);
        if (part.pictureSize != QSize(kSide, kSide) || part.truncated ||
            part.image.height() != shown.height() || part.origin.x() > shown.left() ||
            part.origin.x() + part.image.width() < shown.right() + 1)
            return std::string("wrong part");
        std::string wrong;
        const QPoint probes[4] = {shown.topLeft() + QPoint(100, 100), shown.topRight() + QPoint(-100, 100),
                                  shown.bottomLeft() + QPoint(100, -100),
                                  shown.bottomRight() + QPoint(-100, -100)};
        for (int i = 0; i < 4; ++i) {
            const QRgb got = part.image.pixel(probes[i] - part.origin);
            if (std::abs(qRed(got) - qRed(quarters[i])) > 8 ||
                std::abs(qGreen(got) - qGreen(quarters[i])) > 8 ||
                std::abs(qBlue(got) - qBlue(quarters[i])) > 8)
                wrong += "quarter " + std::to_string(i) + " ";
        }
        return wrong;
    });
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.outcome, "");
    EXPECT_LT(run.growthKib, 128 * kMiB);
}

}  // namespace
}  // namespace zim
