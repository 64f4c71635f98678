#pragma once
// The modal entry dialogs of the editor and their base: the Save/Cancel bar with F2 and Esc,
// the appointment dialog (one-off appointments, birthdays and anniversaries), the period
// dialog and the cyclic appointment dialog.
//
// Each dialog exists once: am_Termin(), am_VonBis() and am_Zyklisch() create it on first use
// and hand out the same object afterwards, so its controls keep their state between calls.
// The objects live until the application quits (or until somebody deletes them; the next
// call then makes a new one).

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include "controls/button_panel.h"
#include "controls/color_button.h"
#include "controls/date_edit.h"
#include "controls/form.h"
#include "controls/radio_group.h"
#include "core/entries.h"

class QVBoxLayout;

namespace zim {

inline constexpr int kNewInterval = 14;  // days, the interval a new cyclic entry starts with

// The choices of "Zeitraum gilt  ", in the order of the stored mode 0 .. 3.
QStringList ZeitraumGiltItems();
inline constexpr int kZeitraumGiltInitial = 3;  // "alle Tage"

// Base of the modal entry dialogs: a bottom bar with "Speichern" (F2) and "Abbruch" (Esc).
class Tak_FormF2 : public Tak_Form {
    Q_OBJECT
public:
    explicit Tak_FormF2(QWidget* parent = nullptr);

    TzimSpeicherButtonPanel* bp = nullptr;
    QAction* ax_Speichern = nullptr;  // F2: close with OK
    QAction* ax_Abbruch = nullptr;    // Esc: close with Cancel

    // Shows the dialog modally, centred on the active window; true when the user saved.
    bool ShowModal();

protected:
    // The area above the bar, for the controls of the descendants.
    QWidget* ClientArea() const { return client_; }
    // The first control to take the focus whenever the dialog is shown.
    void SetFirstFocus(QWidget* control) { firstFocus_ = control; }
    void showEvent(QShowEvent* event) override;
    // Return saves as F2 does, except where it has a meaning of its own: a line break in a
    // multi-line field and the press of a focused push button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* client_ = nullptr;
    QWidget* firstFocus_ = nullptr;
};

// A one-line text field for entry texts.
QLineEdit* NewTextField(QWidget* parent);
// The "Zeitraum gilt  " radio group, initially "alle Tage".
TzimRadioGroup* NewZeitraumGiltGroup(QWidget* parent);
// The same choice for entries that are no period (cyclic and multi-date entries).
TzimRadioGroup* NewTerminGiltGroup(QWidget* parent);
inline constexpr const char* kTerminGilt = "Termin gilt";
// Selects the mode in the group when it lies between 0 and 3; any other value keeps the
// group's current choice.
void SelectMode(TzimRadioGroup* group, int mode);
// The text of a text field as an entry can store it (no ";", no line break).
std::string EntryText(const QLineEdit* field);

// "Termin": one-off appointments (kind T) and birthdays and anniversaries (kind G).
class Tam_Termin : public Tak_FormF2 {
    Q_OBJECT
public:
    explicit Tam_Termin(QWidget* parent = nullptr);

    // Loads the record, shows the dialog modally and on "Speichern" reads it back.
    // True when the user saved; on cancel the record stays as loaded.
    bool EditEntry(TTerminRecord& record);
    // Initialises the record (today, empty text, yellow), then as EditEntry.
    bool NewEntry(TTerminRecord& record);
    // The caption: "Geburtstag / Jahrestag" for birthdays and anniversaries, else "Termin".
    void SetBirthday(bool birthday);

    void LoadRecord(const TTerminRecord& record);
    void ReadRecord(TTerminRecord& record) const;

    TzimDateEdit* ed_Datum = nullptr;
    QLineEdit* ed_Bez = nullptr;
    TzimColorButton* bb_Color = nullptr;
};

// "Zeitraum": periods (kind Z).
class Tam_VonBis : public Tak_FormF2 {
    Q_OBJECT
public:
    explicit Tam_VonBis(QWidget* parent = nullptr);

    bool EditEntry(TVonBisRecord& record);
    // Initialises the record (today to today, empty text, green) and leaves the choice of
    // "Zeitraum gilt  " as the previous call left it; then as EditEntry.
    bool NewEntry(TVonBisRecord& record);

    void LoadRecord(const TVonBisRecord& record);
    void ReadRecord(TVonBisRecord& record) const;

    TzimDateEdit* ed_Von = nullptr;
    TzimDateEdit* ed_Bis = nullptr;
    QLineEdit* ed_Bez = nullptr;
    TzimColorButton* bb_Color = nullptr;
    TzimRadioGroup* rg_Ausser = nullptr;
};

// "Zyklischer Termin": cyclic appointments (kind Y).
class Tam_Zyklisch : public Tak_FormF2 {
    Q_OBJECT
public:
    explicit Tam_Zyklisch(QWidget* parent = nullptr);

    bool EditEntry(TZyklischRecord& record);
    // Initialises the record (today, empty text, yellow) with the interval of two weeks, and
    // leaves the choice of "Termin gilt" as the previous call left it; then as EditEntry.
    bool NewEntry(TZyklischRecord& record);

    void LoadRecord(const TZyklischRecord& record);
    void ReadRecord(TZyklischRecord& record) const;

    TzimDateEdit* ed_Datum = nullptr;
    QLineEdit* ed_Wiederholung = nullptr;  // whole days, a sign allowed, up to 10 characters
    QLineEdit* ed_Bez = nullptr;
    TzimColorButton* bb_Color = nullptr;
    TzimRadioGroup* rg_Ausser = nullptr;
};

// The one instance of each dialog, created at the first call.
Tam_Termin* am_Termin();
Tam_VonBis* am_VonBis();
Tam_Zyklisch* am_Zyklisch();

// Makes `dialog` a dialog of the application: deleted when the application quits.
void OwnByApplication(QWidget* dialog);

}  // namespace zim
