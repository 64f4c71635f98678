/*
 * Shows a calendar as a Qt table view in one of five modes: a year with one row per month
 * (kgmJahr, kgmTag, or kgmJahr2 with days aligned by weekday), one week, or four weeks. The grid
 * numbers cells with column and row 0 as the fixed header line; the model holds only the day
 * cells, shifted by one, and the two Header views paint row 0 and column 0 through DrawCell.
 * datum_ is the chosen date: LayOut derives the page's first day ersterTag_ from it,
 * SelectDateCell moves the current cell to it, and currentChanged writes user moves back through
 * SetDatum. The updating_ flag, saved and restored with std::exchange, keeps selection changes
 * made by the grid itself from rewriting datum_.
 */
#include "editor/calendar_grid.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <utility>

#include "controls/color_button.h"
#include "core/dates.h"
#include "core/holidays.h"

namespace zim {

namespace {

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The three modes that show a whole year, one month per row.
bool IsYearMode(TzimKalenderGridModus modus) {
    return modus == kgmJahr || modus == kgmTag || modus == kgmJahr2;
}

// Monday 1 .. Sunday 7.
int MondayFirstWeekday(TDateTime date) {
    // WeekdayIndexOfDate gives 0 for Sunday; moving Sunday to 7 makes Monday the first day of the
    // week.
    const int index = WeekdayIndexOfDate(date);
    return index == 0 ? 7 : index;
}

}  // namespace

// ---- Model, delegate and headers ----------------------------------------------------------

// The day cells only; the fixed row and column are the header views.
class TzimKalenderGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TzimKalenderGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        // One less than the grid's count, because row 0 is drawn by the vertical header and is not
        // a model row.
        return parent.isValid() ? 0 : grid_->RowCount() - 1;
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : grid_->ColCount() - 1;
    }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    // Headers carry no text of their own: the grid draws it.
    QVariant headerData(int, Qt::Orientation, int) const override { return QVariant(); }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // Wrapping the change in a model reset makes the view drop its indexes and ask for the new row
    // and column counts afterwards.
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    TzimKalenderGrid* grid_;
};

class TzimKalenderGrid::Delegate : public QAbstractItemDelegate {
public:
    explicit Delegate(TzimKalenderGrid* grid) : QAbstractItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        TGridDrawState state = 0;
        if (option.state & QStyle::State_Selected) {
            state |= gdSelected;
        }
        // The focus frame belongs only to the current cell, not to every selected cell while the
        // view has focus.
        if ((option.state & QStyle::State_HasFocus) && index == grid_->currentIndex()) {
            state |= gdFocused;
        }
        // Model indexes are shifted by one to the grid's numbering, in which 0 is the header line.
        grid_->DrawCell(painter, index.column() + 1, index.row() + 1, option.rect, state);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {grid_->ColWidth(index.column() + 1), grid_->RowHeight(index.row() + 1)};
    }

private:
    TzimKalenderGrid* grid_;
};

class TzimKalenderGrid::Header : public QHeaderView {
public:
    Header(Qt::Orientation orientation, TzimKalenderGrid* grid)
        : QHeaderView(orientation, grid), grid_(grid) {
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(0);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    QSize sizeHint() const override {
        if (orientation() == Qt::Horizontal) {
            // The +1 leaves room for the grid line below the header row.
            return {length(), grid_->RowHeight(0) + 1};
        }
        return {grid_->ColWidth(0) + 1, length()};
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        // The base leaves an empty clip region behind when the painter had no clipping.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        const int col = orientation() == Qt::Horizontal ? logicalIndex + 1 : 0;
        const int row = orientation() == Qt::Horizontal ? 0 : logicalIndex + 1;
        // The header's own text is empty (headerData returns nothing), so DrawCell paints the
        // caption on top of the styled section background.
        grid_->DrawCell(painter, col, row, rect, gdFixed);
    }

private:
    TzimKalenderGrid* grid_;
};

// ---- The grid -----------------------------------------------------------------------------

TzimKalenderGrid::TzimKalenderGrid(QWidget* parent) : QTableView(parent), datum_(SystemDate()) {
    model_ = new Model(this);
    columnHeader_ = new Header(Qt::Horizontal, this);
    rowHeader_ = new Header(Qt::Vertical, this);
    setHorizontalHeader(columnHeader_);
    setVerticalHeader(rowHeader_);
    setModel(model_);
    setItemDelegate(new Delegate(this));

    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this, Tab would move from cell to cell and the focus could not leave the grid by
    // keyboard.
    setTabKeyNavigation(false);  // Tab leaves the grid like any other control
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Rebuild();
}

TzimKalenderGrid::~TzimKalenderGrid() = default;

void TzimKalenderGrid::SetBundesland(TBundesLand state) {
    if (state == bundesland_) {
        return;
    }
    bundesland_ = state;
    viewport()->update();
}

void TzimKalenderGrid::SetModus(TzimKalenderGridModus modus) {
    if (modus == modus_) {
        return;
    }
    modus_ = modus;
    Rebuild();
}

void TzimKalenderGrid::Rebuild() {
    const bool wasUpdating = std::exchange(updating_, true);
    model_->Reset([this] {
        switch (modus_) {
            case kgmJahr:
            case kgmTag:
                // 32 columns are the month-name column plus days 1 to 31; 13 rows are the header
                // plus twelve months.
                colCount_ = 32;
                rowCount_ = 13;
                break;
            case kgmJahr2:
                // Each month is shifted to start under its weekday, so 38 columns cover the widest
                // case: a month beginning on a Sunday (column 7) with 31 days ends in column 37.
                colCount_ = 38;
                rowCount_ = 13;
                break;
            case kgmWoche:
                // One header row and one week row, seven day columns beside the fixed column.
                colCount_ = 8;
                rowCount_ = 2;
                break;
            case kgmVierWochen:
                colCount_ = 8;
                // Four week rows under the header.
                rowCount_ = 5;
                break;
        }
    });
    // The page is laid out for the new mode before the date's cell is looked for, so the
    // cell is found on the page of the new mode.
    LayOut();
    SelectDateCell();
    updating_ = wasUpdating;
    updateGeometry();
    viewport()->update();
}

void TzimKalenderGrid::LayOut() {
    const bool wasUpdating = std::exchange(updating_, true);
    switch (modus_) {
        case kgmJahr:
        case kgmTag:
        case kgmJahr2:
            // In the year modes the page always starts on the first of datum_'s year, so CellDate
            // takes the year from ersterTag_.
            ersterTag_ = FirstOfYear(datum_);
            break;
        case kgmWoche:
            ersterTag_ = MondayOfWeek(datum_);
            break;
        case kgmVierWochen:
            // The page starts with the Monday of the week that holds the first of the month, then
            // moves on a week at a time until datum_ falls within the 28 days shown. Example: if
            // that Monday is the first and datum_ is the 30th, 29 days lie between them, so one
            // step moves the start to the 8th and datum_ lands in the fourth row.
            ersterTag_ = MondayOfWeek(FirstOfMonth(datum_));
            while (ersterTag_ + 28 <= WholeDay(datum_)) {
                ersterTag_ += 7;
            }
            break;
    }

    const QFontMetrics metrics(font());
    // Every cell size is derived from the font, which is why a font change runs LayOut again.
    headerRowHeight_ = metrics.height() + 4;
    // 64 pixels were meant for a small screen font; a larger one would cut "September".
    fixedColWidth_ = kFixedColumnWidth;
    if (IsYearMode(modus_)) {
        for (const std::string_view month : MonthNames) {
            // The fixed column grows to the widest month name plus 6 pixels of margin.
            fixedColWidth_ = std::max(fixedColWidth_, metrics.horizontalAdvance(FromView(month)) + 6);
        }
    }
    if (IsYearMode(modus_)) {
        // Year modes need room for at most a two-digit day; the other modes give each day nine "M"
        // widths and 3 header heights, or 12 for the single week, so that OnDatumDraw has room for
        // entries.
        dayColWidth_ = metrics.horizontalAdvance(QStringLiteral("999"));
        dayRowHeight_ = headerRowHeight_;
    } else {
        dayColWidth_ = metrics.horizontalAdvance(QString(9, QLatin1Char('M')));
        dayRowHeight_ = (modus_ == kgmWoche ? 12 : 3) * headerRowHeight_;
    }
    // Sections include the grid line that the view draws at their right and bottom edges.
    columnHeader_->setDefaultSectionSize(dayColWidth_ + 1);
    // Existing sections keep their old size after setDefaultSectionSize, so each one is resized
    // explicitly.
    for (int c = 1; c < colCount_; ++c) {
        columnHeader_->resizeSection(c - 1, dayColWidth_ + 1);
    }
    rowHeader_->setDefaultSectionSize(dayRowHeight_ + 1);
    for (int r = 1; r < rowCount_; ++r) {
        rowHeader_->resizeSection(r - 1, dayRowHeight_ + 1);
    }
    updateGeometries();
    updating_ = wasUpdating;
}

int TzimKalenderGrid::ColWidth(int col) const {
    return col == 0 ? fixedColWidth_ : dayColWidth_;
}

int TzimKalenderGrid::RowHeight(int row) const {
    return row == 0 ? headerRowHeight_ : dayRowHeight_;
}

int TzimKalenderGrid::Col() const {
    return currentIndex().isValid() ? currentIndex().column() + 1 : 0;
}

int TzimKalenderGrid::Row() const {
    return currentIndex().isValid() ? currentIndex().row() + 1 : 0;
}

TGridRect TzimKalenderGrid::Selection() const {
    TGridRect rect;
    bool any = false;
    // A contiguous selection can still arrive as several ranges; their bounding box is returned.
    // With no valid range the default-constructed TGridRect is returned.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (!range.isValid()) {
            continue;
        }
        const TGridRect part{range.left() + 1, range.top() + 1, range.right() + 1, range.bottom() + 1};
        if (!any) {
            rect = part;
            any = true;
        } else {
            rect.Left = std::min(rect.Left, part.Left);
            rect.Top = std::min(rect.Top, part.Top);
            rect.Right = std::max(rect.Right, part.Right);
            rect.Bottom = std::max(rect.Bottom, part.Bottom);
        }
    }
    return rect;
}

QModelIndex TzimKalenderGrid::IndexOf(int col, int row) const {
    return model_->index(row - 1, col - 1);
}

void TzimKalenderGrid::MoveTo(int col, int row) {
    const QModelIndex index = IndexOf(col, row);
    if (index.isValid()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
}

void TzimKalenderGrid::SelectRect(const TGridRect& rect) {
    const QModelIndex from = IndexOf(rect.Left, rect.Top);
    const QModelIndex to = IndexOf(rect.Right, rect.Bottom);
    if (!from.isValid() || !to.isValid()) {
        return;
    }
    // MoveTo first makes the top-left cell current and the only selection, then the whole block is
    // selected, and the bottom-right corner becomes current with NoUpdate so that the selection
    // stays as it is.
    MoveTo(rect.Left, rect.Top);
    selectionModel()->select(QItemSelection(from, to), QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
}

QRect TzimKalenderGrid::CellRect(int col, int row) const {
    // Returns an empty rectangle outside the grid; otherwise the rectangle is in the grid widget's
    // coordinates, taken from the header views for row 0 and column 0 and from the viewport for
    // day cells.
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) {
        return {};
    }
    if (col == 0 && row == 0) {
        return {frameWidth(), frameWidth(), ColWidth(0), RowHeight(0)};
    }
    if (row == 0) {
        const int x = columnHeader_->sectionViewportPosition(col - 1);
        return {viewport()->x() + x, columnHeader_->y(), ColWidth(col), RowHeight(0)};
    }
    if (col == 0) {
        const int y = rowHeader_->sectionViewportPosition(row - 1);
        return {rowHeader_->x(), viewport()->y() + y, ColWidth(0), RowHeight(row)};
    }
    const QRect cell = visualRect(IndexOf(col, row));
    return {viewport()->mapTo(this, cell.topLeft()), QSize(ColWidth(col), RowHeight(row))};
}

TDateTime TzimKalenderGrid::CellDate(int col, int row) const {
    if (col < 1 || row < 1 || col >= colCount_ || row >= rowCount_) {
        // -1 marks "no date": outside the day cells, or a cell for a day the month does not have,
        // such as the 30th in February's row.
        return -1;
    }
    switch (modus_) {
        case kgmJahr:
        case kgmTag:
        case kgmJahr2: {
            const int year = YearOf(ersterTag_);
            int day = col;
            if (modus_ == kgmJahr2) {
                TDateTime first = 0;
                if (!TryEncodeDate(year, row, 1, first)) {
                    return -1;
                }
                // Undoes the shift made in SelectDateCell: for a month whose first is a Wednesday
                // (3), column 3 is day 1 and column 33 is day 31.
                day = col - MondayFirstWeekday(first) + 1;
            }
            TDateTime date = 0;
            if (day < 1 || day > DaysInMonth(year, row) || !TryEncodeDate(year, row, day, date)) {
                return -1;
            }
            return date;
        }
        case kgmWoche:
            return ersterTag_ + col - 1;
        case kgmVierWochen:
            return ersterTag_ + col - 1 + 7 * (row - 1);
    }
    return -1;
}

void TzimKalenderGrid::SetDatum(TDateTime date) {
    // Ignored while the grid moves its own current cell, and when nothing changes, so
    // OnDatumChanged is only emitted for a real change of date.
    if (updating_ || date == datum_) {
        return;
    }
    datum_ = date;
    emit OnDatumChanged();
}

void TzimKalenderGrid::SelectDateCell() {
    int col = 0;
    int row = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(datum_, year, month, day);
    switch (modus_) {
        case kgmJahr:
        case kgmTag:
            col = day;
            row = month;
            break;
        case kgmJahr2:
            // Example: a month beginning on a Wednesday puts the 1st in column 3 and the 10th in
            // column 12.
            col = MondayFirstWeekday(FirstOfMonth(datum_)) + day - 1;
            row = month;
            break;
        case kgmWoche:
            col = WholeDay(datum_) - WholeDay(ersterTag_) + 1;
            row = 1;
            break;
        case kgmVierWochen: {
            const int n = WholeDay(datum_) - WholeDay(ersterTag_);
            // Example: datum_ 16 days after ersterTag_ gives column 3 (a Wednesday) in row 3.
            col = n % 7 + 1;
            row = n / 7 + 1;
            break;
        }
    }
    const QModelIndex index = IndexOf(col, row);
    // A date outside the current page gives an invalid index, and the current cell then stays
    // where it is.
    if (!index.isValid()) {
        return;
    }
    const bool wasUpdating = std::exchange(updating_, true);
    // updating_ is set so that currentChanged does not write the cell's date back into datum_.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // A hidden grid does not know its viewport yet; scrolling then would leave the header
    // offsets out of step with the scroll bars. showEvent scrolls instead.
    if (isVisible()) {
        scrollTo(index);
    }
    updating_ = wasUpdating;
}

void TzimKalenderGrid::GotoDatum(TDateTime date) {
    // The date is set first, because LayOut derives the page's first day from datum_ and
    // SelectDateCell then finds its cell on that page.
    SetDatum(date);
    LayOut();
    viewport()->update();
    // The header views are repainted too, because their captions depend on the page and are not
    // refreshed by the day viewport.
    columnHeader_->viewport()->update();
    rowHeader_->viewport()->update();
    SelectDateCell();
}

TColor TzimKalenderGrid::DayColor(TDateTime date) const {
    // The order sets the priority: an invalid cell first, then a holiday of the chosen federal
    // state, then Sunday, then Saturday, then a working day.
    if (date < 0) {
        return farbeFalschesDatum_;
    }
    if (!HolidayNameOfDate(bundesland_, date).empty()) {
        return farbeFeiertag_;
    }
    if (IsSunday(date)) {
        return farbeSonntag_;
    }
    if (IsSaturday(date)) {
        return farbeSamstag_;
    }
    return farbeWerktag_;
}

QString TzimKalenderGrid::DayCaption() const {
    QString weekday = FromView(DayNames[WeekdayIndexOfDate(datum_)]);
    // DayNames entries may end in spaces, which are removed so that the comma follows the name
    // directly.
    while (weekday.endsWith(QLatin1Char(' '))) {
        weekday.chop(1);
    }
    const QString date =
        QString::fromStdString(DateToText(datum_) + " " + HolidayNameOfDate(bundesland_, datum_)).trimmed();
    return weekday + QStringLiteral(", ") + date;
}

TDateTime TzimKalenderGrid::PageStep(TDateTime from, int direction) const {
    switch (modus_) {
        case kgmWoche:
            return from + 7 * direction;
        case kgmVierWochen:
            return from + 28 * direction;
        default:
            break;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(from, year, month, day);
    // Year modes step a whole year. Example: 29 February steps to 28 February of a year without
    // it; if the date still cannot be encoded, the page stays where it was.
    year += direction;
    // A day that the month of the target year lacks (29 February) becomes its last day.
    day = std::min(day, DaysInMonth(year, month));
    TDateTime to = 0;
    return TryEncodeDate(year, month, day, to) ? to : from;
}

void TzimKalenderGrid::StepPage(int direction) {
    GotoDatum(PageStep(datum_, direction));
}

void TzimKalenderGrid::NextPage() {
    StepPage(+1);
}

void TzimKalenderGrid::PriorPage() {
    StepPage(-1);
}

QString TzimKalenderGrid::HeaderText(int col, int row) const {
    // The corner cell and the day cells carry no header text; only cells on exactly one of the
    // header lines do.
    if ((col == 0) == (row == 0)) {
        return {};
    }
    switch (modus_) {
        case kgmJahr:
        case kgmTag:
            return row == 0 ? QString::number(col) : FromView(MonthNames[row - 1]);
        case kgmJahr2:
            // col % 7 makes column 7 index 0 (Sunday) and restarts the names at column 8 for the
            // shifted months.
            return row == 0 ? FromView(DayShortNames[col % 7]) : FromView(MonthNames[row - 1]);
        case kgmWoche:
        case kgmVierWochen:
            return row == 0 && col <= 7 ? FromView(DayNames[col]) : QString();
    }
    return {};
}

void TzimKalenderGrid::DrawCentred(QPainter* painter, const QRect& rect, const QString& text) const {
    const QFontMetrics metrics(painter->font());
    const int left = rect.left() + rect.width() / 2 - metrics.horizontalAdvance(text) / 2;
    const int top = rect.top() + rect.height() / 2 - metrics.height() / 2;
    // drawText takes the baseline, so the ascent is added to the top of the vertically centred
    // text.
    painter->drawText(QPoint(left, top + metrics.ascent()), text);
}

void TzimKalenderGrid::DrawCell(QPainter* painter, int col, int row, const QRect& rect,
                                TGridDrawState state) {
    painter->save();
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::Active, QPalette::Text));
    const bool fixed = (state & gdFixed) != 0;
    if (fixed) {
        painter->setPen(palette().color(QPalette::Active, QPalette::ButtonText));
        DrawCentred(painter, rect, HeaderText(col, row));
        painter->restore();
        return;
    }

    const TDateTime date = CellDate(col, row);
    const bool selected = (state & (gdSelected | gdFocused)) != 0;
    // Year modes always paint the day's colour and call OnDatumDraw, even for selected cells; the
    // selection frame below is painted over them.
    if (IsYearMode(modus_)) {
        painter->fillRect(rect, QColorOf(DayColor(date)));
        emit OnDatumDraw(this, painter, date, rect, state);
        if (modus_ == kgmJahr2 && date > 0) {
            DrawCentred(painter, rect, QString::fromStdString(DayText(date)));
        }
    } else if (!selected && date >= 0) {
        painter->fillRect(rect, QColorOf(DayColor(date)));
        if (modus_ == kgmVierWochen) {
            // A strip one text line high plus 2 pixels at the top of the cell holds the date,
            // above what OnDatumDraw paints.
            const QRect strip(rect.left(), rect.top(), rect.width(), QFontMetrics(font()).height() + 2);
            DrawCentred(painter, strip, QString::fromStdString(DateToText(date)));
        }
        emit OnDatumDraw(this, painter, date, rect, state);
    }
    if (selected) {
        painter->setPen(QColor(Qt::red));
        painter->setBrush(palette().color(QPalette::Active, QPalette::Highlight));
        // Shrunk by one pixel so that the frame's right and bottom edges stay inside the cell.
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void TzimKalenderGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (updating_ || !current.isValid()) {
        return;
    }
    const TDateTime date = CellDate(current.column() + 1, current.row() + 1);
    // Cells without a date leave datum_ as it was, so the chosen date is always a real day.
    if (date >= 0) {
        SetDatum(date);
    }
}

void TzimKalenderGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // Makes up for the scroll that SelectDateCell skips while the grid is hidden.
    if (currentIndex().isValid()) {
        scrollTo(currentIndex());
    }
}

void TzimKalenderGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        LayOut();
        updateGeometry();
    }
}

QSize TzimKalenderGrid::sizeHint() const {
    // Each section adds one pixel for its grid line, and the frame is counted on both sides, so
    // the hint fits the whole page without scroll bars.
    int width = 2 * frameWidth() + ColWidth(0) + 1;
    for (int c = 1; c < colCount_; ++c) {
        width += ColWidth(c) + 1;
    }
    int height = 2 * frameWidth() + RowHeight(0) + 1;
    for (int r = 1; r < rowCount_; ++r) {
        height += RowHeight(r) + 1;
    }
    return {width, height};
}

}  // namespace zim
