// Start-up and save of the editor's main window over a data file of 10,000 entries: the
// window built, loaded, sorted, shown and painted once; and one save of everything. The same
// start over 1,000,000 entries (about 60 MB), which should open within 5 s.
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

    explicit EditorBench(int entries) {
        dataFile = home.root() + "zimWandblatt.ini";
        bench::BenchDataOptions options;
        options.entries = entries;
        options.reference = bench::BenchReferenceDate();
        options.standard = {{"Ausgabeverzeichnis", home.root() + "out/"}};
        bench::WriteBenchDataFile(dataFile, options);
    }
    // The command line names this fixture's file for the windows made from now on.
    EditorBench& use() {
        SetCommandLine(std::vector<std::string>{"/INIFILE=" + dataFile});
        return *this;
    }
};

EditorBench& Fixture() {
    static EditorBench fixture(10000);
    return fixture.use();
}

void OpenWindow(benchmark::State& state) {
    for (auto _ : state) {
        auto window = std::make_unique<Tam_Main>();
        window->show();
        QCoreApplication::processEvents();
        window->grab();  // paints the visible list once
        benchmark::DoNotOptimize(window.get());
        window->hide();
        // Closing is not opening: the window is freed outside the timing.
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

void BM_EditorStartup10000(benchmark::State& state) {
    Fixture();
    OpenWindow(state);
}
BENCHMARK(BM_EditorStartup10000)->Unit(benchmark::kMillisecond);

void BM_EditorStartup1000000(benchmark::State& state) {
    static EditorBench fixture(1000000);
    fixture.use();
    OpenWindow(state);
}
BENCHMARK(BM_EditorStartup1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
