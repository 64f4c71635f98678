#pragma once
// The multi-date lists of irregular appointments.
//
// A list is a string of items, each followed by ";": a date "dd.mm.yyyy", a range "from-to"
// (both days included), an open range "from-" (every day from then on) or "-to" (every day up
// to then). Text after the last ";" is not an item. Unreadable dates count as day 0.
//
// Every function is pure; nothing here reports to the user.

#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/federal_states.h"

namespace zim {

bool DateInList(std::string_view list, TDateTime date);

// A list read once, for testing many days against it without reading its text again.
class DateSet {
public:
    explicit DateSet(std::string_view list);
    // DateInList of the list the set was read from.
    bool contains(TDateTime date) const;

private:
    struct Span {
        bool hasDash;
        int from;
        int to;
    };
    std::vector<Span> spans_;
};

// Days of the list that count: working days always, Saturdays, Sundays and holidays (a holiday
// on a weekend is a holiday) when their switch is on. A single date and a range open towards
// the future count only their first day; a range open towards the past counts from day 0.
// A count beyond the largest int gives the largest int.
int CountListDays(std::string_view list, TBundesLand state, bool countSaturdays, bool countSundays,
                  bool countHolidays);

// The list with the day added: as an extension of the first item it borders on, else as a new
// single date before the first item that starts later. A day already in the list changes nothing.
std::string AddDateToList(std::string_view list, TDateTime date);

// The list without the day: the first item holding it is split around it or dropped. A day
// not in the list changes nothing.
std::string RemoveDateFromList(std::string_view list, TDateTime date);

// Merges each range with the items that follow and overlap or border on it. Single dates do not
// take their neighbours. Open ranges are kept as they are and never merged. Expects the items in
// ascending order, as AddDateToList keeps them.
std::string CompressDateList(std::string_view list);

}  // namespace zim
