// Multi-date lists: "01.05.2025-03.05.2025;10.05.2025;20.05.2025-;-01.01.2025;".
// The lists are stored in the data file, so the editing operations keep the texts of the items
// they copy character for character and write new dates as date text.

#include <algorithm>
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

bool ItemHolds(const ListItem& item, int day) {
    if (!item.hasDash)
        return day == item.from;
    if (item.from > 0 && item.to > 0)
        return item.from <= day && day <= item.to;
    if (item.from > 0)
        return day >= item.from;
    if (item.to > 0)
        return day <= item.to;
    return false;
}

void AppendItem(std::string& out, std::string_view text) {
    out += text;
    out += ';';
}

}  // namespace

bool DateInList(std::string_view list, TDateTime date) {
    const int day = WholeDay(date);
    const auto items = SplitItems(list);
    return std::any_of(items.begin(), items.end(),
                       [day](const ListItem& item) { return ItemHolds(item, day); });
}

// A range is counted with CountDays of the day filters, whose differences give the working
// days, the Saturdays and the Sundays that are no holidays, and the holidays: an open range from
// 30.12.1899 or to 31.12.9999 costs a few steps per year instead of one holiday test per day.
int CountListDays(std::string_view list, TBundesLand state, bool countSaturdays, bool countSundays,
                  bool countHolidays) {
    int count = 0;
    for (const auto& item : SplitItems(list)) {
        // A single date, and a range that ends with "-", count their first day only.
        const int first = item.from;
        const int last = item.from > item.to ? item.from : item.to;
        const int all = last - first + 1;
        const int withoutHolidays = CountDays(kWithoutHolidays, state, first, last);
        const int withoutSundays = CountDays(kWithoutHolidaysAndSundays, state, first, last);
        const int workingDays = CountDays(kWithoutHolidaysAndWeekends, state, first, last);
        count += workingDays;
        if (countSaturdays)
            count += withoutSundays - workingDays;
        if (countSundays)
            count += withoutHolidays - withoutSundays;
        if (countHolidays)
            count += all - withoutHolidays;
    }
    return count;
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
