// The day model over data files of growing size: the 28 days of one window (what every
// rendering asks of it), and loading and saving a large file as the editor does.
//
// Goal: FillDay for 28 days grows linearly with the entries and stays well under 100 ms
// at 10,000 entries.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_data.h"
#include "core/day_model.h"
#include "core/entries.h"
#include "platform/ini_file.h"

namespace zim::bench {
namespace {

constexpr int kWindowDays = 28;

// A data file of `entries` entries in a temporary folder, removed again at the end.
class DataFile {
public:
    explicit DataFile(int entries) : folder_(MakeTempFolder("zim-bench")) {
        BenchDataOptions options;
        options.entries = entries;
        options.reference = BenchReferenceDate();
        path_ = folder_ + "zimWandblatt.ini";
        WriteBenchDataFile(path_, options);
    }
    ~DataFile() { RemoveFolder(folder_); }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string path_;
};

// The 28 days of one window, each filled as a rendering fills it.
size_t FillWindow(const IniFile& ini) {
    const TDateTime reference = BenchReferenceDate();
    const TDateTime start = DisplayWindowStart(reference, 0);
    size_t textBytes = 0;
    for (int i = 0; i < kWindowDays; ++i) {
        TKalenderTagRecord day;
        day.Date = start + i;
        day.ReferenceDate = reference;
        FillDayFromRecord(&ini, day, TBundesLand::BY);
        textBytes += day.Texts.size();
        benchmark::DoNotOptimize(day);
    }
    return textBytes;
}

void BM_FillDayWindow(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const DataFile data(entries);
    const IniFile ini(data.path());
    LoadEntryKeys(ini);
    size_t textBytes = 0;
    for (auto _ : state)
        textBytes = FillWindow(ini);
    state.SetComplexityN(entries);
    state.counters["text_bytes"] = static_cast<double>(textBytes);
    // Time of one entry tested against one day.
    state.counters["per_entry_day"] =
        benchmark::Counter(static_cast<double>(entries) * kWindowDays,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillDayWindow)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A file without entries: what is left is the countdown, ten years of days counted for each of
// the 28 days.
void BM_FillDayWindowNoEntries(benchmark::State& state) {
    const DataFile data(0);
    const IniFile ini(data.path());
    LoadEntryKeys(ini);
    for (auto _ : state)
        benchmark::DoNotOptimize(FillWindow(ini));
}
BENCHMARK(BM_FillDayWindowNoEntries)->Unit(benchmark::kMillisecond);

// Reading the file from disk into memory and taking every entry and the note into lists,
// as the editor does when it starts.
void BM_LoadEntries(benchmark::State& state) {
    const DataFile data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const IniFile ini(data.path());
        TEntryData entries = LoadEntries(ini);
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_LoadEntries)->Arg(10000)->Unit(benchmark::kMillisecond);

// Writing every list back and saving the file (temporary file, flush to disk, rename), as the
// editor does when it saves.
void BM_SaveEntries(benchmark::State& state) {
    const DataFile data(static_cast<int>(state.range(0)));
    const auto source = std::make_unique<IniFile>(data.path());
    const TEntryData entries = LoadEntries(*source);
    IniFile ini(data.path());
    for (auto _ : state) {
        SaveEntries(ini, entries);
        ini.save();
    }
}
BENCHMARK(BM_SaveEntries)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zim::bench

BENCHMARK_MAIN();
