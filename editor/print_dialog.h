#pragma once
// The base of the editor's print dialogs: page margins, a printer and a "fax" printer with
// their numbers of copies, printing, a print preview, a PDF file, cancelling and progress
// bars, all settings remembered in the program-settings file. A descendant adds its own
// pages and draws the report through the print handler on a page renderer.

#include <QAction>
#include <QCheckBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>

#include <functional>

#include "controls/button_panel.h"
#include "controls/form.h"
#include "controls/key_combo_box.h"
#include "controls/parameter_store.h"
#include "editor/editor_facades.h"
#include "editor/page_renderer.h"
#include "platform/scope_guard.h"

class QPrinter;

namespace zim {

// The tag of the controls whose values the print dialogs remember.
inline constexpr int kRememberedTag = 99;

// The message of a print without any printer of the system.
inline constexpr const char* kNoPrinterMessage = "Es ist kein Drucker eingerichtet.";

// The print job's name made of a caption: every character but the letters A to Z and a to z,
// the digits, "$", "-", "@", "_", "~" and Ä, Ö, Ü, ß, ä, ö, ü becomes "_" (blanks too), and a
// run of "_" becomes one.
QString SafeJobName(const QString& caption);

// The printer position of a key of the printer lists: the key read as a number (-1 when it is
// none); a position not below the number of printers is -1 too, the system's default printer.
int PrinterPosition(const QString& key, int printerCount);

class Tak_DruckTXT : public Tak_Form {
    Q_OBJECT
public:
    using TPrintHandler = std::function<void(TPageRenderer&)>;

    explicit Tak_DruckTXT(QWidget* parent = nullptr);
    ~Tak_DruckTXT() override;

    // Sets the print handler and shows the dialog modally.
    int Execute(TPrintHandler handler);
    // The drawing of every print, preview and PDF file.
    void SetPrintHandler(TPrintHandler handler) { handler_ = std::move(handler); }

    // Test seam; nullptr restores the program's own file dialog.
    void SetSaveFileDialog(SaveFileDialogFacade* facade) { saveDialog_ = facade; }

    // The work of the actions.
    void Drucken();
    void Fax();
    void Vorschau();
    void PdfSpeichern();
    void Abbruch();
    // Next or previous visible page of the page control, wrapping around at the ends.
    void Vor();
    void Zurueck();

    // The remembered settings.
    void LoadSettings();
    void SaveSettings();

    QTabWidget* pc = nullptr;
    QWidget* ts_Seite = nullptr;
    QWidget* ts_Drucker = nullptr;
    QSpinBox* ed_rl = nullptr;
    QSpinBox* ed_rr = nullptr;
    QSpinBox* ed_ro = nullptr;
    QSpinBox* ed_ru = nullptr;
    TzimKeyComboBox* cb_Drucker = nullptr;
    QSpinBox* ed_DruckerAnz = nullptr;
    TzimKeyComboBox* cb_Fax = nullptr;
    QSpinBox* ed_FaxAnz = nullptr;
    QCheckBox* cx_Einzeljobs = nullptr;
    QProgressBar* tacho_Kopien = nullptr;
    QProgressBar* tacho = nullptr;
    TzimMultiButtonPanel* pn_Buttons = nullptr;
    TzimParameter* PAR = nullptr;

    QAction* ax_Druck = nullptr;
    QAction* ax_Vorschau = nullptr;
    QAction* ax_Fax = nullptr;
    QAction* ax_PDF = nullptr;
    QAction* ax_Abbruch = nullptr;
    QAction* ax_Vor = nullptr;
    QAction* ax_Zur = nullptr;

protected:
    // Hooks of the descendants, called around every print, preview and PDF file.
    virtual void PrepareReport(TPageRenderer& renderer);
    virtual void PrintHeader(TPageRenderer& renderer);
    virtual void PrintFooter(TPageRenderer& renderer);
    // After the margins have been set, before the first page.
    virtual void BeforePrint(TPageRenderer& renderer);
    // After the print, also when it failed.
    virtual void AfterPrint();
    virtual void NewPage(TPageRenderer& renderer);
    // The file name that "PDF speichern..." proposes in the documents folder.
    virtual QString PdfFileName() const;

    // Adds a page of the descendant in front of the base's pages.
    QWidget* AddPage(const QString& caption);
    // Fills the printer lists and loads the remembered settings; the most derived
    // constructor calls it once its own controls exist.
    void FinishCreate();

    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    // Lets the dialog take input between pages and copies of a run.
    void takeInput();
    // Marks a run until the guard ends (runs nest: copies hold reports).
    [[nodiscard]] ScopeGuard<std::function<void()>> markRunning();
    void createPages();
    void createActions();
    void fillPrinterLists();
    void printCopies(TzimKeyComboBox* printerBox, QSpinBox* copiesBox);
    // One print job on the printer at the position (-1: the default printer).
    void printOnce(int position);
    // Runs the report on the printer: hourglass, actions disabled, hooks, handler.
    void runOn(QPrinter& printer);
    void runReport(TPageRenderer& renderer);
    // Runs an action's work; a failure is shown in the error box.
    void guarded(const std::function<void()>& work);
    SaveFileDialogFacade& saveDialog();

    TPrintHandler handler_;
    SaveFileDialogFacade* saveDialog_ = nullptr;
    TPageRenderer* current_ = nullptr;
    bool aborted_ = false;
    bool running_ = false;
    bool settingsSaved_ = false;
};

}  // namespace zim
