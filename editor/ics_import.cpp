/*
 * Turns parsed ICS events into list rows, each at most once. An import builds a ListImport over
 * the target list, which hashes the keys of the existing rows once; ParseICSFile then calls back
 * per event, and the callback drops events of the other kind and, for appointments, holidays the
 * state already shows, builds a row through the same conversion the entry dialogs use, and offers
 * it. Keys of accepted rows join the set too, so an event repeated within one file also counts as
 * present. Finish writes all new rows into the list in one step, and only when the file was read.
 */
#include "editor/ics_import.h"

#include <QChar>

#include <algorithm>

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/case_fold.h"
#include "core/holidays.h"

namespace zim {

namespace {

// The text the duplicate test compares: the row's first `columns` texts, each followed by
// ";", without blanks around the whole and folded to lower case. The rows hold the text as the
// data file will store it (a file that cannot hold a character in Windows-1252 is written as
// UTF-8), so this is also what the next import compares with.
std::u32string DuplicateKey(const TListItem& item, size_t columns) {
    // Every key column adds its ";", also when the row lacks that sub-item, so {"04.12.2025",
    // "Arzt"} with 2 columns becomes "04.12.2025;arzt;".
    std::string text;
    for (size_t i = 0; i < columns; ++i) {
        if (i < item.size())
            text += item[i];
        text += ';';
    }
    std::u32string key;
    // The whole joined text is trimmed once, not each column.
    for (const char32_t c : QString::fromStdString(text).trimmed().toUcs4())
        key += FoldCase(c);
    return key;
}

// The words of a name: letters and digits, case folded, one blank between words; parts in
// parentheses left out.
std::u32string Words(std::string_view text) {
    std::u32string words;
    int parentheses = 0;
    bool gap = false;
    // The text is read as UTF-8.
    for (const char32_t c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
        // Opening parentheses nest; a stray ")" never drives the count below zero. "Fronleichnam
        // (regional)" gives "fronleichnam".
        if (c == U'(') {
            ++parentheses;
        } else if (c == U')') {
            parentheses = std::max(parentheses - 1, 0);
        } else if (parentheses == 0 && QChar::isLetterOrNumber(c)) {
            // Every other character, parentheses included, marks a gap, which becomes one blank
            // only between two words, so "Buß- und Bettag" and "Buß-und Bettag" both give "buß und
            // bettag".
            if (gap && !words.empty())
                words += U' ';
            gap = false;
            words += FoldCase(c);
            continue;
        }
        gap = true;
    }
    return words;
}

struct HolidayNames {
    std::string_view holiday;  // as HolidayName gives it
    std::vector<std::string_view> others;
};

// The names that published holiday calendars and calendar programs use for the holidays the
// data file's state knows.
const std::vector<HolidayNames>& OtherHolidayNames() {
    // Built once, at the first call.
    static const std::vector<HolidayNames> names = {
        {"Neujahr", {"Neujahrstag"}},
        {"Ostersonntag", {"Ostern"}},
        {"Maifeiertag", {"Tag der Arbeit", "Erster Mai", "1. Mai"}},
        {"Himmelfahrt", {"Christi Himmelfahrt"}},
        {"Pfingstsonntag", {"Pfingsten"}},
        {"Tag der Einheit", {"Tag der Deutschen Einheit"}},
        {"Weihnachten",
         {"Weihnachtstag", "Weihnachtsfeiertag", "1. Weihnachtstag", "2. Weihnachtstag",
          "1. Weihnachtsfeiertag", "2. Weihnachtsfeiertag", "Erster Weihnachtstag", "Zweiter Weihnachtstag",
          "Erster Weihnachtsfeiertag", "Zweiter Weihnachtsfeiertag", "Christtag", "Stephanstag"}},
        {"Heilige Drei Könige", {"Dreikönigstag", "Erscheinung des Herrn", "Epiphanias"}},
        {"Mariä Aufnahme", {"Mariä Himmelfahrt", "Mariä Aufnahme in den Himmel"}},
        {"Buß-und Bettag", {"Buss- und Bettag"}},
        {"Frauentag", {"Internationaler Frauentag"}},
    };
    return names;
}

// Collects the new rows of one import. The keys of the list's rows are made once, so each
// event costs one lookup however long the list is.
class ListImport {
public:
    // The list's keys go in once here; the reserve leaves room for as many new keys again as the
    // list holds.
    ListImport(TEntryListModel& list, size_t keyColumns) : list_(list), columns_(keyColumns) {
        keys_.reserve(static_cast<size_t>(list.Count()) * 2);
        for (const TListItem& item : list.Items())
            keys_.insert(DuplicateKey(item, columns_));
    }

    void Offer(TListItem item) {
        // A failed insert means the key was there, from the list or from an earlier event of this
        // file.
        if (!keys_.insert(DuplicateKey(item, columns_)).second) {
            ++result_.present;
            return;
        }
        rows_.push_back(std::move(item));
        ++result_.imported;
    }

    TICSImportResult& result() { return result_; }

    TICSImportResult Finish(const TICSParseResult& parse) {
        result_.parse = parse;
        // A file that was not read leaves the list untouched and drops any rows.
        if (parse.file != TICSFileState::Read)
            return result_;
        // Even without new rows the list is sorted.
        if (rows_.empty()) {
            list_.SortByDate();
        } else {
            // Old rows first, then the new ones in file order; SetItems replaces them all and
            // sorts, so equal dates keep that order.
            std::vector<TListItem> items = list_.Items();
            items.insert(items.end(), std::make_move_iterator(rows_.begin()),
                         std::make_move_iterator(rows_.end()));
            list_.SetItems(std::move(items));  // sorts
        }
        return result_;
    }

private:
    TEntryListModel& list_;
    const size_t columns_;
    std::unordered_set<std::u32string> keys_;
    std::vector<TListItem> rows_;
    TICSImportResult result_;
};

}  // namespace

bool NamesHoliday(std::string_view title, std::string_view holiday) {
    // An empty name is a day without a public holiday.
    if (holiday.empty())
        return false;
    const std::u32string words = Words(title);
    // A title without letters or digits never names a holiday.
    if (words.empty())
        return false;
    if (words == Words(holiday))
        return true;
    for (const HolidayNames& names : OtherHolidayNames()) {
        // Other names are looked up only for the exact holiday string HolidayName gives.
        if (names.holiday != holiday)
            continue;
        for (const std::string_view other : names.others) {
            if (words == Words(other))
                return true;
        }
    }
    return false;
}

TICSImportResult ImportICSTermine(const std::string& fileName, const TTerminRecord& defaults,
                                  const TICSImportOptions& options, TEntryListModel& list) {
    // Two key columns, so appointments are equal on date and text alone; colour is ignored.
    ListImport import(list, 2);  // date, text
    const TICSParseResult parse =
        ParseICSFile(fileName, options.recurrences, [&](const TzimVCalendarRecord& event) {
            // An event ending after its start spans several days and belongs to the period import.
            if (event.end > event.start) {
                ++import.result().otherKind;
                return;
            }
            // The holiday is looked up for the event's start day in the data file's state.
            if (NamesHoliday(event.summary, HolidayNameOfDate(options.state, event.start))) {
                ++import.result().holidays;
                return;
            }
            // Copying the defaults gives each row the dialog's colour; date and text come from the
            // event.
            TTerminRecord r = defaults;
            r.date = event.start;
            r.text = event.summary;
            TListItem item;
            TerminToItem(r, item);
            import.Offer(std::move(item));
        });
    return import.Finish(parse);
}

TICSImportResult ImportICSZeitraum(const std::string& fileName, const TVonBisRecord& defaults,
                                   const TICSImportOptions& options, TEntryListModel& list) {
    // Three key columns: first day, last day and text.
    ListImport import(list, 3);  // first day, last day, text
    const TICSParseResult parse =
        ParseICSFile(fileName, options.recurrences, [&](const TzimVCalendarRecord& event) {
            // End not after start is a one-day event, left to the appointment import.
            if (event.end <= event.start) {
                ++import.result().otherKind;
                return;
            }
            TVonBisRecord r = defaults;
            r.first = event.start;
            r.last = event.end;
            // A common title replaces every summary; the key then compares that title, so two
            // events with the same days but different summaries count as one.
            if (r.text.empty())
                r.text = event.summary;
            TListItem item;
            VonBisToItem(r, item);
            import.Offer(std::move(item));
        });
    return import.Finish(parse);
}

QString ICSImportStatus(const TICSImportResult& result, TEntryKind kind, const QString& fileName) {
    switch (result.parse.file) {
        case TICSFileState::NotFound:
            return QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(fileName);
        case TICSFileState::NotReadable:
            return QStringLiteral("Die Datei %1 konnte nicht gelesen werden.").arg(fileName);
        case TICSFileState::Read:
            break;
    }
    // A file without calendar data reports that alone, not zero imports.
    if (!result.parse.calendarFound)
        return QStringLiteral("Keine Kalenderdaten in %1 gefunden.").arg(fileName);
    // For 3 imported, 1 present and 1 holiday: "3 Termine importiert, 1 schon vorhanden, 1
    // Feiertag schon vorhanden".
    const bool one = result.imported == 1;
    QString what;
    if (kind == TEntryKind::Z)
        what = one ? QStringLiteral("Zeitraum") : QStringLiteral("Zeiträume");
    else
        what = one ? QStringLiteral("Termin") : QStringLiteral("Termine");
    QString text = QStringLiteral("%1 %2 importiert").arg(result.imported).arg(what);
    if (result.present > 0)
        text += QStringLiteral(", %1 schon vorhanden").arg(result.present);
    if (result.holidays > 0) {
        text += QStringLiteral(", %1 %2 schon vorhanden")
                    .arg(result.holidays)
                    .arg(result.holidays == 1 ? QStringLiteral("Feiertag") : QStringLiteral("Feiertage"));
    }
    if (result.otherKind > 0) {
        // The left-out events point the user at the other import.
        text += kind == TEntryKind::Z
                    ? QStringLiteral(", %1 eintägige nicht übernommen (Import auf „Termine“)")
                          .arg(result.otherKind)
                    : QStringLiteral(", %1 mehrtägige nicht übernommen (Import auf „Zeitraum“)")
                          .arg(result.otherKind);
    }
    if (result.parse.unreadable > 0)
        text += QStringLiteral(", %1 nicht lesbar").arg(result.parse.unreadable);
    return text;
}

}  // namespace zim
