// Start-up and save of the editor's main window over a data file of 10,000 entries: the
// window built, loaded, sorted, shown and painted once; and one save of everything.
// Runs offscreen in the tests' temporary home.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "bench_data.h"
#include "core/command_line.h"
#include "editor/main_window.h"
#include "support/temp_home.h"

namespace {

using namespace zim;

struct EditorBench {
    test::TempHomeFolder home;
    std::string dataFile;

    EditorBench() {
        dataFile = home.root() + "zimWandblatt.ini";
        bench::BenchDataOptions options;
        options.entries = 10000;
        options.reference = bench::BenchReferenceDate();
        options.standard = {{"Ausgabeverzeichnis", home.root() + "out/"}};
        bench::WriteBenchDataFile(dataFile, options);
        SetCommandLine(std::vector<std::string>{"/INIFILE=" + dataFile});
    }
};

EditorBench& Fixture() {
    static EditorBench fixture;
    return fixture;
}

void BM_EditorStartup10000(benchmark::State& state) {
    Fixture();
    for (auto _ : state) {
        auto window = std::make_unique<Tam_Main>();
        window->show();
        QCoreApplication::processEvents();
        window->grab();  // paints the visible list once
        benchmark::DoNotOptimize(window.get());
        window->hide();
    }
}
BENCHMARK(BM_EditorStartup10000)->Unit(benchmark::kMillisecond);

void BM_EditorSave10000(benchmark::State& state) {
    Fixture();
    Tam_Main window;
    for (auto _ : state) {
        window.SetModified(true);
        window.SaveData();
    }
}
BENCHMARK(BM_EditorSave10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
