#pragma once
// The events of iCalendar files (".ics") for the editor's import. Only the days matter: an
// event becomes its first and last day and a few texts. Times of day and time zones decide
// only which day a start or an end falls on; recurrence rules, alarms and the time zone
// definitions themselves are not read.
//
// Files are read as RFC 5545 describes them, which is what current calendar programs and the
// published holiday calendars write: folded lines, parameters on property names, an exclusive
// DTEND, escaped texts, UTF-8 (with Windows-1252 as the fallback for older producers).

#include <functional>
#include <string>
#include <string_view>

#include "core/date_time.h"

namespace zim {

// One event of a calendar. Producer and version belong to the calendar and carry over from
// one event to the next; all other fields are the event's own.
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
};

// Called once for every complete event whose days could be read.
using TICSEventCallback = std::function<void(const TzimVCalendarRecord& event)>;

enum class TICSFileState {
    Read,
    NotFound,     // no such file, or not an ordinary file
    NotReadable,  // there, but it cannot be opened or read
};

struct TICSParseResult {
    TICSFileState file = TICSFileState::NotFound;
    bool calendarFound = false;  // the file has a line BEGIN:VCALENDAR
    int events = 0;              // events handed to the callback
    int unreadable = 0;          // complete events left out because a date could not be read
};

// Reads the file and calls onEvent for each event of its calendars. Never throws for the
// file's content; an exception of the callback passes through.
TICSParseResult ParseICSFile(const std::string& fileName, const TICSEventCallback& onEvent);
// The same for the bytes of a file already in memory.
TICSParseResult ParseICSText(std::string_view bytes, const TICSEventCallback& onEvent);

// The text of an iCalendar TEXT value as an entry can store it: the escapes "\," "\;" "\\"
// undone, "\n" and "\N" and every control character a blank, ";" a ",", blanks around it
// removed. `value` must be UTF-8.
std::string ICSText(std::string_view value);

}  // namespace zim
