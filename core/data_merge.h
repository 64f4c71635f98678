#pragma once
// Merging the editor's changes into a data file that others changed meanwhile (a second
// editor, a synced folder, a hand edit). Entries and note lines are rows: the rows the editor
// added, changed and deleted since it loaded the file are applied to the file as it is now,
// and what the others did stays. Rows added on both sides are both kept (once, when they are
// the same). A row changed on both sides in different ways is the one conflict; the caller
// decides all conflicts of a save at once. A row that one side changed and the other deleted
// keeps the change, so that no typed text is lost.
//
// How to use:
//   TEntryLines base = EntryLinesOf(LoadEntries(fileAsLoaded));   // kept while editing
//   TEntryLines mine = EntryLinesOf(whatTheEditorHolds);
//   TEntryLines now = EntryLinesOf(LoadEntries(fileAsItIsNow));
//   TEntryMerge merge = MergeEntryLines(base, mine, now);
//   TConflictChoice choice = merge.conflicts.empty() ? TConflictChoice::Mine : AskTheUser(...);
//   SaveEntryLines(file, merge.Resolve(choice));
//
// Option keys are values, not rows: MergeOptionValues keeps a key that was changed outside and
// not in the editor as the file has it. Nothing here needs Qt.

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/entries.h"

namespace zim {

class IniFile;

// Rows of one section, each as the line the editor stores.
using TRows = std::vector<std::string>;

// The identity of an entry row: its date (for kind M its date set) and its text. Two rows
// that agree in one of them and differ otherwise are one row changed; rows that agree in
// neither are one row deleted and another added. Empty parts identify nothing.
struct TRowIdentity {
    std::string date;
    std::string text;
};
using TRowIdentityOf = TRowIdentity (*)(std::string_view line);
// The identity function of an entry kind's lines.
TRowIdentityOf RowIdentityOf(TEntryKind kind);

enum class TConflictChoice {
    Mine,    // the editor's version of each row changed on both sides
    Theirs,  // the file's version
    Both,    // both versions, the file's first (where no one can be asked)
};

struct TRowConflict {
    std::size_t section = 0;  // index into TEntryLines::sections
    std::string base;         // the row as both sides had it before
    std::string mine;
    std::string theirs;
};

// One section merged, its conflicts still open.
struct TRowMerge {
    struct Slot {
        std::string row;    // the merged row; for a conflict the file's version
        int conflict = -1;  // index into conflicts, or -1
    };
    std::vector<Slot> merged;
    std::vector<TRowConflict> conflicts;

    TRows Resolve(TConflictChoice choice) const;
};

// Merges one section. With an identity function, a changed row is found by its identity
// wherever it stands (lists get sorted, the file may be rewritten in another order);
// without one, by its place between the rows both sides still share (the lines of a text).
// Identical rows are matched first, by their order of occurrence.
TRowMerge MergeRows(const TRows& base, const TRows& mine, const TRows& theirs, TRowIdentityOf identity);

// The rows of the five entry sections (in the order of kEntryKinds) and of the note.
inline constexpr std::size_t kNoteRows = kEntryKinds.size();
struct TEntryLines {
    std::array<TRows, kEntryKinds.size() + 1> sections;
    bool operator==(const TEntryLines&) const = default;
};
// "Termine" ... "Multi", "Notiz".
std::string_view RowSectionName(std::size_t section);
// Each entry as the line SaveEntries writes for it, the note line by line.
TEntryLines EntryLinesOf(const TEntryData& data);
// A line as SaveEntries stores it: a line break would end the value in the file, so it is a blank.
std::string StoredLine(std::string line);
// The rows that `other` does not have, in their order; equal rows are counted.
TRows RowsMissingFrom(const TRows& rows, const TRows& other);
// Erases and rewrites the entry sections and the note as SaveEntries does, from the lines.
void SaveEntryLines(IniFile& ini, const TEntryLines& lines);

struct TEntryMerge {
    std::array<TRowMerge, kEntryKinds.size() + 1> sections;
    // Every conflict of every section, in section order.
    std::vector<TRowConflict> conflicts;

    TEntryLines Resolve(TConflictChoice choice) const;
};
TEntryMerge MergeEntryLines(const TEntryLines& base, const TEntryLines& mine, const TEntryLines& now);

// Values of option keys in the order they are written, each name as the editor writes it; a
// key that is not in the list is missing from the file.
using TKeyValues = std::vector<std::pair<std::string, std::string>>;
// The value of a key, nullopt when the list lacks it.
std::optional<std::string> ValueOf(const TKeyValues& values, std::string_view key);
// For each key the editor writes (in `mine`, in its order), the value to store: the editor's
// own, or nullopt where the file's line stays as it is, because the editor left the key as it
// loaded it (mine equals writtenAtLoad) while the file's value changed since then (now differs
// from fileAtLoad).
std::vector<std::pair<std::string, std::optional<std::string>>> MergeOptionValues(
    const TKeyValues& writtenAtLoad, const TKeyValues& fileAtLoad, const TKeyValues& mine,
    const TKeyValues& now);

// What the editor had of the data file when it loaded it or last saved it.
struct TDataFileBase {
    TEntryLines lines;
    TKeyValues optionsWritten;  // the option keys as the editor would have written them then
    TKeyValues optionsInFile;   // the same keys as the file held them (missing ones left out)
};

// Those of `keys` that section "Standard" of the file holds, with the file's values.
TKeyValues OptionValuesIn(const IniFile& ini, const TKeyValues& keys);

// Decides every conflict of one merge at once.
using TConflictDecision = std::function<TConflictChoice(const std::vector<TRowConflict>&)>;

// Writes the editor's rows and option values (section "Standard") onto `now`, the data file as
// it is now, by the rules above; the caller saves it. `decide` is called once, and only when
// rows were changed on both sides.
void MergeIntoFile(IniFile& now, const TDataFileBase& base, const TEntryLines& mine,
                   const TKeyValues& mineOptions, const TConflictDecision& decide);

}  // namespace zim
