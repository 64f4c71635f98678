// One painting of the calendar onto a 1920 x 1080 canvas, without reading a picture or
// writing a file: the part of a display run that is neither decoding nor encoding.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_data.h"
#include "core/command_line.h"
#include "core/day_model.h"
#include "core/gfx/canvas.h"
#include "core/gfx/producer.h"
#include "platform/ini_file.h"

namespace zim::bench {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A data file of `entries` entries with a design that fills a full-HD screen.
std::string MakeDataFile(const std::string& folder, int entries) {
    BenchDataOptions options;
    options.entries = entries;
    options.reference = BenchReferenceDate();
    options.standard = {{"Breite", std::to_string(kWidth)},
                        {"Hoehe", std::to_string(kHeight)},
                        {"XOffset", "300"},
                        {"YOffset", "300"},
                        {"TagBreite", "200"},
                        {"TagHoehe", "150"},
                        {"Ausgabeverzeichnis", folder + "out/"}};
    const std::string path = folder + "zimWandblatt-" + std::to_string(entries) + ".ini";
    WriteBenchDataFile(path, options);
    return path;
}

// Paints the window of the reference date the way a production does, minus picture and file.
// `withEntries` false paints the grid alone (the editor's design preview).
void PaintCalendar(benchmark::State& state, bool withEntries) {
    const std::string folder = MakeTempFolder("zim-bench-paint");
    const std::string dataFile = MakeDataFile(folder, static_cast<int>(state.range(0)));
    const IniFile entries(dataFile);
    LoadEntryKeys(entries);

    TzimWandblattIni producer(dataFile);
    producer.LoadDesign(dataFile);
    producer.SetDate(BenchReferenceDate());
    producer.BackgroundPicture.clear();
    QImage bitmap = MakeCanvasImage(producer.Breite, producer.Hoehe);
    for (auto _ : state) {
        ImageCanvas canvas(bitmap);
        TFontSpec font;
        font.name = "Arial";
        font.size = 8;
        canvas.setFont(font);
        producer.SetCanvas(&canvas);
        if (withEntries) {
            TzimWandblattIni* p = &producer;
            producer.SetDayFill(
                [p, &entries](TKalenderTagRecord& day) { FillDayFromRecord(&entries, day, p->Bundesland); });
        } else {
            producer.SetDayFill(nullptr);
        }
        producer.Paint();
        producer.SetCanvas(nullptr);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.counters["width"] = bitmap.width();
    state.counters["height"] = bitmap.height();
    RemoveFolder(folder);
}

void BM_PaintWithEntries(benchmark::State& state) {
    PaintCalendar(state, true);
}
BENCHMARK(BM_PaintWithEntries)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PaintGridOnly(benchmark::State& state) {
    PaintCalendar(state, false);
}
BENCHMARK(BM_PaintGridOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

// Points HOME and the XDG folders at a temporary folder, so that nothing of the real user's
// files or desktop is read or written.
class TempHomeEnvironment {
public:
    TempHomeEnvironment() : root_(MakeTempFolder("zim-bench-home")) {
        for (const char* sub : {"Dokumente", "Bilder", "config", "data", "runtime"})
            std::filesystem::create_directories(root_ + sub);
        std::filesystem::permissions(root_ + "runtime", std::filesystem::perms::owner_all);
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "runtime").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (root_ + "Dokumente").c_str(), 1);
        setenv("XDG_PICTURES_DIR", (root_ + "Bilder").c_str(), 1);
        std::ofstream(root_ + "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                          "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                                "DESKTOP_SESSION", "KDE_FULL_SESSION", "SWAYSOCK"})
            unsetenv(var);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~TempHomeEnvironment() { RemoveFolder(root_); }
    TempHomeEnvironment(const TempHomeEnvironment&) = delete;
    TempHomeEnvironment& operator=(const TempHomeEnvironment&) = delete;

private:
    std::string root_;
};

}  // namespace
}  // namespace zim::bench

int main(int argc, char** argv) {
    const zim::bench::TempHomeEnvironment home;
    // Fonts need a GUI application; the offscreen platform needs no display.
    QGuiApplication app(argc, argv);
    zim::SetCommandLine({"/Systemdatum=" + zim::DateToText(zim::bench::BenchReferenceDate())});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
