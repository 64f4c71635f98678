// Multi-date lists: "01.05.2025-03.05.2025;10.05.2025;20.05.2025-;-01.01.2025;".
// The lists are stored in the data file, so the editing operations keep the texts of the items
// they copy character for character and write new dates as date text.

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <vector>

#include "core/date_list.h"
#include "core/dates.h"
#include "core/holidays.h"

namespace zim {

namespace {

struct ListItem {
    std::string_view text;  // without its ";"
    bool hasDash = false;
    std::string_view fromText;  // before the first "-"; the whole item when it has none
    std::string_view toText;    // after the first "-"
    int from = 0;               // unreadable: 0
    int to = 0;

    bool openEnd() const { return hasDash && from > 0 && to <= 0; }
    bool openStart() const { return hasDash && from <= 0 && to > 0; }
    bool open() const { return openEnd() || openStart(); }
};

// Only text followed by ";" is an item.
std::vector<ListItem> SplitItems(std::string_view list) {
    std::vector<ListItem> items;
    std::size_t start = 0;
    for (std::size_t semicolon = list.find(';'); semicolon != std::string_view::npos;
         semicolon = list.find(';', start)) {
        ListItem item;
        item.text = list.substr(start, semicolon - start);
        const auto dash = item.text.find('-');
        item.hasDash = dash != std::string_view::npos;
        item.fromText = item.text.substr(0, dash);
        if (item.hasDash)
            item.toText = item.text.substr(dash + 1);
        item.from = WholeDay(DateFromText(item.fromText, 0));
        item.to = WholeDay(DateFromText(item.toText, 0));
        items.push_back(item);
        start = semicolon + 1;
    }
    return items;
}

bool SpanHolds(bool hasDash, int from, int to, int day) {
    if (!hasDash)
        return day == from;
    if (from > 0 && to > 0)
        return from <= day && day <= to;
    if (from > 0)
        return day >= from;
    if (to > 0)
        return day <= to;
    return false;
}

void AppendItem(std::string& out, std::string_view text) {
    out += text;
    out += ';';
}

}  // namespace

DateSet::DateSet(std::string_view list) {
    const auto items = SplitItems(list);
    spans_.reserve(items.size());
    for (const auto& item : items)
        spans_.push_back({item.hasDash, item.from, item.to});
}

bool DateSet::contains(TDateTime date) const {
    const int day = WholeDay(date);
    return std::any_of(spans_.begin(), spans_.end(),
                       [day](const Span& span) { return SpanHolds(span.hasDash, span.from, span.to, day); });
}

bool DateInList(std::string_view list, TDateTime date) {
    return DateSet(list).contains(date);
}

namespace {

// Days of a range under the three day filters; their differences give the working days, the
// Saturdays and the Sundays that are no holidays, and the holidays.
struct FilterCounts {
    int withoutHolidays = 0;
    int withoutSundays = 0;
    int workingDays = 0;

    FilterCounts& operator+=(const FilterCounts& o) {
        withoutHolidays += o.withoutHolidays;
        withoutSundays += o.withoutSundays;
        workingDays += o.workingDays;
        return *this;
    }
    FilterCounts operator-(const FilterCounts& o) const {
        return {withoutHolidays - o.withoutHolidays, withoutSundays - o.withoutSundays,
                workingDays - o.workingDays};
    }
};

FilterCounts CountFilters(TBundesLand state, int first, int last) {
    return {CountDays(kWithoutHolidays, state, first, last),
            CountDays(kWithoutHolidaysAndSundays, state, first, last),
            CountDays(kWithoutHolidaysAndWeekends, state, first, last)};
}

// The years whose counts are kept: every year a date may have.
constexpr int kFirstKeptYear = 1;
constexpr int kLastKeptYear = 9999;

// Per state the counts of the whole years from kFirstKeptYear up to each year, made at the first
// use (a few hundred thousand holiday tests, once): a range over centuries then costs two
// lookups and its partial first and last year.
const std::vector<FilterCounts>& YearCountsUpTo(TBundesLand state) {
    static std::mutex mutex;
    static std::array<std::vector<FilterCounts>, kFederalStateCount> counts;
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<FilterCounts>& upTo = counts[static_cast<std::size_t>(state)];
    if (upTo.empty()) {
        upTo.resize(kLastKeptYear - kFirstKeptYear + 2);
        int firstOfYear = static_cast<int>(EncodeDate(kFirstKeptYear, 1, 1));
        for (int year = kFirstKeptYear; year <= kLastKeptYear; ++year) {
            const int next = firstOfYear + DaysInYear(year);
            upTo[year - kFirstKeptYear + 1] = upTo[year - kFirstKeptYear];
            upTo[year - kFirstKeptYear + 1] += CountFilters(state, firstOfYear, next - 1);
            firstOfYear = next;
        }
    }
    return upTo;
}

FilterCounts CountRange(TBundesLand state, int first, int last) {
    const int firstYear = YearOf(first);
    const int lastYear = YearOf(last);
    const bool kept = static_cast<int>(state) < kFederalStateCount && firstYear >= kFirstKeptYear &&
                      lastYear <= kLastKeptYear;
    if (!kept || lastYear - firstYear < 2)
        return CountFilters(state, first, last);
    const std::vector<FilterCounts>& upTo = YearCountsUpTo(state);
    const int endOfFirstYear = static_cast<int>(EncodeDate(firstYear, 12, 31));
    const int startOfLastYear = static_cast<int>(EncodeDate(lastYear, 1, 1));
    FilterCounts counts = CountFilters(state, first, endOfFirstYear);
    counts += upTo[lastYear - kFirstKeptYear] - upTo[firstYear + 1 - kFirstKeptYear];
    counts += CountFilters(state, startOfLastYear, last);
    return counts;
}

}  // namespace

// Counted by weekday arithmetic (CountDays) instead of a holiday test per day, so that an open
// range such as "-31.12.9999;" costs little more than a range of days.
int CountListDays(std::string_view list, TBundesLand state, bool countSaturdays, bool countSundays,
                  bool countHolidays) {
    // Some thousand open ranges would count past the largest int.
    long long count = 0;
    for (const auto& item : SplitItems(list)) {
        // A single date, and a range that ends with "-", count their first day only.
        const int first = item.from;
        const int last = item.from > item.to ? item.from : item.to;
        const FilterCounts c = CountRange(state, first, last);
        count += c.workingDays;
        if (countSaturdays)
            count += c.withoutSundays - c.workingDays;
        if (countSundays)
            count += c.withoutHolidays - c.withoutSundays;
        if (countHolidays)
            count += (last - first + 1) - c.withoutHolidays;
    }
    return static_cast<int>(std::min<long long>(count, std::numeric_limits<int>::max()));
}

std::string AddDateToList(std::string_view list, TDateTime date) {
    if (DateInList(list, date))
        return std::string(list);
    const int d = WholeDay(date);
    const std::string dayText = DateToText(d);
    std::string out;
    bool done = false;
    for (const auto& item : SplitItems(list)) {
        if (done) {
            AppendItem(out, item.text);
            continue;
        }
        // Only a readable bound takes the neighbouring day: extending the missing end of an open
        // range would close it. A single date is its own last day (its fromText is the whole item).
        const int last = item.hasDash ? item.to : item.from;
        const std::string_view lastText = item.hasDash ? item.toText : item.text;
        if (item.from > 0 && item.from - 1 == d) {
            AppendItem(out, dayText + "-" + std::string(lastText));
            done = true;
            continue;
        }
        if (last > 0 && last + 1 == d) {
            AppendItem(out, std::string(item.fromText) + "-" + dayText);
            done = true;
            continue;
        }
        if (d < item.from) {
            AppendItem(out, dayText);
            done = true;
        }
        AppendItem(out, item.text);
    }
    if (!done)
        AppendItem(out, dayText);
    return out;
}

std::string RemoveDateFromList(std::string_view list, TDateTime date) {
    if (!DateInList(list, date))
        return std::string(list);
    const int d = WholeDay(date);
    std::string out;
    bool done = false;
    for (const auto& item : SplitItems(list)) {
        if (done) {
            AppendItem(out, item.text);
            continue;
        }
        if (!item.hasDash) {
            if (item.from == d) {
                done = true;
            } else {
                AppendItem(out, item.text);
            }
            continue;
        }
        // A range open towards the future is split like any other, its right part staying open;
        // otherwise deselecting a day of it would leave the day selected.
        const bool openEnd = item.openEnd();
        if (!(item.from <= d && (openEnd || d <= item.to))) {
            AppendItem(out, item.text);
            continue;
        }
        if (d - 1 > item.from) {
            AppendItem(out, std::string(item.fromText) + "-" + DateToText(d - 1));
        } else if (d - 1 == item.from) {
            AppendItem(out, item.fromText);
        }
        if (openEnd || item.to > d + 1) {
            AppendItem(out, DateToText(d + 1) + "-" + std::string(item.toText));
        } else if (item.to == d + 1) {
            AppendItem(out, item.toText);
        }
        done = true;
    }
    return out;
}

std::string CompressDateList(std::string_view list) {
    const auto items = SplitItems(list);
    std::string out;
    bool pending = false;
    int start = 0;
    int end = 0;  // 0 while the pending item is a single date
    const auto writePending = [&] {
        std::string text = DateToText(start);
        if (end > 0)
            text += "-" + DateToText(end);
        AppendItem(out, text);
        pending = false;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ListItem& item = items[i];
        if (!pending) {
            // Open ranges are copied as they are: written back as dates they would lose their open
            // side, and merged into a neighbour they would lose the days beyond it.
            if (item.open()) {
                AppendItem(out, item.text);
                continue;
            }
            pending = true;
            start = item.from;
            end = item.to;
        }
        const bool hasNext = i + 1 < items.size();
        if (hasNext && items[i + 1].open()) {
            writePending();
            continue;
        }
        const int nextFrom = hasNext ? items[i + 1].from : 0;
        const int nextTo = hasNext ? items[i + 1].to : 0;
        if (end + 1 >= nextFrom) {
            end = std::max(end, nextTo == 0 ? nextFrom : nextTo);
        } else {
            writePending();
        }
    }
    if (pending)
        writePending();
    return out;
}

}  // namespace zim
