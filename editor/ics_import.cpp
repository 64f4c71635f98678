#include "editor/ics_import.h"

#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/case_fold.h"

namespace zim {

namespace {

// The text the duplicate test compares: the row's first `columns` texts, each followed by
// ";", without blanks around the whole and folded to lower case.
std::u32string DuplicateKey(const TListItem& item, size_t columns) {
    std::string text;
    for (size_t i = 0; i < columns; ++i) {
        if (i < item.size())
            text += item[i];
        text += ';';
    }
    std::u32string key;
    for (const char32_t c : QString::fromStdString(text).trimmed().toUcs4())
        key += FoldCase(c);
    return key;
}

// Collects the new rows of one import. The keys of the list's rows are made once, so each
// event costs one lookup however long the list is.
class ListImport {
public:
    ListImport(TEntryListModel& list, size_t keyColumns) : list_(list), columns_(keyColumns) {
        keys_.reserve(static_cast<size_t>(list.Count()) * 2);
        for (const TListItem& item : list.Items())
            keys_.insert(DuplicateKey(item, columns_));
    }

    void Offer(TListItem item) {
        if (!keys_.insert(DuplicateKey(item, columns_)).second) {
            ++result_.present;
            return;
        }
        rows_.push_back(std::move(item));
        ++result_.imported;
    }

    TICSImportResult Finish(const TICSParseResult& parse) {
        result_.parse = parse;
        if (parse.file != TICSFileState::Read)
            return result_;
        if (rows_.empty()) {
            list_.SortByDate();
        } else {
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

TICSImportResult ImportICSTermine(const std::string& fileName, const TTerminRecord& defaults,
                                  TEntryListModel& list) {
    ListImport import(list, 2);  // date, text
    const TICSParseResult parse = ParseICSFile(fileName, [&](const TzimVCalendarRecord& event) {
        if (event.end > event.start)
            return;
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
                                   TEntryListModel& list) {
    ListImport import(list, 3);  // first day, last day, text
    const TICSParseResult parse = ParseICSFile(fileName, [&](const TzimVCalendarRecord& event) {
        if (event.end <= event.start)
            return;
        TVonBisRecord r = defaults;
        r.first = event.start;
        r.last = event.end;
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
    if (!result.parse.calendarFound)
        return QStringLiteral("Keine Kalenderdaten in %1 gefunden.").arg(fileName);
    const bool one = result.imported == 1;
    QString what;
    if (kind == TEntryKind::Z)
        what = one ? QStringLiteral("Zeitraum") : QStringLiteral("Zeiträume");
    else
        what = one ? QStringLiteral("Termin") : QStringLiteral("Termine");
    QString text = QStringLiteral("%1 %2 importiert").arg(result.imported).arg(what);
    if (result.present > 0)
        text += QStringLiteral(", %1 schon vorhanden").arg(result.present);
    if (result.parse.unreadable > 0)
        text += QStringLiteral(", %1 nicht lesbar").arg(result.parse.unreadable);
    return text;
}

}  // namespace zim
