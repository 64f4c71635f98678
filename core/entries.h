#pragma once
// The entries of the data file: the five kinds with their sections, the stored line of each
// kind, the records the editor's dialogs work on, and reading and writing all entries with
// the note for the editor.
//
// Every entry value is a list of fields, each followed by ";", taken apart by FieldOf
// (core/fields.h). The format has no escape, so a text must not contain ";".

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/date_time.h"

namespace zim {

class IniFile;

inline constexpr std::string_view kSectionTermine = "Termine";
inline constexpr std::string_view kSectionGeburtstage = "Geburtstage";
inline constexpr std::string_view kSectionZyklisch = "Zyklisch";
inline constexpr std::string_view kSectionZeitraum = "Zeitraum";
inline constexpr std::string_view kSectionMulti = "Multi";
inline constexpr std::string_view kSectionNotiz = "Notiz";
inline constexpr std::string_view kSectionStandard = "Standard";

// Countdown keys of section "Standard".
inline constexpr std::string_view kKeyCountdownDatum = "CountdownDatum";
inline constexpr std::string_view kKeyCountdownATM = "CountdownATM";

// T one-off, G yearly, Y cyclic, Z period, M set of dates.
enum class TEntryKind { T, G, Y, Z, M };
// In the order in which the sections are written.
inline constexpr std::array<TEntryKind, 5> kEntryKinds{TEntryKind::T, TEntryKind::G, TEntryKind::Y,
                                                       TEntryKind::Z, TEntryKind::M};
std::string_view EntrySection(TEntryKind kind);
// "T", "G", "Y", "Z" or "M".
char EntryKindLetter(TEntryKind kind);

// Modes (which days an entry counts on): 0 without holidays, 1 also without Sundays,
// 2 also without Saturdays, 3 every day.
inline constexpr int kModeAllDays = 3;

// Key of the value at a position of a section: "0000", "0001" ... and "10000" on.
std::string EntryKey(size_t index);

// Kinds T and G.
struct TTerminRecord {
    TDateTime date = 0;
    std::string text;
    TColor color = 0;
};

// Kind Z.
struct TVonBisRecord {
    TDateTime first = 0;
    TDateTime last = 0;
    std::string text;
    TColor color = 0;
    int mode = 0;
};

// Kind Y.
struct TZyklischRecord {
    TDateTime date = 0;  // one occurrence
    std::string text;
    TColor color = 0;
    int interval = 0;  // days
    int mode = 0;
};

// Kind M.
struct TMultiRecord {
    std::string dates;  // date set: items "dd.mm.yyyy" or "first-last", each followed by ";"
    std::string text;
    TColor color = 0;
    int mode = 0;
};

// The initialisers of new entries; they take the computer's date, not the /Systemdatum= switch,
// and leave the mode alone.
void InitTerminRecord(TTerminRecord& r, TDateTime today = SystemDate());
void InitVonBisRecord(TVonBisRecord& r, TDateTime today = SystemDate());
void InitZyklischRecord(TZyklischRecord& r, TDateTime today = SystemDate());
void InitMultiRecord(TMultiRecord& r);

// Stored lines. The parsers never fail: an unreadable date gives day 0, an unreadable
// colour white (M: green), an unreadable interval 0, an unreadable mode 3 (M: 0).
std::string TerminLine(const TTerminRecord& r);  // date;text;colour;
TTerminRecord ParseTerminLine(std::string_view line);
std::string VonBisLine(const TVonBisRecord& r);  // first;last;text;colour;mode;
TVonBisRecord ParseVonBisLine(std::string_view line);
std::string ZyklischLine(const TZyklischRecord& r);  // date;interval;text;colour;mode;
TZyklischRecord ParseZyklischLine(std::string_view line);
std::string MultiLine(const TMultiRecord& r);  // text;colour;mode;date set
TMultiRecord ParseMultiLine(std::string_view line);

// A date field: the date, or day 0 when it cannot be read.
TDateTime DateFieldValue(std::string_view field);

// Makes a typed entry text storable: ";" (the field separator) becomes ",", a line break a blank.
std::string MakeTextSafe(std::string_view text);

// One row of the editor's lists for kinds T, G, Y and Z: the date column followed by the other
// columns, all as text exactly as stored.
using TEntryRow = std::vector<std::string>;
// Columns read from a stored line: T and G 3, Y 6, Z 5 (M has no rows).
int EntryRowColumns(TEntryKind kind);
TEntryRow EntryRowFromLine(TEntryKind kind, std::string_view line);
// Every column followed by ";".
std::string EntryRowLine(const TEntryRow& row);

// Everything of the data file that the editor keeps in its lists, in file order.
struct TEntryData {
    std::vector<TEntryRow> termine;      // T
    std::vector<TEntryRow> geburtstage;  // G
    std::vector<TEntryRow> zyklisch;     // Y
    std::vector<TEntryRow> zeitraum;     // Z
    std::vector<TMultiRecord> multi;     // M
    std::vector<std::string> notiz;      // lines of the note

    // The rows of kind T, G, Y or Z; kind M throws std::logic_error (its entries are in multi).
    std::vector<TEntryRow>& rows(TEntryKind kind);
    const std::vector<TEntryRow>& rows(TEntryKind kind) const;
};

// Reads every value of the entry sections and of "Notiz" in file order; keys are not
// interpreted. A missing file or section reads as empty.
TEntryData LoadEntries(const IniFile& ini);
// Erases and rewrites "Termine", "Geburtstage", "Zyklisch", "Zeitraum", "Multi" and then
// "Notiz", keys numbered from 0000 in list order. Only the memory copy changes; the caller
// saves the file.
void SaveEntries(IniFile& ini, const TEntryData& data);

// The lines of the note in file order.
std::vector<std::string> ReadNote(const IniFile& ini);

struct TCountdown {
    TDateTime date = 0;  // 0 (or any day not after 30.12.1899): no countdown
    int mode = 0;        // as written; callers check the range
};
TCountdown ReadCountdown(const IniFile& ini);
void WriteCountdown(IniFile& ini, const TCountdown& countdown);

}  // namespace zim
