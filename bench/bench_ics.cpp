// The ICS import of the editor: a file of N events read and imported into a list that already
// holds N rows, duplicate test and sort included, for appointments and for periods; the same
// file only read; a file of 20 MB read, beside the floor of only splitting it into lines; and
// recurring events expanded over two years. Runs offscreen with a list view on the model, as in
// the editor.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "bench_data.h"
#include "core/ics.h"
#include "editor/entry_lists.h"
#include "editor/ics_import.h"

namespace {

using namespace zim;

std::string Ymd(TDateTime date) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
    return text;
}

// N events over ten years, folded UIDs and the extra properties of published calendars; the
// events of the appointment file last one day, those of the period file one to three weeks.
// `padding` characters of DESCRIPTION make each event larger.
std::string IcsText(int events, bool periods, int padding = 0) {
    const TDateTime first = bench::BenchReferenceDate() - 5 * 365;
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:zimWandblatt bench\r\n";
    for (int i = 0; i < events; ++i) {
        const TDateTime start = first + (i * 37) % 3650;
        const TDateTime end = start + (periods ? 7 * (1 + i % 3) + 1 : 1);
        text +=
            "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + Ymd(start) + "\r\nDTEND;VALUE=DATE:" + Ymd(end) +
            "\r\nSUMMARY:Ereignis Nummer " + std::to_string(i) + " für Sachsen\r\n" +
            "UID:" + std::to_string(i) +
            "-525ee2aa3982e1577af0a6d63210dd027b7bdd58be0e94ecb5799152e@ferien\r\n"
            " .ics.tools\r\nURL:https://ics.tools\r\nDTSTAMP:20161231T032002Z\r\nTRANSP:TRANSPARENT\r\n" +
            (padding > 0 ? "DESCRIPTION:" + std::string(static_cast<size_t>(padding), 'x') + "\r\n" : "") +
            "END:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// N rows of the list's kind that none of the events matches.
std::vector<TListItem> ListRows(int rows, bool periods) {
    const TDateTime first = bench::BenchReferenceDate() - 5 * 365;
    std::vector<TListItem> items;
    items.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        const TDateTime date = first + (i * 53) % 3650;
        const std::string text = "Eintrag " + std::to_string(i);
        if (periods)
            items.push_back({DateToText(date), DateToText(date + 6), text, "clLime", "3"});
        else
            items.push_back({DateToText(date), text, "clYellow"});
    }
    return items;
}

class Files {
public:
    Files() : folder_(bench::MakeTempFolder("zim-bench-ics-")) {}
    ~Files() { bench::RemoveFolder(folder_); }

    const std::string& file(int events, bool periods, int padding = 0) {
        const auto key = std::make_tuple(events, periods, padding);
        auto found = files_.find(key);
        if (found == files_.end()) {
            const std::string path = folder_ + (periods ? "zeitraum-" : "termine-") + std::to_string(events) +
                                     "-" + std::to_string(padding) + ".ics";
            std::ofstream(path, std::ios::binary) << IcsText(events, periods, padding);
            found = files_.emplace(key, path).first;
        }
        return found->second;
    }

private:
    std::string folder_;
    std::map<std::tuple<int, bool, int>, std::string> files_;
};

const TICSWindow kTwoYears{EncodeDate(2025, 1, 1), EncodeDate(2026, 12, 31)};

Files& TheFiles() {
    static Files files;
    return files;
}

void Import(benchmark::State& state, bool periods) {
    const int n = static_cast<int>(state.range(0));
    const std::string& file = TheFiles().file(n, periods);
    const std::vector<TListItem> rows = ListRows(n, periods);
    TTerminRecord termin;
    termin.color = clRed;
    TVonBisRecord vonBis;
    vonBis.color = clLime;
    vonBis.mode = 3;
    const TICSImportOptions options{TBundesLand::SN, kTwoYears};
    for (auto _ : state) {
        state.PauseTiming();
        TzimEntryListView list(periods ? TEntryKind::Z : TEntryKind::T,
                               {{QStringLiteral("Datum"), 70}, {QStringLiteral("Termin"), 300}});
        list.Model()->SetItems(rows);
        state.ResumeTiming();
        const TICSImportResult result = periods ? ImportICSZeitraum(file, vonBis, options, *list.Model())
                                                : ImportICSTermine(file, termin, options, *list.Model());
        if (result.imported != n)
            state.SkipWithError("not every event was imported");
        state.PauseTiming();
        benchmark::DoNotOptimize(list.Model()->Count());
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}

void BM_ImportTermine(benchmark::State& state) {
    Import(state, false);
}
BENCHMARK(BM_ImportTermine)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_ImportZeitraum(benchmark::State& state) {
    Import(state, true);
}
BENCHMARK(BM_ImportZeitraum)
    ->RangeMultiplier(10)
    ->Range(100, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// The floor: reading the same file without a list.
void BM_ParseOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string& file = TheFiles().file(n, false);
    for (auto _ : state) {
        int events = 0;
        ParseICSFile(file, kTwoYears, [&](const TzimVCalendarRecord&) { ++events; });
        benchmark::DoNotOptimize(events);
    }
}
BENCHMARK(BM_ParseOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

// 60,000 events of about 330 bytes: a file of 20 MB.
constexpr int kLargeEvents = 60000;
constexpr int kLargePadding = 20;

void BM_Read20MB(benchmark::State& state) {
    const std::string& file = TheFiles().file(kLargeEvents, false, kLargePadding);
    state.SetBytesProcessed(0);
    for (auto _ : state) {
        int events = 0;
        ParseICSFile(file, kTwoYears, [&](const TzimVCalendarRecord&) { ++events; });
        if (events != kLargeEvents)
            state.SkipWithError("not every event was read");
    }
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    state.counters["MB"] = static_cast<double>(in.tellg()) / 1e6;
}
BENCHMARK(BM_Read20MB)->Unit(benchmark::kMillisecond);

// What any reader of that file pays at least: reading it and splitting it into lines.
void BM_Read20MBLinesOnly(benchmark::State& state) {
    const std::string& file = TheFiles().file(kLargeEvents, false, kLargePadding);
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        size_t lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_Read20MBLinesOnly)->Unit(benchmark::kMillisecond);

// 1,000 recurring events that began years before the window, with the rules calendar programs
// write (daily, weekly on some days, monthly by position, yearly), expanded over two years.
std::string RecurringText(int events) {
    static const char* const rules[] = {
        "FREQ=DAILY;INTERVAL=3",
        "FREQ=WEEKLY;BYDAY=MO,WE,FR",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;WKST=MO",
        "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
        "FREQ=MONTHLY;BYMONTHDAY=15",
        "FREQ=YEARLY",
        "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
        "FREQ=WEEKLY;UNTIL=20300101T000000Z;BYDAY=SA",
    };
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:zimWandblatt bench\r\n";
    for (int i = 0; i < events; ++i) {
        const TDateTime start = EncodeDate(2018, 1, 1) + (i * 7) % 700;
        text += "BEGIN:VEVENT\r\nUID:serie-" + std::to_string(i) +
                "\r\nDTSTART;TZID=Europe/Berlin:" + Ymd(start) +
                "T183000\r\nDTEND;TZID=Europe/Berlin:" + Ymd(start) + "T200000\r\nRRULE:" + rules[i % 8] +
                "\r\nSUMMARY:Serie " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

void BM_ExpandRecurring(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string text = RecurringText(n);
    size_t occurrences = 0;
    for (auto _ : state) {
        occurrences = 0;
        const TICSParseResult result =
            ParseICSText(text, kTwoYears, [&](const TzimVCalendarRecord&) { ++occurrences; });
        if (result.unreadable != 0)
            state.SkipWithError("a recurring event was not read");
    }
    state.counters["occurrences"] = static_cast<double>(occurrences);
    state.SetItemsProcessed(static_cast<int64_t>(occurrences) * state.iterations());
}
BENCHMARK(BM_ExpandRecurring)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
