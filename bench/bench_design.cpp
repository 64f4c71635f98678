// The design dialog on a 1920 x 1080 screen: one refresh of its preview (painting the selected
// picture's design with the sample days onto the screen-sized bitmap and showing it fitted),
// and opening the dialog on a folder of 200 pictures (the list filled, today's picture selected
// and painted once). Beside them, as their floor, decoding the background picture alone.
// Runs offscreen on a screen of 1920 x 1080, in the tests' temporary home.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_data.h"
#include "core/command_line.h"
#include "core/gfx/pictures.h"
#include "editor/design_dialog.h"
#include "editor/graphics.h"
#include "support/temp_home.h"

namespace zim::bench {
namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 200;

// A picture like a photograph: smooth gradients with grain, so that JPEG has real work.
QImage MakePhoto(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 4711;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 27) - 16;
            const auto channel = [&](int v) { return std::clamp(v + grain, 0, 255); };
            row[x] = qRgb(channel(30 + 200 * y / height), channel(90 + 100 * x / width),
                          channel(220 - 160 * (x + y) / (width + height)));
        }
    }
    return image;
}

// A data file over a folder of 200 JPEG pictures of 1920 x 1080, the calendar at the lower
// right as the demo has it.
struct DesignBench {
    test::TempHomeFolder home;
    std::string pictures;
    std::string dataFile;

    DesignBench() {
        const std::string& folder = home.root();
        pictures = folder + "Bilder/";
        fs::create_directories(pictures);
        const std::string first = pictures + "bild000.jpg";
        WriteJpeg(MakePhoto(1920, 1080), first, 90);
        for (int i = 1; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "bild%03d.jpg", i);
            fs::copy_file(first, pictures + name);
        }
        dataFile = folder + "zimWandblatt.ini";
        BenchDataOptions options;
        options.reference = BenchReferenceDate();
        options.standard = {{"GrafikV", pictures}, {"Breite", "1920"},
                            {"Hoehe", "1080"},     {"XOffset", "1240"},
                            {"YOffset", "600"},    {"TagBreite", "80"},
                            {"TagHoehe", "60"},    {"AusgabeAls", "1"},
                            {"FarbeHG", "clTeal"}, {"Ausgabeverzeichnis", folder + "out/"}};
        WriteBenchDataFile(dataFile, options);
        SetCommandLine(std::vector<std::string>{"/INIFILE=" + dataFile, "/Systemdatum=11.03.2024"});
    }

    std::string picture() const { return pictures + "bild000.jpg"; }
};

DesignBench& Fixture() {
    static DesignBench fixture;
    return fixture;
}

// One refresh of the preview as a change of a value triggers it, on the page given by the
// argument: 0 "Wallpaper" (the countdown sample), 3 "Terminfarben" (the five sample entries).
void BM_DesignPreviewRefresh(benchmark::State& state) {
    Fixture();
    Tam_Design dialog;
    dialog.resize(1920, 1040);
    dialog.show();
    QCoreApplication::processEvents();
    dialog.pc->setCurrentIndex(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        dialog.RefreshPreview();
        // The fitted preview as the screen shows it.
        dialog.im_Preview->repaint();
        benchmark::DoNotOptimize(dialog.PreviewBitmap().constBits());
    }
    state.counters["bitmap_width"] = dialog.PreviewBitmap().width();
    state.counters["bitmap_height"] = dialog.PreviewBitmap().height();
}
// The picture decodes on a second thread: CPU time counts the whole process.
BENCHMARK(BM_DesignPreviewRefresh)->Arg(0)->Arg(3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Opening on the folder of 200 pictures: the producer reads the data file and the folder, the
// list shows the names; showing the dialog selects today's picture and paints it once.
void BM_DesignOpen200(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        auto dialog = std::make_unique<Tam_Design>();
        dialog->resize(1920, 1040);
        dialog->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(dialog->lb->count());
    }
}
BENCHMARK(BM_DesignOpen200)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// The list alone: no picture is decoded to fill it.
void BM_DesignListOnly200(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        Tam_Design dialog;
        benchmark::DoNotOptimize(dialog.lb->count());
    }
}
BENCHMARK(BM_DesignListOnly200)->Unit(benchmark::kMillisecond);

// The floor of a refresh: decoding the selected picture.
void BM_DecodeBackground(benchmark::State& state) {
    const std::string file = Fixture().picture();
    for (auto _ : state) {
        QImage picture;
        LoadPicture(picture, file);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_DecodeBackground)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zim::bench

int main(int argc, char** argv) {
    // An offscreen screen of 1920 x 1080: the preview bitmap takes the screen's size.
    const std::string config =
        (std::filesystem::temp_directory_path() / "zim-bench-design-screen.json").string();
    {
        std::ofstream out(config);
        out << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(config);
    return 0;
}
