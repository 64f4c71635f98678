// One painting of the calendar onto a 1920 x 1080 canvas, without reading a picture or
// writing a file: the part of a display run that is neither decoding nor encoding. Beside it
// the picture steps of a display run (new canvas, decoding the background, writing the
// wallpaper) and, as their floor, libjpeg decoding and encoding the same picture in memory.

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_data.h"
#include "core/command_line.h"
#include "core/day_model.h"
#include "core/gfx/canvas.h"
#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "platform/ini_file.h"
#include "support/temp_home.h"

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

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

// A 3840 x 2160 wallpaper with the design scaled up and cyclic entries of 2 to 60 days, which
// put about 150 entries on every day at 10,000 entries: far more than a cell shows.
void BM_PaintDenseDays(benchmark::State& state) {
    const std::string folder = MakeTempFolder("zim-bench-dense");
    BenchDataOptions options;
    options.entries = static_cast<int>(state.range(0));
    options.reference = BenchReferenceDate();
    options.cycleDaysMin = 2;
    options.cycleDaysMax = 60;
    options.standard = {{"Breite", "3840"}, {"Hoehe", "2160"},    {"XOffset", "600"},
                        {"YOffset", "600"}, {"TagBreite", "400"}, {"TagHoehe", "300"},
                        {"NotizX", "200"},  {"NotizY", "200"},    {"Ausgabeverzeichnis", folder + "out/"}};
    const std::string dataFile = folder + "dicht.ini";
    WriteBenchDataFile(dataFile, options);
    const IniFile entries(dataFile);
    LoadEntryKeys(entries);
    TzimWandblattIni producer(dataFile);
    producer.LoadDesign(dataFile);
    producer.SetDate(BenchReferenceDate());
    producer.BackgroundPicture.clear();
    // The days filled once: the loop times the painting of the cells alone.
    std::map<int, TKalenderTagRecord> filled;
    std::size_t shown = 0;
    for (int i = 0; i < 28; ++i) {
        TKalenderTagRecord day;
        day.Date = producer.StartDate + i;
        day.ReferenceDate = BenchReferenceDate();
        FillDayFromRecord(&entries, day, producer.Bundesland);
        shown += static_cast<std::size_t>(std::count(day.Texts.begin(), day.Texts.end(), ';'));
        filled[static_cast<int>(day.Date)] = day;
    }
    QImage bitmap = MakeCanvasImage(producer.Breite, producer.Hoehe);
    for (auto _ : state) {
        ImageCanvas canvas(bitmap);
        TFontSpec font;
        font.name = "Arial";
        font.size = 8;
        canvas.setFont(font);
        producer.SetCanvas(&canvas);
        producer.SetDayFill([&filled](TKalenderTagRecord& day) { day = filled[static_cast<int>(day.Date)]; });
        producer.Paint();
        producer.SetCanvas(nullptr);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
    state.counters["entries_per_day"] = static_cast<double>(shown) / 28;
    RemoveFolder(folder);
}
BENCHMARK(BM_PaintDenseDays)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A picture like a photograph: smooth colour gradients with grain, so that JPEG has real work.
QImage MakeBackground(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 27) - 16;
            const auto channel = [&](int v) { return std::clamp(v + grain, 0, 255); };
            row[x] = qRgb(channel(40 + 180 * x / width), channel(60 + 120 * y / height),
                          channel(200 - 150 * (x + y) / (width + height)));
        }
    }
    return image;
}

// The background picture of the given size as a JPEG file of quality 90, written once.
const std::string& BackgroundFile(const std::string& folder, int width, int height) {
    static std::map<std::pair<int, int>, std::string> files;
    auto& file = files[{width, height}];
    if (file.empty()) {
        file = folder + "hintergrund-" + std::to_string(width) + "x" + std::to_string(height) + ".jpg";
        WriteJpeg(MakeBackground(width, height), file, 90);
    }
    return file;
}

std::string& BenchFolder() {
    static std::string folder = MakeTempFolder("zim-bench-pictures");
    return folder;
}

void SetPixels(benchmark::State& state, int width, int height) {
    state.counters["Mpixel"] = static_cast<double>(width) * height / 1e6;
}

void BM_NewCanvas(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    for (auto _ : state) {
        QImage canvas = MakeCanvasImage(w, h);
        benchmark::DoNotOptimize(canvas.constBits());
    }
    SetPixels(state, w, h);
}
BENCHMARK(BM_NewCanvas)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Our decoder: the picture as the painter loads it.
void BM_LoadBackground(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string& file = BackgroundFile(BenchFolder(), w, h);
    for (auto _ : state) {
        QImage picture;
        LoadPicture(picture, file);
        benchmark::DoNotOptimize(picture.constBits());
    }
    SetPixels(state, w, h);
}
BENCHMARK(BM_LoadBackground)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Floor of decoding: libjpeg alone, RGB rows into one reused row buffer.
void BM_LibjpegDecode(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string& file = BackgroundFile(BenchFolder(), w, h);
    for (auto _ : state) {
        FILE* in = std::fopen(file.c_str(), "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        std::vector<JSAMPLE> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
        JSAMPROW rows[1] = {row.data()};
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
        benchmark::DoNotOptimize(row.data());
    }
    SetPixels(state, w, h);
}
BENCHMARK(BM_LibjpegDecode)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Our encoder: the painted wallpaper written as the producer writes it (quality 90, temporary
// file, flush, rename).
void BM_WriteWallpaper(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const QImage canvas = MakeBackground(w, h);
    const std::string file = BenchFolder() + "zimWandblatt.jpg";
    for (auto _ : state)
        WriteJpeg(canvas, file, 90);
    SetPixels(state, w, h);
}
BENCHMARK(BM_WriteWallpaper)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Floor of encoding: libjpeg alone, quality 90, from RGB rows into memory.
void BM_LibjpegEncode(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const QImage rgb = MakeBackground(w, h).convertToFormat(QImage::Format_RGB888);
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = static_cast<JDIMENSION>(w);
        cinfo.image_height = static_cast<JDIMENSION>(h);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 90, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    SetPixels(state, w, h);
}
BENCHMARK(BM_LibjpegEncode)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zim::bench

int main(int argc, char** argv) {
    // The tests' temporary home and no desktop, so that nothing of the real user's files or
    // desktop is read or written.
    const zim::test::TempHomeFolder home;
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
                            "DESKTOP_SESSION", "KDE_FULL_SESSION", "SWAYSOCK"})
        unsetenv(var);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Fonts need a GUI application; the offscreen platform needs no display.
    QGuiApplication app(argc, argv);
    zim::SetCommandLine({"/Systemdatum=" + zim::DateToText(zim::bench::BenchReferenceDate())});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zim::bench::RemoveFolder(zim::bench::BenchFolder());
    return 0;
}
