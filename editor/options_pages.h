#pragma once
// The last four tabs of the editor's main window (countdown, note, options, background
// picture) and their settings in section "Standard". One table binds each control to its key,
// and loading and saving both walk that table, so no key is loaded without being saved.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/color_button.h"
#include "controls/date_edit.h"
#include "controls/file_edit.h"
#include "controls/font_panel.h"
#include "controls/key_combo_box.h"
#include "controls/link_label.h"
#include "controls/radio_group.h"
#include "core/design.h"
#include "editor/design_colors.h"

namespace zim {

class IniFile;

// The maker's addresses from section "Kontakt" of the program-settings file; empty when not
// given there (the contact group then hides the missing label, or itself when both are).
std::string ContactHomePage();
std::string ContactEMail();

// Labels, hints and checks shared by the window and its tests.
QString IntFieldText(int value);
// An integer field's value: empty or unreadable text reads as 0.
int IntFieldValue(const QLineEdit* field);

// The note's lines into the memo and back. Qt lays out a paragraph whole, at some forty bytes a
// character, so a long line is shown in pieces of kNotePiece characters, each piece after the
// first a paragraph marked as continuing the line before; the lines read back are those shown,
// joined again. An empty memo has no lines, and a closing line break opens none.
inline constexpr int kNotePiece = 4096;
void SetNoteLines(QPlainTextEdit* memo, const std::vector<std::string>& lines);
std::vector<std::string> NoteLinesOf(const QPlainTextEdit* memo);

class OptionsPages : public QObject, public DesignColorButtons {
    Q_OBJECT
public:
    // Adds the four pages to the page control. The picture page carries buttons for the
    // window's actions "Laden ...", "Design an Hintergrundbilder anpassen" and "Unten,Rechts";
    // the design action is enabled while the picture folder exists.
    OptionsPages(QTabWidget* pc, QAction* ax_Grafik, QAction* ax_DesignV, QAction* ax_GrafikUR,
                 QObject* parent = nullptr);

    // One row of the settings table: a control, its key, and how the control's value is read
    // from and written to the data file.
    struct Binding {
        std::string_view key;
        QWidget* control;
        std::function<void(const IniFile&, const TDesignEnv&)> load;
        std::function<void(IniFile&)> save;
    };
    // In the order of the options page, which is the order of saving.
    const std::vector<Binding>& Bindings() const { return bindings_; }

    // Fills the controls from section "Standard"; a missing key gives the editor's default.
    void Load(const IniFile& ini);
    // Writes every key of the table to section "Standard" (the file is not saved).
    void Save(IniFile& ini) const;

    // The content of the options page, without its scroll area.
    QWidget* OptionsContent() const { return optionsContent_; }

    // The controls, named as in the form.
    // Countdown
    TzimDateEdit* ed_Countdown = nullptr;
    TzimFontPanel* bb_CountdownFont = nullptr;
    TzimColorButton* bb_FontColor = nullptr;
    TzimRadioGroup* rg_atmCountdown = nullptr;
    // Notiz
    QPlainTextEdit* meNotiz = nullptr;
    QLineEdit* ed_NotizX = nullptr;
    QLineEdit* ed_NotizY = nullptr;
    // bb_NotizHG on this page and bb_FarbeSA to bb_FarbeTransparent on "Optionen" are those
    // of DesignColorButtons.
    // Optionen
    TzimRadioGroup* rg_Anzeige = nullptr;
    TzimKeyComboBox* cb_Bundesland = nullptr;
    TzimLinkLabel* la_Homepage = nullptr;
    TzimLinkLabel* la_EMail = nullptr;
    QLineEdit* ed_Breite = nullptr;
    QLineEdit* ed_Hoehe = nullptr;
    QLineEdit* ed_XOffset = nullptr;
    QLineEdit* ed_YOffset = nullptr;
    QLineEdit* ed_TagBreite = nullptr;
    QLineEdit* ed_TagHoehe = nullptr;
    QLineEdit* ed_TagRand = nullptr;
    TzimRadioGroup* rg_TermineAusrichtung = nullptr;
    TzimRadioGroup* rg_AusgabeAls = nullptr;
    QLabel* la_Ini = nullptr;
    QLabel* la_bmp = nullptr;
    TzimFolderEdit* ed_bmp = nullptr;
    // Writes or removes the autostart entry of the resident display program (editor/autostart.h).
    QCheckBox* cx_Autostart = nullptr;
    // Hintergrundbild
    QLineEdit* ed_GrafikD = nullptr;
    TzimFolderEdit* ed_GrafikV = nullptr;
    QLineEdit* ed_GrafikX = nullptr;
    QLineEdit* ed_GrafikY = nullptr;

signals:
    // A control of the pages was changed (by the user or the program).
    void Changed();

private:
    QWidget* createCountdownTab();
    QWidget* createNoteTab();
    QWidget* createOptionsTab();
    QWidget* createPictureTab();
    void fillFederalStates();
    void connectChanges();
    void bindSettings();

    QTabWidget* pc_;
    QAction* ax_Grafik_;
    QAction* ax_DesignV_;
    QAction* ax_GrafikUR_;
    QWidget* optionsContent_ = nullptr;
    std::vector<Binding> bindings_;
};

}  // namespace zim
