/*
 * Three-way merge of the entry file: the rows the editor loaded (base), the rows it holds now
 * (mine) and the rows the file holds now (theirs). Diff pairs each side's rows with base rows,
 * identical ones first, then changed ones by date and text or, for notes, by their place between
 * shared rows. MergeRows walks the file's rows in order, keeps or replaces each by the three-way
 * rule, slots in the editor's new rows and records rows both sides changed differently as
 * conflicts that Resolve settles. MergeIntoFile runs this for every section and for the
 * standard-section options and writes the result into the open file.
 */
#include "core/data_merge.h"

#include <algorithm>
#include <unordered_map>

#include "core/fields.h"
#include "platform/ini_file.h"

namespace zim {

namespace {

// A row's identity is a date part and a text part; an empty part is never used for pairing.
TRowIdentity DateAndText(std::string_view line, int textField) {
    return {FieldOf(line, 0), FieldOf(line, textField)};
}

// T and G lines: the date in field 0, the text in field 1.
TRowIdentity TerminIdentity(std::string_view line) {
    return DateAndText(line, 1);
}

// Y: date;interval;text;... and Z: first;last;text;...
TRowIdentity ThirdFieldTextIdentity(std::string_view line) {
    return DateAndText(line, 2);
}

// text;colour;mode;date set
TRowIdentity MultiIdentity(std::string_view line) {
    // The date part here is what TextAfterField gives after field 3 (the date set); the text part
    // is field 0.
    return {TextAfterField(line, 3), FieldOf(line, 0)};
}

// How many ";"-separated fields two lines share at the same place.
int SharedFields(std::string_view a, std::string_view b) {
    int shared = 0;
    while (true) {
        // Compares field by field until either line runs out: "a;b;c" and "a;x;c" share 2, and
        // "a;b" and "a;b;c" share 2.
        const size_t ea = a.find(';'), eb = b.find(';');
        shared += a.substr(0, ea) == b.substr(0, eb);
        if (ea == std::string_view::npos || eb == std::string_view::npos)
            return shared;
        a.remove_prefix(ea + 1);
        b.remove_prefix(eb + 1);
    }
}

// How one side's rows relate to the rows both sides started from.
struct SideDiff {
    std::vector<int> baseToSide;  // the side's row of each base row; -1: deleted
    std::vector<char> changed;    // per base row: its side row differs from it
    std::vector<int> sideToBase;  // the base row of each side row; -1: added

    // Sets both directions at once so baseToSide and sideToBase stay inverse to each other.
    void link(size_t b, size_t s, bool isChange) {
        baseToSide[b] = static_cast<int>(s);
        sideToBase[s] = static_cast<int>(b);
        changed[b] = isChange;
    }
};

// A changed row is looked for among the rows with its date or its text; a handful of
// candidates is enough, and it keeps a file full of one date from costing n squared.
constexpr size_t kCandidatesPerPart = 64;

void PairByIdentity(const TRows& base, const TRows& side, TRowIdentityOf identity, SideDiff& d) {
    std::unordered_map<std::string, std::vector<size_t>> byDate, byText;
    // Only side rows still unpaired after the exact match are indexed, once under their date and
    // once under their text.
    for (size_t s = 0; s < side.size(); ++s) {
        if (d.sideToBase[s] >= 0)
            continue;
        TRowIdentity id = identity(side[s]);
        if (!id.date.empty())
            byDate[std::move(id.date)].push_back(s);
        if (!id.text.empty())
            byText[std::move(id.text)].push_back(s);
    }
    // No free side row has a usable identity, so nothing can pair.
    if (byDate.empty() && byText.empty())
        return;
    for (size_t b = 0; b < base.size(); ++b) {
        if (d.baseToSide[b] >= 0)
            continue;
        const TRowIdentity id = identity(base[b]);
        // best and bestShared carry over both buckets, so candidates found by date and by text
        // compete in one ranking; ties go to the lower side index.
        int best = -1, bestShared = -1;
        auto consider = [&](const std::unordered_map<std::string, std::vector<size_t>>& index,
                            const std::string& part) {
            if (part.empty())
                return;
            const auto it = index.find(part);
            if (it == index.end())
                return;
            size_t looked = 0;
            for (const size_t s : it->second) {
                if (d.sideToBase[s] >= 0)
                    continue;
                // Only free candidates are counted, and at most 64 of them per bucket are scored.
                if (++looked > kCandidatesPerPart)
                    break;
                const int shared = SharedFields(base[b], side[s]);
                if (shared > bestShared || (shared == bestShared && static_cast<int>(s) < best)) {
                    best = static_cast<int>(s);
                    bestShared = shared;
                }
            }
        };
        consider(byDate, id.date);
        consider(byText, id.text);
        // A base row without a free candidate stays deleted; a side row never chosen stays added.
        if (best >= 0)
            d.link(b, static_cast<size_t>(best), true);
    }
}

// Lines of a text: an unmatched base line and an unmatched side line that follow the same
// shared line (or both stand before any) are that line changed, in order.
void PairByPlace(const TRows& base, const TRows& side, SideDiff& d) {
    // Gaps are keyed by the base index of the last paired row before them; rows before any paired
    // row go under -1.
    std::map<int, std::vector<size_t>> baseGaps, sideGaps;
    int anchor = -1;
    for (size_t b = 0; b < base.size(); ++b) {
        if (d.baseToSide[b] >= 0)
            anchor = static_cast<int>(b);
        else
            baseGaps[anchor].push_back(b);
    }
    anchor = -1;
    for (size_t s = 0; s < side.size(); ++s) {
        // A side row's anchor is the base row it is paired with, so both sides number their gaps
        // the same way; for base [A,B,C] and side [A,X,C], B and X both land in gap 0 and X
        // becomes B changed.
        if (d.sideToBase[s] >= 0)
            anchor = d.sideToBase[s];
        else
            sideGaps[anchor].push_back(s);
    }
    for (const auto& [gap, baseRows] : baseGaps) {
        const auto it = sideGaps.find(gap);
        if (it == sideGaps.end())
            continue;
        // Surplus rows of the longer gap stay unpaired, that is deleted or added.
        for (size_t i = 0; i < baseRows.size() && i < it->second.size(); ++i)
            d.link(baseRows[i], it->second[i], true);
    }
}

SideDiff Diff(const TRows& base, const TRows& side, TRowIdentityOf identity) {
    SideDiff d;
    d.baseToSide.assign(base.size(), -1);
    d.changed.assign(base.size(), 0);
    d.sideToBase.assign(side.size(), -1);
    // Identical rows first: the k-th occurrence of a text in base is its k-th on the side.
    std::unordered_map<std::string_view, std::vector<size_t>> places;
    // Walking backwards stores each text's places in descending order, so back() yields the lowest
    // unused one: side [X,Y,X] gives X → [2,0], and the first X in base pairs with 0, the second
    // with 2.
    for (size_t s = side.size(); s-- > 0;)
        places[side[s]].push_back(s);
    for (size_t b = 0; b < base.size(); ++b) {
        const auto it = places.find(base[b]);
        if (it == places.end() || it->second.empty())
            continue;
        d.link(b, it->second.back(), false);
        it->second.pop_back();
    }
    // Entry sections pass an identity; the note section passes none and is paired by place.
    if (identity)
        PairByIdentity(base, side, identity, d);
    else
        PairByPlace(base, side, d);
    return d;
}

}  // namespace

std::string StoredLine(std::string line) {
    // CR and LF become blanks so each row stays a single value in the file.
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

TRows RowsMissingFrom(const TRows& rows, const TRows& other) {
    // A row counts as missing only beyond the number of its copies in other: rows [a,a,b] against
    // [a] give [a,b].
    std::unordered_map<std::string_view, size_t> present;
    for (const std::string& row : other)
        ++present[row];
    TRows missing;
    for (const std::string& row : rows) {
        const auto it = present.find(row);
        if (it != present.end() && it->second > 0)
            --it->second;
        else
            missing.push_back(row);
    }
    return missing;
}

TRowIdentityOf RowIdentityOf(TEntryKind kind) {
    switch (kind) {
        case TEntryKind::T:
        case TEntryKind::G:
            return TerminIdentity;
        case TEntryKind::Y:
        case TEntryKind::Z:
            return ThirdFieldTextIdentity;
        case TEntryKind::M:
            return MultiIdentity;
    }
    // Reached only for a kind value outside the listed enumerators.
    return TerminIdentity;
}

TRows TRowMerge::Resolve(TConflictChoice choice) const {
    TRows rows;
    rows.reserve(merged.size());
    for (const Slot& slot : merged) {
        if (slot.conflict < 0) {
            rows.push_back(slot.row);
            continue;
        }
        const TRowConflict& c = conflicts[static_cast<size_t>(slot.conflict)];
        // Mine keeps only the editor's row and Theirs only the file's; any other choice keeps
        // both, the file's first.
        if (choice != TConflictChoice::Mine)
            rows.push_back(c.theirs);
        if (choice != TConflictChoice::Theirs)
            rows.push_back(c.mine);
    }
    return rows;
}

TRowMerge MergeRows(const TRows& base, const TRows& mine, const TRows& theirs, TRowIdentityOf identity) {
    const SideDiff dm = Diff(base, mine, identity);
    const SideDiff dt = Diff(base, theirs, identity);

    // The rows only the editor has go after the file's row of the nearest row before them
    // that both sides still have; insertions[0] stands before the file's first row.
    std::vector<std::vector<size_t>> insertions(theirs.size() + 1);
    // Counts the rows the file gained, so a row the editor added in the same form is taken only
    // once.
    std::unordered_map<std::string_view, int> addedOutside;
    for (size_t t = 0; t < theirs.size(); ++t) {
        if (dt.sideToBase[t] < 0)
            ++addedOutside[theirs[t]];
    }
    // anchor is the file index of the last editor row whose base row the file still has; -1 means
    // before the file's first row.
    int anchor = -1;
    for (size_t m = 0; m < mine.size(); ++m) {
        const int b = dm.sideToBase[m];
        bool insert = false;
        if (b < 0) {
            const auto twin = addedOutside.find(mine[m]);
            if (twin != addedOutside.end() && twin->second > 0)
                --twin->second;  // added on both sides alike: once is enough
            else
                insert = true;
        } else {
            // Changed here and deleted outside: the change is kept.
            insert = dm.changed[static_cast<size_t>(b)] && dt.baseToSide[static_cast<size_t>(b)] < 0;
        }
        if (insert)
            insertions[static_cast<size_t>(anchor + 1)].push_back(m);
        // Only rows that survive on both sides move the anchor.
        if (b >= 0 && dt.baseToSide[static_cast<size_t>(b)] >= 0)
            anchor = dt.baseToSide[static_cast<size_t>(b)];
    }

    TRowMerge merge;
    merge.merged.reserve(theirs.size() + mine.size());
    auto insertAt = [&](size_t place) {
        for (const size_t m : insertions[place])
            merge.merged.push_back({mine[m], -1});
    };
    insertAt(0);
    // Example: base [A,B], mine [A,B2,N], theirs [A,B,C] with B paired to B2: A stays, B becomes
    // B2 (changed only here), N follows as inserted after file row 1, C stays as added outside,
    // giving [A,B2,N,C].
    for (size_t t = 0; t < theirs.size(); ++t) {
        const int b = dt.sideToBase[t];
        if (b < 0) {
            merge.merged.push_back({theirs[t], -1});
        } else {
            const size_t base_ = static_cast<size_t>(b);
            const int m = dm.baseToSide[base_];
            const bool changedOutside = dt.changed[base_];
            if (m < 0) {
                // Deleted in the editor: gone, unless it was changed outside.
                if (changedOutside)
                    merge.merged.push_back({theirs[t], -1});
            } else if (!dm.changed[base_] || mine[static_cast<size_t>(m)] == theirs[t]) {
                // Unchanged in the editor, or both sides ended with the same text: the file's row
                // stands.
                merge.merged.push_back({theirs[t], -1});
            } else if (!changedOutside) {
                // Changed only in the editor, so the editor's version replaces the file's.
                merge.merged.push_back({mine[static_cast<size_t>(m)], -1});
            } else {
                // Changed differently on both sides: the slot shows the file's row until Resolve
                // picks; the section is filled in by MergeEntryLines.
                merge.merged.push_back({theirs[t], static_cast<int>(merge.conflicts.size())});
                merge.conflicts.push_back({0, base[base_], mine[static_cast<size_t>(m)], theirs[t]});
            }
        }
        // Editor rows anchored after this file row follow it at once.
        insertAt(t + 1);
    }
    return merge;
}

std::string_view RowSectionName(std::size_t section) {
    // Indices past the entry kinds name the note section.
    return section < kEntryKinds.size() ? EntrySection(kEntryKinds[section]) : kSectionNotiz;
}

TEntryLines EntryLinesOf(const TEntryData& data) {
    TEntryLines lines;
    for (size_t i = 0; i < kEntryKinds.size(); ++i) {
        TRows& rows = lines.sections[i];
        if (kEntryKinds[i] == TEntryKind::M) {
            rows.reserve(data.multi.size());
            for (const TMultiRecord& r : data.multi)
                rows.push_back(StoredLine(MultiLine(r)));
        } else {
            const auto& entries = data.rows(kEntryKinds[i]);
            rows.reserve(entries.size());
            for (const TEntryRow& row : entries)
                rows.push_back(StoredLine(EntryRowLine(row)));
        }
    }
    // The notes are taken as raw lines, not built from records.
    TRows& note = lines.sections[kNoteRows];
    note.reserve(data.notiz.size());
    for (const std::string& line : data.notiz)
        note.push_back(StoredLine(line));
    return lines;
}

void SaveEntryLines(IniFile& ini, const TEntryLines& lines) {
    for (size_t i = 0; i < lines.sections.size(); ++i) {
        const std::string_view section = RowSectionName(i);
        // Erasing first drops keys past the new row count, so a shorter list leaves no old rows
        // behind; keys are renumbered from 0.
        ini.eraseSection(section);
        const TRows& rows = lines.sections[i];
        for (size_t k = 0; k < rows.size(); ++k)
            ini.writeString(section, EntryKey(k), rows[k]);
    }
}

TEntryLines TEntryMerge::Resolve(TConflictChoice choice) const {
    TEntryLines lines;
    for (size_t i = 0; i < sections.size(); ++i)
        lines.sections[i] = sections[i].Resolve(choice);
    return lines;
}

TEntryMerge MergeEntryLines(const TEntryLines& base, const TEntryLines& mine, const TEntryLines& now) {
    TEntryMerge merge;
    for (size_t i = 0; i < merge.sections.size(); ++i) {
        // Sections past the entry kinds (the notes) get no identity, so MergeRows pairs their
        // lines by place.
        const TRowIdentityOf identity = i < kEntryKinds.size() ? RowIdentityOf(kEntryKinds[i]) : nullptr;
        merge.sections[i] = MergeRows(base.sections[i], mine.sections[i], now.sections[i], identity);
        // Each conflict is tagged with its section, in the section's own list too, and gathered
        // into one list for the decision.
        for (TRowConflict& c : merge.sections[i].conflicts) {
            c.section = i;
            merge.conflicts.push_back(c);
        }
    }
    return merge;
}

std::optional<std::string> ValueOf(const TKeyValues& values, std::string_view key) {
    for (const auto& [name, value] : values) {
        // Keys compare without case; the first match wins.
        if (SameTextAscii(name, key))
            return value;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::optional<std::string>>> MergeOptionValues(
    const TKeyValues& writtenAtLoad, const TKeyValues& fileAtLoad, const TKeyValues& mine,
    const TKeyValues& now) {
    std::vector<std::pair<std::string, std::optional<std::string>>> result;
    result.reserve(mine.size());
    for (const auto& [key, value] : mine) {
        // Comparing optionals: a key absent on one side and present on the other also counts as a
        // change.
        const bool changedHere = ValueOf(writtenAtLoad, key) != value;
        const bool changedOutside = ValueOf(now, key) != ValueOf(fileAtLoad, key);
        // The file's value is kept (nullopt) only when the editor left the key as loaded and the
        // file changed it: loaded "1", file now "2", editor still "1" keeps "2"; editor "3" writes
        // "3".
        result.emplace_back(
            key, !changedHere && changedOutside ? std::nullopt : std::optional<std::string>(value));
    }
    return result;
}

TKeyValues OptionValuesIn(const IniFile& ini, const TKeyValues& keys) {
    TKeyValues values;
    for (const auto& entry : keys) {
        // Keys absent from the file are left out, so ValueOf sees them as missing.
        if (ini.valueExists(kSectionStandard, entry.first))
            values.emplace_back(entry.first, ini.readString(kSectionStandard, entry.first, ""));
    }
    return values;
}

void MergeIntoFile(IniFile& now, const TDataFileBase& base, const TEntryLines& mine,
                   const TKeyValues& mineOptions, const TConflictDecision& decide) {
    // The entries are read again from the file as it is now and merged against the lines as
    // loaded.
    const TEntryMerge merge = MergeEntryLines(base.lines, mine, EntryLinesOf(LoadEntries(now)));
    // decide is asked only when there are conflicts.
    const TConflictChoice choice = merge.conflicts.empty() ? TConflictChoice::Mine : decide(merge.conflicts);
    SaveEntryLines(now, merge.Resolve(choice));
    const auto values = MergeOptionValues(base.optionsWritten, base.optionsInFile, mineOptions,
                                          OptionValuesIn(now, mineOptions));
    for (const auto& [key, value] : values) {
        // Keys left as nullopt are not written, so the file's value stays.
        if (value)
            now.writeString(kSectionStandard, key, *value);
    }
}

}  // namespace zim
