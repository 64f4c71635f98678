#pragma once
// The dialog of multi-date entries: a year calendar on which the user selects days and
// sets them into or removes them from the entry's date list.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "core/entries.h"
#include "core/federal_states.h"
#include "editor/calendar_grid.h"
#include "editor/entry_dialogs.h"

namespace zim {

class Tam_Multi : public Tak_FormF2 {
    Q_OBJECT
public:
    explicit Tam_Multi(QWidget* parent = nullptr);

    // Loads the record, shows the holidays of `state`, shows the dialog modally and on
    // "Speichern" reads it back. True when the user saved; on cancel the record is unchanged.
    bool EditEntry(TMultiRecord& record, TBundesLand state);
    // Initialises the record (empty text and list, lime) and keeps the choice of
    // "Termin gilt" of the previous call; then as EditEntry.
    bool NewEntry(TMultiRecord& record, TBundesLand state);

    // The grid keeps the page it showed at the previous call.
    void LoadRecord(const TMultiRecord& record, TBundesLand state);
    void ReadRecord(TMultiRecord& record) const;

    // The date list being edited.
    const std::string& DateList() const { return list_; }
    // "Setzen" and "Löschen": every selected day with a date is added to or removed from
    // the list, which is then compressed.
    void SetSelection();
    void ResetSelection();
    void UpdateLabels();
    // The number of selected days that count under the choice of "Termin gilt".
    int SelectedDayCount() const;

    QLineEdit* ed_Bez = nullptr;
    TzimColorButton* bb_Color = nullptr;
    TzimRadioGroup* rg_Ausser = nullptr;
    QLabel* la_Tag = nullptr;
    QLabel* la_Anz = nullptr;
    QLabel* la_Jahr = nullptr;
    QPushButton* bb_Set = nullptr;
    QPushButton* tb_Reset = nullptr;
    QPushButton* Button1 = nullptr;  // "<-": the previous year
    QPushButton* Button2 = nullptr;  // "->": the next year
    TzimKalenderGrid* zimKalenderGrid1 = nullptr;

private:
    void UpdateDayLabels();
    void DrawListDay(QPainter* canvas, TDateTime date, const QRect& rect);
    template <class Edit>
    void EditSelectedDays(Edit edit);

    std::string list_;
};

// "1 Tag ausgwählt." for one day, else e.g. "0 Tage ausgwählt.".
QString SelectedDaysText(int count);

// The one instance of the dialog, created at the first call.
Tam_Multi* am_Multi();

}  // namespace zim
