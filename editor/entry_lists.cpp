/*
 * Converts the string lists that hold entries, a caption followed by sub-items, to and from the
 * record of each entry kind, and shows such lists in a table model, a colour delegate and a tree
 * view. Records become items through the XToItem functions and are read back through ItemToX,
 * which throw a ConvertError when a date does not parse. The model keeps its items sorted by the
 * date in their caption, newest first, and keeps persistent indexes on the same items across each
 * sort. The delegate paints the text column in the colour stored in the item. The view turns
 * Insert, Return and Delete into request signals and reports the selected rows.
 */
#include "editor/entry_lists.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

#include <algorithm>
#include <numeric>

#include "controls/color_button.h"
#include "core/fields.h"
#include "core/gfx/color_cell.h"
#include "platform/messages.h"

namespace zim {

namespace {

// Sub-item 0 is element 1 of the item, since element 0 is the caption. A sub-item the item is too
// short to hold reads as a static empty string, so older or shorter items can still be read.
const std::string& SubItem(const TListItem& item, size_t index) {
    static const std::string empty;
    return index + 1 < item.size() ? item[index + 1] : empty;
}

std::string Caption(const TListItem& item) {
    return item.empty() ? std::string() : item[0];
}

// Surrounding blanks are trimmed first; clWhite is passed as the default.
TColor ColorOf(const std::string& text) {
    return StringToColorDef(TrimField(text), clWhite);
}

int NumberOf(const std::string& text, int def) {
    return StrToIntDef(TrimField(text), def);
}

}  // namespace

void RaiseDateConvertError(const std::string& text) {
    throw ConvertError("'" + text + "' ist kein gültiges Datum");
}

// Throws instead of returning a zero date, so a broken item stops the conversion instead of
// becoming a record with a wrong date.
TDateTime ItemDate(const std::string& text) {
    TDateTime d = 0;
    if (!TryTextToDate(text, d))
        RaiseDateConvertError(text);
    return d;
}

// Reads the layout TerminToItem writes: date, text, colour.
TTerminRecord ItemToTermin(const TListItem& item) {
    TTerminRecord r;
    r.date = ItemDate(Caption(item));
    r.text = SubItem(item, 0);
    r.color = ColorOf(SubItem(item, 1));
    return r;
}

void TerminToItem(const TTerminRecord& r, TListItem& item) {
    item = {DateToText(r.date), MakeTextSafe(r.text), ColorToString(r.color)};
}

// An item without a mode sub-item reads as kModeAllDays.
TVonBisRecord ItemToVonBis(const TListItem& item) {
    TVonBisRecord r;
    r.first = ItemDate(Caption(item));
    r.last = ItemDate(SubItem(item, 0));
    r.text = SubItem(item, 1);
    r.color = ColorOf(SubItem(item, 2));
    r.mode = NumberOf(SubItem(item, 3), kModeAllDays);
    return r;
}

void VonBisToItem(const TVonBisRecord& r, TListItem& item) {
    item = {DateToText(r.first), DateToText(r.last), MakeTextSafe(r.text), ColorToString(r.color),
            std::to_string(r.mode)};
}

// A missing or unreadable interval reads as 0.
TZyklischRecord ItemToZyklisch(const TListItem& item) {
    TZyklischRecord r;
    r.date = ItemDate(Caption(item));
    r.interval = NumberOf(SubItem(item, 0), 0);
    r.text = SubItem(item, 1);
    r.color = ColorOf(SubItem(item, 2));
    r.mode = NumberOf(SubItem(item, 3), kModeAllDays);
    return r;
}

void ZyklischToItem(const TZyklischRecord& r, TListItem& item) {
    item = {DateToText(r.date), std::to_string(r.interval), MakeTextSafe(r.text), ColorToString(r.color),
            std::to_string(r.mode)};
}

// No date is parsed here, so unlike the other kinds this conversion does not throw on bad dates;
// the dates sub-item is kept as stored.
TMultiRecord ItemToMulti(const TListItem& item) {
    TMultiRecord r;
    r.text = Caption(item);
    r.dates = SubItem(item, 0);
    r.color = ColorOf(SubItem(item, 1));
    r.mode = NumberOf(SubItem(item, 2), kModeAllDays);
    return r;
}

void MultiToItem(const TMultiRecord& r, TListItem& item) {
    item = {MakeTextSafe(r.text), r.dates, ColorToString(r.color), std::to_string(r.mode)};
}

double DateSortKey(const std::string& caption) {
    return DateFieldValue(caption);
}

// Sub-item indexes match the layouts written by TerminToItem, VonBisToItem, ZyklischToItem and
// MultiToItem.
TColor ItemColor(TEntryKind kind, const TListItem& item) {
    // The colour sits right after the text, whose place depends on the kind.
    switch (kind) {
        case TEntryKind::T:
        case TEntryKind::G:
            return ColorOf(SubItem(item, 1));
        case TEntryKind::Z:
        case TEntryKind::Y:
            return ColorOf(SubItem(item, 2));
        case TEntryKind::M:
            return ColorOf(SubItem(item, 1));
    }
    return clWhite;
}

// A display column counts the caption as column 0, so it is the text's sub-item index plus one;
// only kind M has its text in the caption.
int TextColumn(TEntryKind kind) {
    switch (kind) {
        case TEntryKind::T:
        case TEntryKind::G:
            return 1;
        case TEntryKind::Z:
        case TEntryKind::Y:
            return 2;
        case TEntryKind::M:
            return 0;
    }
    return 1;
}

// Any count other than 1, zero included, gets the plural question.
QString DeleteQuestion(TEntryKind kind, int count) {
    const bool one = count == 1;
    switch (kind) {
        case TEntryKind::G:
            return one ? QStringLiteral("Soll der Geburtstag/Jahrestag gelöscht werden?")
                       : QStringLiteral("Sollen die Geburtstage/Jahrestage gelöscht werden?");
        case TEntryKind::Z:
            return one ? QStringLiteral("Soll der Zeitraum gelöscht werden?")
                       : QStringLiteral("Sollen die Zeiträume gelöscht werden?");
        case TEntryKind::T:
        case TEntryKind::Y:
        case TEntryKind::M:
            break;
    }
    return one ? QStringLiteral("Soll der Termin gelöscht werden?")
               : QStringLiteral("Sollen die Termine gelöscht werden?");
}

// Reads each field that ends with ';', skips empty ones and splits a field at its first '-' into
// from and to. Example: "1.1.;-5.1.;7.1.-;3.1.-4.1.;" gives "1.1., bis 5.1., ab 7.1., 3.1. –
// 4.1.".
QString ReadableDateList(const std::string& list) {
    QStringList items;
    size_t start = 0;
    for (size_t end = list.find(';'); end != std::string::npos; end = list.find(';', start)) {
        const std::string_view field = TrimField(std::string_view(list).substr(start, end - start));
        const QString item = QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
        start = end + 1;
        if (item.isEmpty())
            continue;
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        if (dash < 0) {
            items << item;
            continue;
        }
        const QString from = item.left(dash).trimmed();
        const QString to = item.mid(dash + 1).trimmed();
        if (from.isEmpty())
            items << QStringLiteral("bis ") + to;
        else if (to.isEmpty())
            items << QStringLiteral("ab ") + from;
        else
            items << from + QStringLiteral(" – ") + to;
    }
    return items.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------------------------------------

TEntryListModel::TEntryListModel(TEntryKind kind, QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), headers_(std::move(headers)) {}

// The sort runs after the reset, so listeners see the new rows first and then a layout change.
void TEntryListModel::SetItems(std::vector<TListItem> items) {
    beginResetModel();
    items_ = std::move(items);
    endResetModel();
    SortByDate();
}

// Appends unsorted at the end; SortKeeping afterwards finds where the row ends up.
int TEntryListModel::Append(TListItem item) {
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    items_.push_back(std::move(item));
    endInsertRows();
    return row;
}

// at() throws std::out_of_range for a row outside the list, before any signal is sent.
void TEntryListModel::SetItem(int row, TListItem item) {
    items_.at(static_cast<size_t>(row)) = std::move(item);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The persistent index follows the item through the sort; for a row with no valid index the given
// row is returned unchanged.
int TEntryListModel::SortKeeping(int row) {
    const QPersistentModelIndex item(index(row, 0));
    SortByDate();
    return item.isValid() ? item.row() : row;
}

// Sorting descending removes higher rows first, so the indexes still to be removed stay valid.
// Example: {3,7,2,4} becomes 7,4,3,2 and is removed as the runs 7..7 and 2..4. A run that reaches
// outside the list is skipped whole.
void TEntryListModel::RemoveRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Contiguous runs go in one step each, so deleting thousands of selected rows stays fast.
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1)
            ++j;
        const int first = rows[j];
        const int last = rows[i];
        if (first >= 0 && last < Count()) {
            beginRemoveRows(QModelIndex(), first, last);
            items_.erase(items_.begin() + first, items_.begin() + last + 1);
            endRemoveRows();
        }
        i = j + 1;
    }
}

void TEntryListModel::SortByDate() {
    // The keys are read once, so sorting costs n log n comparisons of numbers, not of texts.
    std::vector<std::pair<double, size_t>> keys(items_.size());
    for (size_t i = 0; i < items_.size(); ++i)
        keys[i] = {DateSortKey(Caption(items_[i])), i};
    // Descending keys put the latest date first; stable_sort keeps items with equal keys in their
    // current order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRow(items_.size());
    std::vector<TListItem> sorted;
    sorted.reserve(items_.size());
    for (size_t pos = 0; pos < keys.size(); ++pos) {
        // newRow maps each old row to its new position, which the persistent indexes need below.
        newRow[keys[pos].second] = static_cast<int>(pos);
        sorted.push_back(std::move(items_[keys[pos].second]));
    }
    items_ = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(newRow[static_cast<size_t>(old.row())], old.column()));
    // Moving the persistent indexes keeps a view's selection and current row on the same items.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TEntryListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : Count();
}

int TEntryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant TEntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count())
        return {};
    const TListItem& item = items_[static_cast<size_t>(index.row())];
    const size_t column = static_cast<size_t>(index.column());
    // The tooltip repeats the cell text, so a cut-off text can still be read whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (column >= item.size())
            return QString();
        // Column 1 of a multi-date entry holds the raw date list, which is shown in readable form.
        if (kind_ == TEntryKind::M && column == 1)
            return ReadableDateList(item[column]);
        return QString::fromStdString(item[column]);
    }
    return {};
}

QVariant TEntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return {};
}

// ---------------------------------------------------------------------------------------------

void TEntryColorDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* model = qobject_cast<const TEntryListModel*>(index.model());
    // Only the text column of a valid row is coloured; every other cell keeps its default look.
    if (!model || index.row() >= model->Count() || index.column() != TextColumn(model->Kind()))
        return;
    // The colour is read from its own sub-item, so an item whose dates cannot be read still
    // shows its colour and the drawing never fails.
    const TColor color = ItemColor(model->Kind(), model->Item(index.row()));
    option->backgroundBrush = QColorOf(color);
    // Readable on any entry colour, as on the colour buttons; a selected row keeps the
    // selection's colours.
    option->palette.setColor(QPalette::Text, QColorOf(ContrastTextColor(color)));
}

// ---------------------------------------------------------------------------------------------

TzimEntryListView::TzimEntryListView(TEntryKind kind, const std::vector<TListColumn>& columns,
                                     QWidget* parent)
    : QTreeView(parent) {
    QStringList headers;
    for (const TListColumn& c : columns)
        headers << c.caption;
    model_ = new TEntryListModel(kind, headers, this);
    setModel(model_);
    setItemDelegate(new TEntryColorDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The widths are those of a small 8-point font; a larger screen font widens a column just
    // enough that its caption and a date still fit, so neither is cut off.
    const QFontMetrics metrics(font());
    // Each column is as wide as the largest of its configured width, its caption plus margin and
    // this date sample plus margin.
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("00.00.00000")) + 12;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int captionWidth = header()->fontMetrics().horizontalAdvance(columns[i].caption) + 16;
        header()->resizeSection(static_cast<int>(i), std::max({columns[i].width, captionWidth, dateWidth}));
    }
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TzimEntryListView::SelectionChanged);
    // Removing rows or resetting the model also reaches SelectionChanged, so listeners see the
    // changed selection.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TzimEntryListView::SelectionChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, &TzimEntryListView::SelectionChanged);
}

void TzimEntryListView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is masked out, so Enter and Delete on the keypad act like the main keys;
    // with any other modifier the key goes to the tree view.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_Insert:
                emit NewRequested();
                event->accept();
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                emit EditRequested();
                event->accept();
                return;
            case Qt::Key_Delete:
                emit DeleteRequested();
                event->accept();
                return;
            default:
                break;
        }
    }
    QTreeView::keyPressEvent(event);
}

// Ascending and free of duplicates, however the selection ranges overlap.
std::vector<int> TzimEntryListView::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Builds the full row list just to count it.
int TzimEntryListView::SelectedCount() const {
    return static_cast<int>(SelectedRows().size());
}

// -1 when the view has no current index.
int TzimEntryListView::FocusedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

}  // namespace zim
