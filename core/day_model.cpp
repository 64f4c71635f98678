/*
 * Turns the five entry sections of the data file into the texts, kinds and colours of single days.
 * DayEntries reads and splits every section value once, and Fill tests each entry against one day,
 * appending matches through AddEntry. FillDay builds a DayEntries per call, and BuildDays builds
 * one for a whole range of days stored under their date text, which FindDay copies back out.
 * FillDayFromRecord and BuildDays take the key names from the lists EntryKeys returns, which
 * LoadEntryKeys fills; until then they are empty and only the countdown is filled.
 */
#include "core/day_model.h"

#include <array>
#include <cstdlib>

#include "core/date_list.h"
#include "core/dates.h"
#include "core/fields.h"
#include "core/holidays.h"
#include "platform/ini_file.h"

namespace zim {

bool EntryKeysStale = true;

EntryKeyLists& EntryKeys() {
    static EntryKeyLists lists;
    return lists;
}

namespace {

constexpr int kMaxFields = 6;

// The leading fields of a stored entry value, by the field rule (field 0 untrimmed), without
// copying; `afterThird` is everything after the third ";" (the date set of a multi-date entry).
// Only the first `count` fields are split: the rest stay empty.
struct Fields {
    std::array<std::string_view, kMaxFields> f{};
    std::string_view afterThird;

    // Example with count 3: "Text; clRed ;3;01.01.2024;08.01.2024" gives "Text", "clRed", "3" and
    // afterThird "01.01.2024;08.01.2024". With fewer than three ";" afterThird stays empty, and a
    // value with none gives all of it as field 0.
    Fields(std::string_view value, int count) {
        size_t start = 0;
        int n = 0;
        while (n < count) {
            // A plain loop: the fields are a few characters long, too short for memchr to pay.
            size_t sep = start;
            while (sep < value.size() && value[sep] != ';')
                ++sep;
            if (sep == value.size())
                sep = std::string_view::npos;
            const std::string_view field =
                value.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
            f[n] = n == 0 ? field : TrimField(field);
            ++n;
            if (sep == std::string_view::npos)
                break;
            start = sep + 1;
            if (n == 3)
                afterThird = value.substr(start);
        }
    }
};

TDateTime DateField(std::string_view text) {
    return WholeDay(DateFromText(text, 0));
}

int IntField(std::string_view text, int def) {
    return StrToIntDef(text, def);
}

// Appends one item to each of the three lists, so item i of Texts, Kinds and Colors belongs to the
// same entry.
void AddEntry(TKalenderTagRecord& day, std::string_view text, const char* kind, std::string_view color) {
    AppendItem(day.Texts, text);
    AppendItem(day.Kinds, kind);
    AppendItem(day.Colors, color);
}

}  // namespace

// Each ";" becomes a blank before trimming, so an item cannot split the list: " a;b " appends "a
// b;". An empty value still appends ";", which keeps the parallel lists aligned.
void AppendItem(std::string& list, std::string_view value) {
    std::string item(value);
    for (char& c : item) {
        if (c == ';')
            c = ' ';
    }
    list += TrimField(item);
    list += ';';
}

void LoadEntryKeys(const IniFile& file) {
    EntryKeyLists& keys = EntryKeys();
    keys.Geburtstage = file.readSection("Geburtstage");
    keys.Termine = file.readSection("Termine");
    keys.Zyklisch = file.readSection("Zyklisch");
    keys.Zeitraum = file.readSection("Zeitraum");
    keys.Multi = file.readSection("Multi");
    EntryKeysStale = false;
}

// Each key gives one entry, hence the reserves. A missing value reads as "" and ends up as day 0
// and empty texts; filters default to 3 and a cyclic interval to 0. Fields are read in this order:
// cyclic first date, interval, text, colour, filter; period from, to, text, colour, filter;
// multi-date text, colour, filter, then the date set.
DayEntries::DayEntries(const IniFile& file, const EntryKeyLists& keys) {
    const auto value = [&](std::string_view section, const std::string& key) {
        return file.readView(section, key, "");
    };
    birthdays_.reserve(keys.Geburtstage.size());
    for (const auto& key : keys.Geburtstage) {
        const Fields fields(value("Geburtstage", key), 3);
        const TDateTime born = DateField(fields.f[0]);
        int bornYear, bornMonth, bornDay;
        DecodeDate(born, bornYear, bornMonth, bornDay);
        birthdays_.push_back({born, bornMonth, bornDay, std::string(fields.f[1]), std::string(fields.f[2])});
    }
    appointments_.reserve(keys.Termine.size());
    for (const auto& key : keys.Termine) {
        const Fields fields(value("Termine", key), 3);
        appointments_.push_back({DateField(fields.f[0]), std::string(fields.f[1]), std::string(fields.f[2])});
    }
    cyclic_.reserve(keys.Zyklisch.size());
    for (const auto& key : keys.Zyklisch) {
        const Fields fields(value("Zyklisch", key), 5);
        cyclic_.push_back({WholeDay(DateField(fields.f[0])), IntField(fields.f[1], 0),
                           IntField(fields.f[4], 3), std::string(fields.f[2]), std::string(fields.f[3])});
    }
    periods_.reserve(keys.Zeitraum.size());
    for (const auto& key : keys.Zeitraum) {
        const Fields fields(value("Zeitraum", key), 5);
        periods_.push_back({DateField(fields.f[0]), DateField(fields.f[1]), IntField(fields.f[4], 3),
                            std::string(fields.f[2]), std::string(fields.f[3])});
    }
    multi_.reserve(keys.Multi.size());
    for (const auto& key : keys.Multi) {
        const Fields fields(value("Multi", key), 3);
        multi_.push_back({IntField(fields.f[2], 3), DateSet(fields.afterThird), std::string(fields.f[0]),
                          std::string(fields.f[1])});
    }
    // A missing or unreadable date gives 0, which Fill takes as no countdown.
    countdownTarget_ = DateField(file.readView("Standard", "CountdownDatum", ""));
    countdownFilter_ = file.readInteger("Standard", "CountdownATM", 0);
}

void DayEntries::Fill(TKalenderTagRecord& day, TBundesLand state, TDateTime referenceDate,
                      TDateTime date) const {
    const int d = WholeDay(date);
    // Every entry is tested against this one day, so what depends on the day alone is worked
    // out once: its month and day, and whether it counts under each day filter.
    int year, month, dayOfMonth;
    DecodeDate(d, year, month, dayOfMonth);
    // Filters 0..2 are evaluated once for this day; any other value, such as the default 3, calls
    // DayCounts at each test.
    const std::array<bool, 3> countsUnder = {DayCounts(0, state, d), DayCounts(1, state, d),
                                             DayCounts(2, state, d)};
    const auto counts = [&](int filter) {
        return filter >= 0 && filter < 3 ? countsUnder[static_cast<size_t>(filter)]
                                         : DayCounts(filter, state, d);
    };

    for (const auto& entry : birthdays_) {
        // The anniversary falls on the day only when month and day agree (29 February on
        // 28 February in a common year); only then is the full computation needed.
        const int bornDay = entry.month == 2 && entry.day == 29 && !IsLeapYear(year) ? 28 : entry.day;
        if (entry.month != month || bornDay != dayOfMonth)
            continue;
        // Example: born 29.02.2000, day 28.02.2023. 2023 has no 29 February, so bornDay is 28 and
        // the entry passes. SameDayInYearOf gives 28.02.2023 and FullYears gives 23, so the text
        // reads "23 " before the entry text.
        const TDateTime shown = SameDayInYearOf(entry.born, d);
        if (WholeDay(shown) != d)
            continue;
        AddEntry(day, std::to_string(FullYears(entry.born, shown)) + " " + entry.text, "G", entry.color);
    }
    for (const auto& entry : appointments_) {
        if (entry.date != d)
            continue;
        AddEntry(day, entry.text, "T", entry.color);
    }
    for (const auto& entry : cyclic_) {
        // The distance is absolute, so the cycle also runs backwards: first date day 10 with
        // interval 7 matches days 3, 10, 17 and so on. An interval below 1 matches day 10 only.
        const int distance = std::abs(entry.first - d);
        const bool onCycle = entry.interval >= 1 ? distance % entry.interval == 0 : distance == 0;
        if (!onCycle || !counts(entry.filter))
            continue;
        AddEntry(day, entry.text, "Y", entry.color);
    }
    for (const auto& entry : periods_) {
        // Both ends are included, and a period ending before it starts matches no day. The range
        // is tested first, so DayCounts is asked only for days inside it.
        if (entry.from > d || d > entry.to)
            continue;
        if (!counts(entry.filter))
            continue;
        AddEntry(day, entry.text, "Z", entry.color);
    }
    for (const auto& entry : multi_) {
        if (!counts(entry.filter) || !entry.dates.contains(d))
            continue;
        AddEntry(day, entry.text, "M", entry.color);
    }

    day.CountdownText.clear();
    if (countdownTarget_ > 0) {
        // Shown from the reference day to the target day, both included, on days that count under
        // the filter; the number is one less than what CountDays gives for that span.
        if (d <= countdownTarget_ && d >= WholeDay(referenceDate) && counts(countdownFilter_)) {
            day.CountdownText = std::to_string(CountDays(countdownFilter_, state, d, countdownTarget_) - 1);
        }
    }
}

// Without a file the record stays as it was, countdown included; otherwise the file is read anew
// for this one day.
void FillDay(const IniFile* file, TKalenderTagRecord& day, TBundesLand state, TDateTime referenceDate,
             TDateTime date, const EntryKeyLists& keys) {
    if (!file)
        return;
    DayEntries(*file, keys).Fill(day, state, referenceDate, date);
}

void FillDayFromRecord(const IniFile* file, TKalenderTagRecord& day, TBundesLand state) {
    FillDay(file, day, state, day.ReferenceDate, day.Date, EntryKeys());
}

void BuildDays(const IniFile* file, TKalenderTagList* list, TBundesLand state, TDateTime referenceDate,
               TDateTime first, TDateTime last) {
    // With a null file or list nothing happens, and the list keeps its old days.
    if (!file || !list)
        return;
    FreeDays(*list);
    const DayEntries entries(*file, EntryKeys());
    // If last lies before first, the list ends up empty. Each day is stored under its "dd.mm.yyyy"
    // text, the key FindDay looks up.
    for (int d = WholeDay(first); d <= WholeDay(last); ++d) {
        auto obj = std::make_unique<TKalenderTagObj>();
        obj->Date = d;
        obj->Day.Date = d;
        obj->Day.ReferenceDate = referenceDate;
        entries.Fill(obj->Day, state, referenceDate, d);
        (*list)[DateToText(d)] = std::move(obj);
    }
}

void FindDay(const TKalenderTagList& list, TKalenderTagRecord& day, TDateTime date) {
    const auto it = list.find(DateToText(date));
    if (it != list.end() && it->second) {
        day = it->second->Day;
    } else {
        // Kinds, CountdownText and the dates keep what the record held.
        day.Texts.clear();
        day.Colors.clear();
    }
}

void FreeDays(TKalenderTagList& list) {
    list.clear();
}

// Example, mode 2: on a Monday the window starts on the previous Monday, and on a Tuesday on the
// Monday before it. Mode 1 always starts a week before mode 0.
TDateTime DisplayWindowStart(TDateTime referenceDate, int modus) {
    switch (modus) {
        case 1:
            return MondayOfWeek(referenceDate - 7);
        case 2:
            return WeekdayIndexOfDate(referenceDate) == 1 ? MondayOfWeek(referenceDate - 7)
                                                          : MondayOfWeek(referenceDate);
        default:
            return MondayOfWeek(referenceDate);
    }
}

}  // namespace zim
