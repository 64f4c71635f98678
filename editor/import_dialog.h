#pragma once
// "Termine importieren" / "Zeiträume importieren": the small dialog in front of the ICS
// import. It asks for the file, for the last day up to which recurring events bring their
// occurrences, and for the values every imported row gets: a colour, and for periods a common
// title and the days they count on. Its fields are remembered from one run of the editor to
// the next.

#include <QGroupBox>
#include <QLineEdit>
#include <QString>

#include "controls/color_button.h"
#include "controls/date_edit.h"
#include "controls/file_edit.h"
#include "controls/parameter_store.h"
#include "controls/radio_group.h"
#include "core/command_line.h"
#include "core/entries.h"
#include "core/ics.h"
#include "editor/entry_dialogs.h"

namespace zim {

class Tam_Import_ICS : public Tak_FormF2 {
    Q_OBJECT
public:
    static constexpr int kWidth = 552;
    static constexpr int kHeight = 323;
    // The tag of the remembered fields.
    static constexpr int kRememberedTag = 99;

    // Builds the dialog and loads the remembered fields.
    explicit Tam_Import_ICS(QWidget* parent = nullptr);
    // Saves the remembered fields (section "Tam_Import_ICS" of the program-settings file).
    ~Tam_Import_ICS() override;

    // "Termine importieren", centred on owner. On "Speichern" the defaults get an empty text
    // and the chosen colour, fileName the chosen file, and the result is true.
    bool DialogTermine(TTerminRecord& defaults, QString& fileName, QWidget* owner = nullptr);
    // "Zeiträume importieren": as DialogTermine, and the defaults also get the common title
    // and the mode.
    bool DialogZeitraum(TVonBisRecord& defaults, QString& fileName, QWidget* owner = nullptr);

    // The file field's text without blanks and one pair of quotes around it.
    QString FileName() const;
    // The days whose occurrences of recurring events are imported: from 1 January of the year
    // of `today` to "Wiederholungen bis" (31 December of the next year when that field is
    // empty or no date).
    TICSWindow RecurrenceWindow(TDateTime today = CurrentDate()) const;
    // 31 December of the year after that of `today`.
    static TDateTime DefaultRecurrenceEnd(TDateTime today);

    QGroupBox* gb_Importdatei = nullptr;
    TzimFileEdit* ed_Importdatei = nullptr;
    QGroupBox* gb_Bez = nullptr;
    QLineEdit* ed_Bez = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TzimColorButton* bb_Color = nullptr;
    QGroupBox* gb_Wiederholungen = nullptr;
    TzimDateEdit* ed_WiederholungenBis = nullptr;
    TzimRadioGroup* rg_Ausser = nullptr;
    TzimParameter* PAR = nullptr;

protected:
    // "Speichern" with an empty file field asks for the file instead of closing.
    void done(int result) override;

private:
    bool showCentred(QWidget* owner);
};

// The one instance, created at the first call and kept until the application quits (or
// until somebody deletes it; the next call then makes a new one, which loads the fields again).
Tam_Import_ICS* am_Import_ICS();

}  // namespace zim
