#pragma once
// The editor's side of the ICS import: the events of a file become rows of the appointment
// list (events of one day) or of the period list (events of several days), each at most once.

#include <QString>

#include <string>

#include "core/entries.h"
#include "core/ics.h"
#include "editor/entry_lists.h"

namespace zim {

struct TICSImportResult {
    TICSParseResult parse;
    int imported = 0;  // rows added to the list
    int present = 0;   // events left out because the list already held them
};

// Events of one day become appointments with the defaults' colour. An event counts as
// present when a row has its date and text (blanks around and case ignored). When the file
// was read, the list is sorted afterwards.
TICSImportResult ImportICSTermine(const std::string& fileName, const TTerminRecord& defaults,
                                  TEntryListModel& list);
// Events of several days become periods with the defaults' colour and mode, titled with the
// defaults' text, or with the event's summary when that text is empty. Present means a row
// with the same first day, last day and text.
TICSImportResult ImportICSZeitraum(const std::string& fileName, const TVonBisRecord& defaults,
                                   TEntryListModel& list);

// What the status bar says after an import into the list of kind T or Z.
QString ICSImportStatus(const TICSImportResult& result, TEntryKind kind, const QString& fileName);

}  // namespace zim
