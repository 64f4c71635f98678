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

void AddEntry(TKalenderTagRecord& day, std::string_view text, const char* kind, std::string_view color) {
    AppendItem(day.Texts, text);
    AppendItem(day.Kinds, kind);
    AppendItem(day.Colors, color);
}

}  // namespace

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

void FillDay(const IniFile* file, TKalenderTagRecord& day, TBundesLand state, TDateTime referenceDate,
             TDateTime date, const EntryKeyLists& keys) {
    if (!file)
        return;
    const int d = WholeDay(date);
    const auto value = [&](std::string_view section, const std::string& key) {
        return file->readView(section, key, "");
    };
    // Every entry of the file is tested against this one day, so what depends on the day alone
    // is worked out once: its month and day, and whether it counts under each day filter.
    int year, month, dayOfMonth;
    DecodeDate(d, year, month, dayOfMonth);
    const std::array<bool, 3> countsUnder = {DayCounts(0, state, d), DayCounts(1, state, d),
                                             DayCounts(2, state, d)};
    const auto counts = [&](int filter) {
        return filter >= 0 && filter < 3 ? countsUnder[static_cast<size_t>(filter)]
                                         : DayCounts(filter, state, d);
    };

    for (const auto& key : keys.Geburtstage) {
        const Fields fields(value("Geburtstage", key), 3);
        const TDateTime born = DateField(fields.f[0]);
        // The anniversary falls on the day only when month and day agree (29 February on
        // 28 February in a common year); only then is the full computation needed.
        int bornYear, bornMonth, bornDay;
        DecodeDate(born, bornYear, bornMonth, bornDay);
        if (bornMonth == 2 && bornDay == 29 && !IsLeapYear(year))
            bornDay = 28;
        if (bornMonth != month || bornDay != dayOfMonth)
            continue;
        const TDateTime shown = SameDayInYearOf(born, d);
        if (WholeDay(shown) != d)
            continue;
        AddEntry(day, std::to_string(FullYears(born, shown)) + " " + std::string(fields.f[1]), "G",
                 fields.f[2]);
    }
    for (const auto& key : keys.Termine) {
        const Fields fields(value("Termine", key), 3);
        if (DateField(fields.f[0]) != d)
            continue;
        AddEntry(day, fields.f[1], "T", fields.f[2]);
    }
    for (const auto& key : keys.Zyklisch) {
        const Fields fields(value("Zyklisch", key), 5);
        const int first = WholeDay(DateField(fields.f[0]));
        const int interval = IntField(fields.f[1], 0);
        const int distance = std::abs(first - d);
        const bool onCycle = interval >= 1 ? distance % interval == 0 : distance == 0;
        if (!onCycle || !counts(IntField(fields.f[4], 3)))
            continue;
        AddEntry(day, fields.f[2], "Y", fields.f[3]);
    }
    for (const auto& key : keys.Zeitraum) {
        const Fields fields(value("Zeitraum", key), 5);
        if (DateField(fields.f[0]) > d || d > DateField(fields.f[1]))
            continue;
        if (!counts(IntField(fields.f[4], 3)))
            continue;
        AddEntry(day, fields.f[2], "Z", fields.f[3]);
    }
    for (const auto& key : keys.Multi) {
        const Fields fields(value("Multi", key), 3);
        // The day filter first: it is a table lookup, the date set has to be read.
        if (!counts(IntField(fields.f[2], 3)) || !DateInList(fields.afterThird, d))
            continue;
        AddEntry(day, fields.f[0], "M", fields.f[1]);
    }

    day.CountdownText.clear();
    const TDateTime target = DateField(file->readView("Standard", "CountdownDatum", ""));
    if (target > 0) {
        const DayFilter filter = file->readInteger("Standard", "CountdownATM", 0);
        if (d <= target && d >= WholeDay(referenceDate) && counts(filter)) {
            day.CountdownText = std::to_string(CountDays(filter, state, d, target) - 1);
        }
    }
}

void FillDayFromRecord(const IniFile* file, TKalenderTagRecord& day, TBundesLand state) {
    FillDay(file, day, state, day.ReferenceDate, day.Date, EntryKeys());
}

void BuildDays(const IniFile* file, TKalenderTagList* list, TBundesLand state, TDateTime referenceDate,
               TDateTime first, TDateTime last) {
    if (!file || !list)
        return;
    FreeDays(*list);
    for (int d = WholeDay(first); d <= WholeDay(last); ++d) {
        auto obj = std::make_unique<TKalenderTagObj>();
        obj->Date = d;
        obj->Day.Date = d;
        obj->Day.ReferenceDate = referenceDate;
        FillDay(file, obj->Day, state, referenceDate, d, EntryKeys());
        (*list)[DateToText(d)] = std::move(obj);
    }
}

void FindDay(const TKalenderTagList& list, TKalenderTagRecord& day, TDateTime date) {
    const auto it = list.find(DateToText(date));
    if (it != list.end() && it->second) {
        day = it->second->Day;
    } else {
        day.Texts.clear();
        day.Colors.clear();
    }
}

void FreeDays(TKalenderTagList& list) {
    list.clear();
}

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
