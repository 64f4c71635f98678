#pragma once
// A calendar drawn as a grid of day cells with one fixed header row and one fixed header
// column, in five layouts: a year with one row per month (by day of the month or by
// weekday), one week, or four weeks. The user moves the current cell and selects a
// rectangle of cells with the mouse or with Shift and the arrow keys.
//
// Cells are addressed as in a grid whose fixed row and column count: column 0 and row 0 are
// the headers, the day cells start at column 1 and row 1.

#include <QHeaderView>
#include <QString>
#include <QTableView>

#include "core/colors.h"
#include "core/date_time.h"
#include "core/federal_states.h"

class QPainter;

namespace zim {

enum TzimKalenderGridModus { kgmTag, kgmWoche, kgmVierWochen, kgmJahr, kgmJahr2 };

// Draw state of a cell, as OnDatumDraw reports it.
enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

// A rectangle of cells, corners included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = -1;
    int Bottom = -1;
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

class TzimKalenderGrid : public QTableView {
    Q_OBJECT
public:
    // The width of the fixed column, widened when the month names of the grid's font need more.
    static constexpr int kFixedColumnWidth = 64;
    static constexpr TColor kDefaultWeekendColor = 0xA56E3A;

    explicit TzimKalenderGrid(QWidget* parent = nullptr);
    ~TzimKalenderGrid() override;

    // Federal state whose holidays are coloured; a new value repaints.
    TBundesLand Bundesland() const { return bundesland_; }
    void SetBundesland(TBundesLand state);
    // A new mode lays the grid out anew for the current date.
    TzimKalenderGridModus Modus() const { return modus_; }
    void SetModus(TzimKalenderGridModus modus);

    TColor FarbeSamstag() const { return farbeSamstag_; }
    void SetFarbeSamstag(TColor color) { farbeSamstag_ = color; }
    TColor FarbeSonntag() const { return farbeSonntag_; }
    void SetFarbeSonntag(TColor color) { farbeSonntag_ = color; }
    TColor FarbeFeiertag() const { return farbeFeiertag_; }
    void SetFarbeFeiertag(TColor color) { farbeFeiertag_ = color; }
    TColor FarbeWerktag() const { return farbeWerktag_; }
    void SetFarbeWerktag(TColor color) { farbeWerktag_ = color; }
    TColor FarbeFalschesDatum() const { return farbeFalschesDatum_; }
    void SetFarbeFalschesDatum(TColor color) { farbeFalschesDatum_ = color; }

    // The current date, and the first day of the page shown.
    TDateTime Datum() const { return datum_; }
    TDateTime ErsterTag() const { return ersterTag_; }

    // Columns and rows, the fixed ones included.
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    // Width of a column and height of a row without the grid line.
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    // The current cell.
    int Col() const;
    int Row() const;
    // The selected rectangle; it holds the current cell unless nothing is selected (then it
    // is empty: Right < Left).
    TGridRect Selection() const;
    // Moves to a day cell as the user would (the date follows) and selects just that cell.
    void MoveTo(int col, int row);
    // Selects the rectangle as a drag with the mouse from (Left, Top) to (Right, Bottom) would.
    void SelectRect(const TGridRect& rect);
    // The cell's rectangle in the coordinates of the grid widget.
    QRect CellRect(int col, int row) const;

    // The date of a cell, or -1 for a fixed cell, a cell outside the grid or a day that
    // does not exist.
    TDateTime CellDate(int col, int row) const;
    // Stores the date and raises OnDatumChanged; ignored while the grid moves its own cell
    // and when the date is the current one.
    void SetDatum(TDateTime date);
    // Makes the cell of the current date the current cell, without changing the date.
    void SelectDateCell();
    // Shows the page of the date with its cell current.
    void GotoDatum(TDateTime date);

    TColor DayColor(TDateTime date) const;
    // "Weekday, dd.mm.yyyy holiday", e.g. "Montag, 02.01.2023" or "Sonntag, 01.01.2023 Neujahr".
    QString DayCaption() const;

    // One page on or back: 7 days, 28 days or 12 months, by mode.
    void NextPage();
    void PriorPage();

    // The text of a fixed cell, as drawn centred.
    QString HeaderText(int col, int row) const;

    QSize sizeHint() const override;

signals:
    void OnDatumChanged();
    // For every day cell after its colour is filled; aDatum is -1 for a cell without a date.
    void OnDatumDraw(TzimKalenderGrid* Sender, QPainter* aCanvas, TDateTime aDatum, const QRect& Rect,
                     TGridDrawState State);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Model;
    class Delegate;
    class Header;
    friend class Delegate;
    friend class Header;

    void DrawCell(QPainter* painter, int col, int row, const QRect& rect, TGridDrawState state);
    void DrawCentred(QPainter* painter, const QRect& rect, const QString& text) const;
    // Page (ErsterTag) and geometry for the current mode and date.
    void LayOut();
    void Rebuild();
    void StepPage(int direction);
    TDateTime PageStep(TDateTime from, int direction) const;
    QModelIndex IndexOf(int col, int row) const;

    Model* model_;
    Header* columnHeader_;
    Header* rowHeader_;
    TBundesLand bundesland_ = TBundesLand::SN;
    TzimKalenderGridModus modus_ = kgmJahr;
    TColor farbeSamstag_ = kDefaultWeekendColor;
    TColor farbeSonntag_ = kDefaultWeekendColor;
    TColor farbeFeiertag_ = clMaroon;
    TColor farbeWerktag_ = clInfoBk;
    TColor farbeFalschesDatum_ = clSilver;
    TDateTime datum_ = 0;
    TDateTime ersterTag_ = 0;
    int colCount_ = 32;
    int rowCount_ = 13;
    int headerRowHeight_ = 0;
    int dayRowHeight_ = 0;
    int dayColWidth_ = 0;
    int fixedColWidth_ = kFixedColumnWidth;
    bool updating_ = false;
};

}  // namespace zim
