#pragma once
// The five entry lists of the main window: list items as rows of text exactly as stored, the
// conversions between items and the records of the entry dialogs, a table model that holds
// the items, the date sort, and the list view that paints each entry's colour behind its
// text.

#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <string>
#include <vector>

#include "core/entries.h"

namespace zim {

// One list item: the caption (column 0) followed by the sub-items, all text as stored. A
// row may hold more sub-items than the list shows; they are kept and saved.
using TListItem = TEntryRow;

// The date conversion failure of a caption that is not a date.
[[noreturn]] void RaiseDateConvertError(const std::string& text);
// The date of a caption or sub-item; throws ConvertError when it cannot be read.
TDateTime ItemDate(const std::string& text);

// T and G. Fails when the caption is not a date.
TTerminRecord ItemToTermin(const TListItem& item);
void TerminToItem(const TTerminRecord& r, TListItem& item);
// Z. Fails when the first or the last day is not a date.
TVonBisRecord ItemToVonBis(const TListItem& item);
void VonBisToItem(const TVonBisRecord& r, TListItem& item);
// Y. Fails when the first date is not a date; the item gets four sub-items.
TZyklischRecord ItemToZyklisch(const TListItem& item);
void ZyklischToItem(const TZyklischRecord& r, TListItem& item);
// M. Never fails.
TMultiRecord ItemToMulti(const TListItem& item);
void MultiToItem(const TMultiRecord& r, TListItem& item);

// The sort key of a caption: its date, day 0 when it is not one.
double DateSortKey(const std::string& caption);

// The entry colour of an item for its list kind, read from the colour sub-item: white when it
// is not a colour.
TColor ItemColor(TEntryKind kind, const TListItem& item);
// The column that shows the entry's text (the name of a multi-date entry), which the list
// paints in the entry's colour.
int TextColumn(TEntryKind kind);
// The question before the selected entries of a list are deleted, in the singular for one.
QString DeleteQuestion(TEntryKind kind, int count);
// A stored multi-date list as people read it: "04.12.2025, 06.12.2025 – 08.12.2025".
QString ReadableDateList(const std::string& list);

// The items of one list. Only the list's columns are shown; every item keeps all its texts.
class TEntryListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TEntryListModel(TEntryKind kind, QStringList headers, QObject* parent = nullptr);

    TEntryKind Kind() const { return kind_; }
    const std::vector<TListItem>& Items() const { return items_; }
    const TListItem& Item(int row) const { return items_.at(static_cast<size_t>(row)); }
    int Count() const { return static_cast<int>(items_.size()); }

    // Replaces every item at once (the load) and sorts them.
    void SetItems(std::vector<TListItem> items);
    // Appends at the end, where the item stays until the next sort. Returns its row.
    int Append(TListItem item);
    void SetItem(int row, TListItem item);
    // Sorts the list and returns the row the item of `row` has moved to.
    int SortKeeping(int row);
    // Removes the rows (any order, duplicates allowed).
    void RemoveRows(std::vector<int> rows);
    // Latest date first; captions that are not dates (day 0) last; equal dates keep their order.
    void SortByDate();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TEntryKind kind_;
    QStringList headers_;
    std::vector<TListItem> items_;
};

// Paints the text column on the entry's colour, its text in the contrasting colour.
class TEntryColorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

struct TListColumn {
    QString caption;
    int width;
};

// A report-view list: read-only, whole rows, several rows selectable, its own model.
class TzimEntryListView : public QTreeView {
    Q_OBJECT
public:
    TzimEntryListView(TEntryKind kind, const std::vector<TListColumn>& columns, QWidget* parent = nullptr);

    TEntryListModel* Model() const { return model_; }
    // Rows of the selected items, ascending.
    std::vector<int> SelectedRows() const;
    int SelectedCount() const;
    // The row with the keyboard focus mark, or -1.
    int FocusedRow() const;

signals:
    // The selection changed (also by removing or replacing items).
    void SelectionChanged();
    // The keys of a list: Insert for a new entry, Return to edit, Delete to delete.
    void NewRequested();
    void EditRequested();
    void DeleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TEntryListModel* model_;
};

}  // namespace zim
