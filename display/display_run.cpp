#include "display/display_run.h"

#include <QSize>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/day_model.h"
#include "core/gfx/canvas.h"
#include "core/gfx/producer.h"
#include "core/holidays.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/outputs.h"

namespace zim {

namespace {

// The file the entries come from: the /Termin= file when it exists, else the data file.
std::string EntriesFilePath() {
    const std::string termin = SwitchValue("/Termin=");
    std::error_code ec;
    if (!termin.empty() && std::filesystem::is_regular_file(termin, ec))
        return termin;
    return DataFilePath();
}

// The items of a ";"-terminated list; a last item without its ";" counts as well.
std::vector<std::string> ListItems(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = list.find(';', start);
        if (end == std::string::npos) {
            items.push_back(list.substr(start));
            break;
        }
        items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Without "Breite" and "Hoehe" in the data file the wallpaper covers the largest monitor in
// physical pixels. The program paints offscreen, so Qt knows no screen; the desktop's own tools
// are asked instead.
void SizeForTheMonitorsWhereTheDesignHasNone(TzimWandblattIni& producer, const IniFile& data) {
    if (data.valueExists("Standard", "Breite") && data.valueExists("Standard", "Hoehe"))
        return;
    const QSize size = producer.LargestMonitor();
    producer.Breite = size.width();
    producer.Hoehe = size.height();
}

}  // namespace

WallpaperSize LargestMonitorSize() {
    const OutputMode largest = LargestOutput(ConnectedOutputs());
    if (largest.width > 0 && largest.height > 0)
        return {largest.width, largest.height};
    return {1920, 1080};
}

std::string HomePage() {
    return ProgramSettingsFile().readString("Kontakt", "Homepage", "");
}

namespace {

// The producer of the run, sized for the monitors when the design gives no size.
std::unique_ptr<TzimWandblattIni> MakeProducer() {
    auto producer = std::make_unique<TzimWandblattIni>(DataFilePath());
    // The tools are asked once a run at most: for the size, and for the limit of a size the data
    // file does not name.
    producer->LargestMonitor = [known = std::optional<QSize>()]() mutable {
        if (!known) {
            const WallpaperSize size = LargestMonitorSize();
            known = QSize(size.width, size.height);
        }
        return *known;
    };
    if (const IniFile* data = producer->DataIni())
        SizeForTheMonitorsWhereTheDesignHasNone(*producer, *data);
    else
        SizeForTheMonitorsWhereTheDesignHasNone(*producer, IniFile(DataFilePath()));
    return producer;
}

// The producer PrepareDisplay made, until the run takes it.
std::unique_ptr<TzimWandblattIni>& PreparedProducer() {
    static std::unique_ptr<TzimWandblattIni> producer;
    return producer;
}

// The font configuration PrepareDisplay started loading, until the run waits for it.
std::future<void>& PreparedFonts() {
    static std::future<void> fonts;
    return fonts;
}

}  // namespace

void PrepareDisplay() {
    try {
        PreparedFonts() = StartLoadingFontConfiguration();
        auto producer = MakeProducer();
        producer->PrepareCanvas();
        PreparedProducer() = std::move(producer);
    } catch (const std::exception&) {
        // The run reads everything again and reports what fails, once its messages can be shown.
        PreparedProducer().reset();
    }
}

DisplayRunResult RunDisplay() {
    DisplayRunResult result;
    const WorkOutcome outcome = RunReportingErrors([&result] {
        // A prepared producer holds what it read then; after a change of the data file a new
        // one reads everything as a run without preparation would.
        std::unique_ptr<TzimWandblattIni> producer = std::move(PreparedProducer());
        if (!producer || !producer->DataFileUnchanged())
            producer = MakeProducer();
        result.caption = kProductCaption;
        if (const std::string homePage = HomePage(); !homePage.empty())
            result.caption += " " + homePage;
        // The producer has read the data file already; only a separate /Termin= file is read here.
        const IniFile* data = producer->DataIni();
        std::optional<IniFile> ownEntries;
        const IniFile* entries = data;
        if (!data || EntriesFilePath() != DataFilePath())
            entries = &ownEntries.emplace(EntriesFilePath());
        LoadEntryKeys(*entries);
        // Read into memory of their own: the producer reads the data file again when it changes
        // during the run, which frees the object `data` points to.
        const DayEntries days(*entries, EntryKeys());
        ownEntries.reset();
        result.caption += " " + producer->OutputFolder + "zimWandblatt.bmp";
        if (PreparedFonts().valid())
            PreparedFonts().get();
        TzimWandblattIni* p = producer.get();
        const bool produced = p->Produce([p, &days](TKalenderTagRecord& day) {
            days.Fill(day, p->Bundesland, day.ReferenceDate, day.Date);
        });
        result.exitCode = produced ? 0 : 1;
    });
    if (outcome != WorkOutcome::Completed)
        result.exitCode = 1;
    return result;
}

int ListDays(std::ostream& out) {
    const WorkOutcome outcome = RunReportingErrors([&out] {
        TzimWandblattIni producer(DataFilePath());
        std::optional<IniFile> ownEntries;
        const IniFile* entries = producer.DataIni();
        if (!entries || EntriesFilePath() != DataFilePath())
            entries = &ownEntries.emplace(EntriesFilePath());
        LoadEntryKeys(*entries);
        const DayEntries days(*entries, EntryKeys());
        const TDateTime today = CurrentDate();
        const TDateTime start = DisplayWindowStart(today, producer.Modus);
        for (int i = 0; i < 28; ++i) {
            TKalenderTagRecord day;
            day.Date = start + i;
            day.ReferenceDate = today;
            days.Fill(day, producer.Bundesland, today, day.Date);
            out << DateToText(day.Date) << '\t' << HolidayNameOfDate(producer.Bundesland, day.Date) << '\t'
                << day.CountdownText;
            const std::vector<std::string> texts = ListItems(day.Texts);
            const std::vector<std::string> kinds = ListItems(day.Kinds);
            for (size_t n = 0; n < texts.size(); ++n)
                out << '\t' << (n < kinds.size() ? kinds[n] : std::string()) << ':' << texts[n];
            out << '\n';
        }
    });
    return outcome == WorkOutcome::Completed ? 0 : 1;
}

}  // namespace zim
