/*
 * Converts the data file's entries between INI values and the editor's rows and records. Each kind
 * has its own section (EntrySection). LoadEntries keeps T, G, Y and Z values as raw column rows,
 * parses M values into TMultiRecords, and collects the note lines. SaveEntries erases each section
 * and rewrites it with keys numbered in list order, passing every value through OneLine. The
 * Line/Parse pairs build fields with AppendField and split them with SplitFields; a field that
 * cannot be read takes a default instead of failing. The countdown lives in section "Standard".
 */
#include "core/entries.h"

#include <cstdio>
#include <stdexcept>

#include "core/fields.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

// A value is one line of the INI file: a line break inside it would end the value there and
// turn the rest into lines of their own (perhaps a section header), so it becomes a blank, as
// does a NUL, which the INI writer refuses.
std::string OneLine(std::string_view text) {
    std::string r(text);
    for (char& c : r) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return r;
}

int ModeField(std::string_view field, int def) {
    // An empty or non-numeric field gives `def`: Z and Y pass kModeAllDays (3), M passes 0, as the
    // header's parser rules state.
    return StrToIntDef(field, def);
}

}  // namespace

std::string_view EntrySection(TEntryKind kind) {
    switch (kind) {
        case TEntryKind::T:
            return kSectionTermine;
        case TEntryKind::G:
            return kSectionGeburtstage;
        case TEntryKind::Y:
            return kSectionZyklisch;
        case TEntryKind::Z:
            return kSectionZeitraum;
        case TEntryKind::M:
            return kSectionMulti;
    }
    // Reached only for a value outside the five enumerators; it yields an empty section name.
    return {};
}

char EntryKindLetter(TEntryKind kind) {
    switch (kind) {
        case TEntryKind::T:
            return 'T';
        case TEntryKind::G:
            return 'G';
        case TEntryKind::Y:
            return 'Y';
        case TEntryKind::Z:
            return 'Z';
        case TEntryKind::M:
            return 'M';
    }
    return '?';
}

std::string EntryKey(size_t index) {
    char buf[32];
    // "%04zu" sets a minimum width and never truncates: index 7 gives "0007", 12345 gives "12345".
    // 32 bytes hold any size_t in decimal.
    std::snprintf(buf, sizeof buf, "%04zu", index);
    return buf;
}

void InitTerminRecord(TTerminRecord& r, TDateTime today) {
    r.date = today;
    r.text.clear();
    // Start colours differ by kind: T/G and Y yellow, Z green, M lime.
    r.color = clYellow;
}

void InitVonBisRecord(TVonBisRecord& r, TDateTime today) {
    r.first = today;
    r.last = today;
    r.text.clear();
    r.color = clGreen;
}

void InitZyklischRecord(TZyklischRecord& r, TDateTime today) {
    r.date = today;
    r.text.clear();
    r.color = clYellow;
    r.interval = 0;
}

void InitMultiRecord(TMultiRecord& r) {
    r.dates.clear();
    r.text.clear();
    r.color = clLime;
}

TDateTime DateFieldValue(std::string_view field) {
    TDateTime d = 0;
    // On failure `d` is discarded, so whatever the parser left in it never reaches the caller; day
    // 0 stands for "unreadable".
    return TryTextToDate(field, d) ? d : 0;
}

std::string TerminLine(const TTerminRecord& r) {
    std::string line;
    AppendField(line, DateToText(r.date));
    AppendField(line, r.text);
    AppendField(line, ColorToString(r.color));
    return line;
}

TTerminRecord ParseTerminLine(std::string_view line) {
    const auto f = SplitFields(line, 3);
    TTerminRecord r;
    // f[0]..f[2] are indexed without a size check, so this relies on SplitFields returning the
    // requested count even for a short line.
    r.date = DateFieldValue(f[0]);
    r.text = f[1];
    r.color = StringToColorDef(f[2], clWhite);
    return r;
}

std::string VonBisLine(const TVonBisRecord& r) {
    std::string line;
    AppendField(line, DateToText(r.first));
    AppendField(line, DateToText(r.last));
    AppendField(line, r.text);
    AppendField(line, ColorToString(r.color));
    AppendField(line, std::to_string(r.mode));
    return line;
}

TVonBisRecord ParseVonBisLine(std::string_view line) {
    const auto f = SplitFields(line, 5);
    TVonBisRecord r;
    r.first = DateFieldValue(f[0]);
    r.last = DateFieldValue(f[1]);
    r.text = f[2];
    r.color = StringToColorDef(f[3], clWhite);
    r.mode = ModeField(f[4], kModeAllDays);
    return r;
}

std::string ZyklischLine(const TZyklischRecord& r) {
    std::string line;
    AppendField(line, DateToText(r.date));
    AppendField(line, std::to_string(r.interval));
    AppendField(line, r.text);
    AppendField(line, ColorToString(r.color));
    AppendField(line, std::to_string(r.mode));
    return line;
}

TZyklischRecord ParseZyklischLine(std::string_view line) {
    const auto f = SplitFields(line, 5);
    TZyklischRecord r;
    r.date = DateFieldValue(f[0]);
    r.interval = StrToIntDef(f[1], 0);
    r.text = f[2];
    r.color = StringToColorDef(f[3], clWhite);
    r.mode = ModeField(f[4], kModeAllDays);
    return r;
}

std::string MultiLine(const TMultiRecord& r) {
    std::string line;
    AppendField(line, r.text);
    AppendField(line, ColorToString(r.color));
    AppendField(line, std::to_string(r.mode));
    // The date set goes in unchanged, with no AppendField, because each of its items already ends
    // with ";".
    line += r.dates;
    return line;
}

TMultiRecord ParseMultiLine(std::string_view line) {
    const auto f = SplitFields(line, 3);
    TMultiRecord r;
    InitMultiRecord(r);
    r.text = f[0];
    r.color = StringToColorDef(f[1], clGreen);
    r.mode = ModeField(f[2], 0);
    // Everything after the third ";" is the date set, so its own separators survive parsing.
    r.dates = TextAfterField(line, 3);
    return r;
}

std::string MakeTextSafe(std::string_view text) {
    std::string r = OneLine(text);
    for (char& c : r) {
        // OneLine runs first, so "a;b\nc" becomes "a,b c".
        if (c == ';')
            c = ',';
    }
    return r;
}

int EntryRowColumns(TEntryKind kind) {
    switch (kind) {
        case TEntryKind::T:
        case TEntryKind::G:
            return 3;
        case TEntryKind::Y:
            return 6;
        case TEntryKind::Z:
            return 5;
        case TEntryKind::M:
            // LoadEntries asks only for T, G, Y and Z; M falls through to 0 columns.
            break;
    }
    return 0;
}

TEntryRow EntryRowFromLine(TEntryKind kind, std::string_view line) {
    return SplitFields(line, EntryRowColumns(kind));
}

std::string EntryRowLine(const TEntryRow& row) {
    return JoinFields(row);
}

std::vector<TEntryRow>& TEntryData::rows(TEntryKind kind) {
    switch (kind) {
        case TEntryKind::T:
            return termine;
        case TEntryKind::G:
            return geburtstage;
        case TEntryKind::Y:
            return zyklisch;
        case TEntryKind::Z:
            return zeitraum;
        case TEntryKind::M:
            break;
    }
    // Handing out the T list instead would let a mix-up of kinds write M entries as dates.
    throw std::logic_error("TEntryData::rows: kind M has no rows, its entries are in multi");
}

const std::vector<TEntryRow>& TEntryData::rows(TEntryKind kind) const {
    // const is cast away only to share the switch; the non-const overload only picks a member and
    // changes nothing.
    return const_cast<TEntryData*>(this)->rows(kind);
}

TEntryData LoadEntries(const IniFile& ini) {
    TEntryData data;
    // M is left out here because rows(M) throws; its values are parsed separately below.
    for (TEntryKind kind : {TEntryKind::T, TEntryKind::G, TEntryKind::Y, TEntryKind::Z}) {
        const std::string_view section = EntrySection(kind);
        auto& rows = data.rows(kind);
        // Keys are not looked at: values are appended in the order the file holds them, whatever
        // their numbering.
        for (const std::string& value : ini.readSectionValues(section)) {
            rows.push_back(EntryRowFromLine(kind, value));
        }
    }
    for (const std::string& value : ini.readSectionValues(kSectionMulti)) {
        data.multi.push_back(ParseMultiLine(value));
    }
    data.notiz = ReadNote(ini);
    return data;
}

void SaveEntries(IniFile& ini, const TEntryData& data) {
    for (TEntryKind kind : kEntryKinds) {
        const std::string_view section = EntrySection(kind);
        // Erasing first keeps entries deleted in the editor from surviving under old keys: five
        // stored and three kept would otherwise leave 0003 and 0004 behind.
        ini.eraseSection(section);
        if (kind == TEntryKind::M) {
            for (size_t i = 0; i < data.multi.size(); ++i) {
                // Only line breaks and NULs are replaced here; a ";" inside a text would still
                // split fields, so texts must already have gone through MakeTextSafe.
                ini.writeString(section, EntryKey(i), OneLine(MultiLine(data.multi[i])));
            }
        } else {
            const auto& rows = data.rows(kind);
            for (size_t i = 0; i < rows.size(); ++i) {
                ini.writeString(section, EntryKey(i), OneLine(EntryRowLine(rows[i])));
            }
        }
    }
    ini.eraseSection(kSectionNotiz);
    for (size_t i = 0; i < data.notiz.size(); ++i) {
        ini.writeString(kSectionNotiz, EntryKey(i), OneLine(data.notiz[i]));
    }
}

std::vector<std::string> ReadNote(const IniFile& ini) {
    std::vector<std::string> lines;
    for (const std::string& value : ini.readSectionValues(kSectionNotiz)) {
        lines.push_back(value);
    }
    return lines;
}

TCountdown ReadCountdown(const IniFile& ini) {
    TCountdown c;
    // A missing key reads as "", which DateFieldValue turns into 0, meaning no countdown.
    c.date = DateFieldValue(ini.readString(kSectionStandard, kKeyCountdownDatum, ""));
    // The mode is passed on without a range check; callers check it.
    c.mode = ini.readInteger(kSectionStandard, kKeyCountdownATM, 0);
    return c;
}

void WriteCountdown(IniFile& ini, const TCountdown& countdown) {
    // The date is written even when it is 0, so clearing a countdown overwrites the stored date.
    ini.writeString(kSectionStandard, kKeyCountdownDatum, DateToText(countdown.date));
    ini.writeInteger(kSectionStandard, kKeyCountdownATM, countdown.mode);
}

}  // namespace zim
