#pragma once
// The events of iCalendar files (".ics") for the editor's import. Only the days matter: an
// event becomes its first and last day and a few texts.
//
// How to use:
//
//     const TICSWindow window{EncodeDate(2025, 1, 1), EncodeDate(2026, 12, 31)};
//     ParseICSFile(path, window, [](const TzimVCalendarRecord& event) {
//         // event.start .. event.end, both included; event.summary
//     });
//
// An event that does not recur is handed out once, whatever its days. A recurring event
// (RRULE, RDATE) is handed out once for each of its occurrences whose days touch the window:
// EXDATE removes occurrences, an event with the same UID and a RECURRENCE-ID replaces the
// occurrence it names (a moved instance comes on its new days only), and a cancelled event or
// instance (STATUS:CANCELLED) is left out.
//
// Days: a date is taken as written, and so is a floating time of day; a time in UTC or in a
// TZID zone (from the file's VTIMEZONE, else from the system's zone database) gives its day
// in the user's zone (TZ). An end at midnight belongs to the day before; DTEND is exclusive.
//
// libical reads the values, the zones and the recurrence rules. In front of it the file is
// made into what libical reads well: UTF-8 (a file that is not valid UTF-8 is Windows-1252),
// no byte order mark, no control characters, unfolded lines, and components that are properly
// closed, nested no deeper than needed and free of the properties no one reads.

#include <functional>
#include <string>
#include <string_view>

#include "core/date_time.h"

namespace zim {

// One event of a calendar, or one occurrence of a recurring event. Producer and version belong
// to the calendar and carry over from one event to the next; all other fields are the event's
// own.
struct TzimVCalendarRecord {
    std::string producer = "unbekannt";  // PRODID
    bool unusualUid = true;
    std::string version = "unbekannt";  // VERSION
    TDateTime stamp = 0;                // DTSTAMP, date and time as written
    TDateTime start = 0;                // first day
    TDateTime end = 0;                  // last day, included; never before start
    std::string summary;
    std::string description;
    std::string categories;
    std::string location;
    std::string url;
    std::string uid;
    bool recurring = false;  // one occurrence of a recurring event
};

// Called once for every event (or occurrence) whose days could be read.
using TICSEventCallback = std::function<void(const TzimVCalendarRecord& event)>;

// The days, both included, whose occurrences of recurring events are wanted.
struct TICSWindow {
    TDateTime first = 0;
    TDateTime last = 0;
};

enum class TICSFileState {
    Read,
    NotFound,     // no such file, or not an ordinary file
    NotReadable,  // there, but it cannot be opened or read
};

struct TICSParseResult {
    TICSFileState file = TICSFileState::NotFound;
    bool calendarFound = false;  // the file has a line BEGIN:VCALENDAR
    int events = 0;              // events and occurrences handed to the callback
    // Complete events left out because a date, a duration or a recurrence rule could not be
    // read, or because their recurrence would take more steps than a file is allowed.
    int unreadable = 0;
};

// Reads the file and calls onEvent for each event of its calendars. Never throws for the
// file's content; an exception of the callback passes through.
TICSParseResult ParseICSFile(const std::string& fileName, const TICSWindow& window,
                             const TICSEventCallback& onEvent);
// The same for the bytes of a file already in memory.
TICSParseResult ParseICSText(std::string_view bytes, const TICSWindow& window,
                             const TICSEventCallback& onEvent);

// The text of an iCalendar TEXT value as an entry can store it: the escapes "\," "\;" "\\"
// undone, "\n" and "\N" and every control character a blank, ";" a ",", blanks around it
// removed. `value` must be UTF-8.
std::string ICSText(std::string_view value);

}  // namespace zim
