// One step of the navigator as its window makes it, on the desktop the environment names: the
// entries file read again and the calendar of another date produced and installed. Run by
// bench/gnome_runs.sh inside a private GNOME session, once with the desktop's settings written
// through GSettings and once with a no-op install command.
//
//   bench_navigator_step DATAFILE [benchmark options]

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <string>

#include "core/command_line.h"
#include "core/date_time.h"
#include "core/day_model.h"
#include "core/gfx/producer.h"
#include "platform/ini_file.h"

namespace {

std::string gDataFile;

void BM_NavigatorStep(benchmark::State& state) {
    zim::TzimWandblattIni producer(gDataFile);
    auto entries = std::make_unique<zim::IniFile>(gDataFile);
    zim::LoadEntryKeys(*entries);
    zim::TDateTime date = zim::CurrentDate();
    for (auto _ : state) {
        entries->reload();
        date += 7;
        producer.ProduceForDate(
            [&](zim::TKalenderTagRecord& day) {
                zim::FillDayFromRecord(entries.get(), day, producer.Bundesland);
            },
            date);
    }
}
BENCHMARK(BM_NavigatorStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bench_navigator_step DATAFILE [benchmark options]\n", stderr);
        return 2;
    }
    gDataFile = argv[1];
    QGuiApplication app(argc, argv);
    zim::SetCommandLine({"/INIFILE=" + gDataFile});
    int rest = argc - 1;
    benchmark::Initialize(&rest, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
