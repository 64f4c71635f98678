#pragma once
// The editor's side of the ICS import: the events of a file become rows of the appointment
// list (events of one day) or of the period list (events of several days), each at most once.
// Recurring events bring their occurrences of the window the dialog asks for, each as a row
// of its own.

#include <QString>

#include <string>
#include <string_view>

#include "core/entries.h"
#include "core/federal_states.h"
#include "core/ics.h"
#include "editor/entry_lists.h"

namespace zim {

struct TICSImportOptions {
    TBundesLand state = TBundesLand::SN;  // the data file's, whose holidays the calendar shows
    TICSWindow recurrences;               // the days of the occurrences of recurring events
};

struct TICSImportResult {
    TICSParseResult parse;
    int imported = 0;   // rows added to the list
    int present = 0;    // events left out because the list already held them
    int holidays = 0;   // appointments left out because the calendar shows that holiday already
    int otherKind = 0;  // events of the other import's kind: several days, or one day
};

// Events of one day become appointments with the defaults' colour. An event counts as
// present when a row has its date and text (blanks around and case ignored), and as a holiday
// when it names the public holiday the state has on its day (NamesHoliday). When the file was
// read, the list is sorted afterwards.
TICSImportResult ImportICSTermine(const std::string& fileName, const TTerminRecord& defaults,
                                  const TICSImportOptions& options, TEntryListModel& list);
// Events of several days become periods with the defaults' colour and mode, titled with the
// defaults' text, or with the event's summary when that text is empty. Present means a row
// with the same first day, last day and text.
TICSImportResult ImportICSZeitraum(const std::string& fileName, const TVonBisRecord& defaults,
                                   const TICSImportOptions& options, TEntryListModel& list);

// Whether an event titled `title` names the public holiday `holiday` (a name HolidayName gives).
// Both are reduced to their words: letters and digits, case folded, a part in parentheses
// left out ("Fronleichnam (regional)"). The event names the holiday when its words are those
// of the holiday's name here or of a name other calendars give the same holiday ("Tag der
// Deutschen Einheit" for "Tag der Einheit", "1. Weihnachtsfeiertag" for "Weihnachten",
// "Buß- und Bettag" for "Buß-und Bettag"). The whole title has to be the name: "Grillen" or
// "Weihnachten bei Oma" on a holiday is the user's own event.
bool NamesHoliday(std::string_view title, std::string_view holiday);

// What the status bar says after an import into the list of kind T or Z.
QString ICSImportStatus(const TICSImportResult& result, TEntryKind kind, const QString& fileName);

}  // namespace zim
