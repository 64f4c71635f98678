// Memory that decoding takes, bounded by what is shown and not by what a header claims. Each
// decode runs in a child process whose peak resident size (getrusage) is measured from the
// moment it starts, so neither the other tests nor the fixtures' own work count.

#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "gfx/picture_builders.h"
#include "support/child_memory.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace zim {
namespace {

using namespace test;

using test::ChildRun;
using test::kMiB;
using test::RunInChild;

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

// Day pictures far longer than wide (or wider than long): each side is sampled on its own, so
// the picture comes at least as large as its cell and less than twice the cell in each
// direction, where keeping the short side whole once kept every row of the long one.
TEST_F(PicturesTest, NarrowDayPicturesAreDecodedToTheirCellInEachDirection) {
    const QSize cell(100, 80);
    const QRgb top = qRgb(0x20, 0x20, 0x20);
    const QRgb bottom = qRgb(0xE0, 0xE0, 0xE0);
    struct Case {
        std::string name;
        QSize size;
        std::function<void(const std::string&)> write;
    };
    // A run-length bitmap of 1,080 bytes: the rows it codes are the picture's top (its rows run
    // bottom-up, so the rest of it is colour 0). The header claims 8 x 33,000,000 points.
    const auto rleBitmap = [&](const std::string& path) {
        Bytes runs;
        for (int row = 0; row < 255; ++row) {
            const Bytes line = {8, 1, 0, 0};
            runs.insert(runs.end(), line.begin(), line.end());
        }
        runs.insert(runs.end(), {0, 1});
        writeFile(path, ToString(BuildRleBmp(8, 8, 33000000, runs, true)));
    };
    const auto greyPng = [](int width, int height) {
        return [width, height](const std::string& path) {
            const std::vector<std::uint8_t> dark(static_cast<std::size_t>(width), 0x20);
            const std::vector<std::uint8_t> light(static_cast<std::size_t>(width), 0xE0);
            WriteGreyPngByRows(path, width, height,
                               [&](int y) { return (y < height / 2 ? dark : light).data(); });
        };
    };
    const auto colourJpeg = [](int width, int height) {
        return [width, height](const std::string& path) {
            const std::vector<std::uint8_t> dark(3 * static_cast<std::size_t>(width), 0x20);
            const std::vector<std::uint8_t> light(3 * static_cast<std::size_t>(width), 0xE0);
            WriteJpegByRows(path, width, height, false, 90,
                            [&](int y) { return (y < height / 2 ? dark : light).data(); });
        };
    };
    const Case cases[] = {
        {"schmal.bmp", {8, 33000000}, rleBitmap},
        {"schmal.png", {99, 1000000}, greyPng(99, 1000000)},
        {"breit.png", {1000000, 99}, greyPng(1000000, 99)},
        {"schmal.jpg", {16, 65000}, colourJpeg(16, 65000)},
        {"breit.jpg", {65000, 16}, colourJpeg(65000, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + c.name;
        c.write(path);
        const ChildRun run = RunInChild([&] {
            PictureRequest request;
            request.atLeast = cell;
            const PicturePart part = DecodePicture(path, request);
            const QSize got = part.image.size();
            std::string wrong;
            for (const auto& [side, want, have] : {std::tuple{"width", cell.width(), c.size.width()},
                                                   std::tuple{"height", cell.height(), c.size.height()}}) {
                const int value = side == std::string("width") ? got.width() : got.height();
                if (value < std::min(want, have) || value >= 2 * want)
                    wrong += std::string(side) + " " + std::to_string(value) + " ";
            }
            if (!wrong.empty() || part.pictureSize != c.size)
                return wrong + "of " + std::to_string(got.width()) + " x " + std::to_string(got.height());
            // The bitmap's coded rows are its top; the other pictures are dark above, light below.
            const bool bitmap = c.name.ends_with(".bmp");
            const QRgb first = part.image.pixel(0, 0);
            const QRgb last = part.image.pixel(got.width() - 1, got.height() - 1);
            const auto near = [](QRgb a, QRgb b) { return std::abs(qGray(a) - qGray(b)) <= 8; };
            if (bitmap ? first != RleColour(1) || last != RleColour(0)
                       : !near(first, top) || !near(last, bottom))
                return std::string("wrong colours");
            return std::string();
        });
        ASSERT_TRUE(run.reported);
        EXPECT_EQ(run.outcome, "");
        // Each picture holds 264 to 396 MB at full size and 2 to 4 MB at a sixteenth of a side.
        EXPECT_LT(run.growthKib, 32 * kMiB);
    }
}

// A data file of 50 MB, nearly all of it one note line: read and painted within ten times its
// size. Only the part of the line that can reach the wallpaper is laid out as text.
TEST_F(PicturesTest, ALongNoteLineIsPaintedInMemoryInProportionToTheFile) {
    const std::string data = root() + "zimWandblatt.ini";
    std::string words;
    words.reserve(50u << 20);
    while (words.size() < (50u << 20))
        words += "Notiz ";
    writeFile(data, "[Standard]\nBreite=1920\nHoehe=1080\nAusgabeAls=1\nAusgabeverzeichnis=" + root() +
                        "\n[Notiz]\n0000=" + words + "\n0001=zweite Zeile\n");
    const long fileKib = static_cast<long>(words.size() / 1024);
    // Without the blank at its end, which the reading trims.
    const std::size_t lineLength = words.size() - 1;
    words = std::string();
    const ChildRun run = RunInChild([&] {
        // Painting needs the application object; the child makes its own, offscreen.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        const QGuiApplication application(argc, argv);
        TzimWandblattIni producer(data);
        if (producer.NoteLines.size() != 2 || producer.NoteLines[0].size() != lineLength)
            return std::string("note not read whole");
        return producer.Produce(nullptr) ? std::string() : std::string("not produced");
    });
    ASSERT_TRUE(run.reported);
    EXPECT_EQ(run.outcome, "");
    EXPECT_LT(run.growthKib, 10 * fileKib);
    // The line starts in the note's box at the top left of the wallpaper.
    QImage wallpaper;
    LoadJpeg(wallpaper, root() + "zimWandblatt.jpg");
    EXPECT_EQ(wallpaper.size(), QSize(1920, 1080));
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
