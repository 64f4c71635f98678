/*
 * Implements the print dialog Tak_DruckTXT: a margins page and a printer page, two progress bars
 * and a row of buttons driven by actions, with TzimParameter PAR remembering every field tagged
 * kRememberedTag. Each print, fax, preview or PDF action runs through guarded, so failures become
 * a message. Printing and faxing go from printCopies to printOnce, and preview and PDF reach runOn
 * directly. runOn wraps runReport, which calls the hooks and the handler around one report.
 * running_ and aborted_ are shared by all runs and by Abbruch and reject. FinishCreate must fill
 * the printer lists before the remembered keys are loaded.
 */
#include "editor/print_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "controls/file_edit.h"
#include "editor/hourglass.h"
#include "platform/folders.h"
#include "platform/messages.h"

namespace zim {

namespace {

// Window-wide shortcut context lets the key fire while focus is in any field of the dialog; the
// action must be added to the owner for its shortcut to work at all.
QAction* NewAction(QWidget* owner, const char* name, const QString& caption, const QKeySequence& key) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    owner->addAction(action);
    return action;
}

// Every number field is tagged kRememberedTag, which PAR is set to include, so it is saved and
// restored with the dialog's settings.
QSpinBox* NewIntField(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setRange(minimum, maximum);
    field->setValue(value);
    SetTag(field, kRememberedTag);
    return field;
}

QLabel* NewLabel(QWidget* parent, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    return label;
}

// Keeps ASCII letters, digits, German umlauts, ß and a few signs; anything else, including spaces,
// dots and slashes, becomes '_'.
bool SafeJobChar(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
        return true;
    return QStringView(u"$-@_~ÄÖÜßäöü").contains(c);
}

// Disables the actions for the lifetime of the object and gives them back the state they had,
// also when the work fails; locks nest (a run of copies holds the lock of each copy).
class ActionLock {
public:
    // Stores each action's state before disabling it, so a lock taken inside another stores false
    // and leaves the actions disabled on exit; only the outermost lock re-enables them.
    explicit ActionLock(std::initializer_list<QAction*> actions) {
        for (QAction* a : actions) {
            actions_.emplace_back(a, a->isEnabled());
            a->setEnabled(false);
        }
    }
    ~ActionLock() {
        for (const auto& [action, enabled] : actions_)
            action->setEnabled(enabled);
    }
    ActionLock(const ActionLock&) = delete;
    ActionLock& operator=(const ActionLock&) = delete;

private:
    std::vector<std::pair<QAction*, bool>> actions_;
};

}  // namespace

// Example: "Brief an Müller / Kunde" becomes "Brief_an_Müller_Kunde"; a '_' is skipped while the
// name already ends with one, so the run " / " collapses into a single '_', and so do '_' signs in
// the caption.
QString SafeJobName(const QString& caption) {
    QString name;
    for (const QChar c : caption) {
        const QChar safe = SafeJobChar(c) ? c : QChar(u'_');
        if (safe == u'_' && name.endsWith(u'_'))
            continue;
        name += safe;
    }
    return name;
}

// Keys are the list positions written by fillPrinterLists. The empty key, a non-number or a
// position past the current list gives -1; a negative number passes through, and printOnce treats
// both as the default printer.
int PrinterPosition(const QString& key, int printerCount) {
    bool ok = false;
    const int position = key.trimmed().toInt(&ok);
    if (!ok || position >= printerCount)
        return -1;
    return position;
}

Tak_DruckTXT::Tak_DruckTXT(QWidget* parent) : Tak_Form(parent) {
    FormCreate();
    setObjectName(QStringLiteral("ak_DruckTXT"));
    setWindowTitle(QStringLiteral("Drucken"));

    auto* layout = new QVBoxLayout(this);
    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    layout->addWidget(pc);
    createPages();

    // tacho_Kopien counts copies and is shown only during runs of more than one; tacho shows one
    // report's progress in steps of 0, 50 and 100.
    tacho_Kopien = new QProgressBar(this);
    tacho_Kopien->setObjectName(QStringLiteral("tacho_Kopien"));
    tacho_Kopien->setRange(0, 100);
    tacho_Kopien->setValue(0);
    tacho_Kopien->hide();
    layout->addWidget(tacho_Kopien);
    tacho = new QProgressBar(this);
    tacho->setObjectName(QStringLiteral("tacho"));
    tacho->setRange(0, 100);
    tacho->setValue(0);
    layout->addWidget(tacho);

    createActions();
    pn_Buttons = new TzimMultiButtonPanel(this);
    pn_Buttons->setObjectName(QStringLiteral("pn_Buttons"));
    pn_Buttons->SetButtonAlignment(TzimMultiButtonPanel::Alignment::Right);
    for (QAction* action : {ax_Druck, ax_Vorschau, ax_Fax, ax_PDF, ax_Abbruch}) {
        QToolButton* button = pn_Buttons->AddButton(action->text(), action->toolTip(), nullptr);
        button->setDefaultAction(action);
        // "bb_" plus the action name without its "ax_" prefix, e.g. ax_PDF gives bb_PDF.
        button->setObjectName(QStringLiteral("bb_") + action->objectName().mid(3));
        // The caption of the PDF button does not fit the standard width.
        button->setFixedWidth(std::max(TzimMultiButtonPanel::kButtonWidth,
                                       button->fontMetrics().horizontalAdvance(action->text()) + 16));
    }
    // The dialog is at least as wide as its buttons with their gaps of 5 pixels.
    int buttonsWidth = 5;
    // Example: three buttons 80 pixels wide give 5 + 3 × 85 = 260 pixels.
    for (const QToolButton* button : pn_Buttons->Buttons())
        buttonsWidth += button->width() + 5;
    pn_Buttons->setMinimumWidth(buttonsWidth);
    layout->addWidget(pn_Buttons);

    PAR = new TzimParameter(this);
    PAR->setObjectName(QStringLiteral("PAR"));
    PAR->SetTagInclusive(kRememberedTag);
    PAR->SetTagExclusive(0);
}

Tak_DruckTXT::~Tak_DruckTXT() {
    // Saves when the dialog is destroyed unless SaveSettings already ran; SaveSettings shows
    // errors rather than throwing them out of the destructor.
    if (!settingsSaved_)
        SaveSettings();
}

void Tak_DruckTXT::createPages() {
    ts_Seite = new QWidget(pc);
    ts_Seite->setObjectName(QStringLiteral("ts_Seite"));
    auto* seite = new QVBoxLayout(ts_Seite);
    auto* margins = new QGroupBox(QStringLiteral("Ränder in mm"), ts_Seite);
    margins->setObjectName(QStringLiteral("gb_Raender"));
    auto* grid = new QGridLayout(margins);
    // Margins default to 20 mm each, range from 0 to 150 mm, and are passed unchanged to the
    // renderer in runReport.
    ed_rl = NewIntField(margins, "ed_rl", 0, 150, 20);
    ed_rr = NewIntField(margins, "ed_rr", 0, 150, 20);
    ed_ro = NewIntField(margins, "ed_ro", 0, 150, 20);
    ed_ru = NewIntField(margins, "ed_ru", 0, 150, 20);
    grid->addWidget(NewLabel(margins, QStringLiteral("links"), ed_rl), 0, 0);
    grid->addWidget(ed_rl, 0, 1);
    grid->addWidget(NewLabel(margins, QStringLiteral("rechts"), ed_rr), 0, 2);
    grid->addWidget(ed_rr, 0, 3);
    grid->addWidget(NewLabel(margins, QStringLiteral("oben"), ed_ro), 1, 0);
    grid->addWidget(ed_ro, 1, 1);
    grid->addWidget(NewLabel(margins, QStringLiteral("unten"), ed_ru), 1, 2);
    grid->addWidget(ed_ru, 1, 3);
    seite->addWidget(margins);
    seite->addStretch();
    pc->addTab(ts_Seite, QStringLiteral("Seite einrichten"));

    ts_Drucker = new QWidget(pc);
    ts_Drucker->setObjectName(QStringLiteral("ts_Drucker"));
    auto* drucker = new QGridLayout(ts_Drucker);
    cb_Drucker = new TzimKeyComboBox(ts_Drucker);
    cb_Drucker->setObjectName(QStringLiteral("cb_Drucker"));
    cb_Drucker->setMinimumWidth(220);
    SetTag(cb_Drucker, kRememberedTag);
    ed_DruckerAnz = NewIntField(ts_Drucker, "ed_DruckerAnz", 1, 999, 1);
    cb_Fax = new TzimKeyComboBox(ts_Drucker);
    cb_Fax->setObjectName(QStringLiteral("cb_Fax"));
    SetTag(cb_Fax, kRememberedTag);
    ed_FaxAnz = NewIntField(ts_Drucker, "ed_FaxAnz", 1, 999, 1);
    cx_Einzeljobs = new QCheckBox(QStringLiteral("Einzeljobs"), ts_Drucker);
    cx_Einzeljobs->setObjectName(QStringLiteral("cx_Einzeljobs"));
    cx_Einzeljobs->setChecked(true);
    cx_Einzeljobs->setToolTip(QStringLiteral("Jeden Serienbrief als extra Job an Windows schicken"));
    SetTag(cx_Einzeljobs, kRememberedTag);
    drucker->addWidget(NewLabel(ts_Drucker, QStringLiteral("Drucker"), cb_Drucker), 0, 0);
    drucker->addWidget(cb_Drucker, 0, 1);
    drucker->addWidget(NewLabel(ts_Drucker, QStringLiteral("Anzahl der Kopien"), ed_DruckerAnz), 1, 0);
    drucker->addWidget(ed_DruckerAnz, 1, 1, Qt::AlignLeft);
    drucker->addWidget(NewLabel(ts_Drucker, QStringLiteral("Fax"), cb_Fax), 2, 0);
    drucker->addWidget(cb_Fax, 2, 1);
    drucker->addWidget(NewLabel(ts_Drucker, QStringLiteral("Anzahl der Kopien"), ed_FaxAnz), 3, 0);
    drucker->addWidget(ed_FaxAnz, 3, 1, Qt::AlignLeft);
    drucker->addWidget(cx_Einzeljobs, 4, 1);
    drucker->setRowStretch(5, 1);
    drucker->setColumnStretch(1, 1);
    pc->addTab(ts_Drucker, QStringLiteral("Drucker"));
}

void Tak_DruckTXT::createActions() {
    ax_Druck = NewAction(this, "ax_Druck", QStringLiteral("Drucken"), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    ax_Vorschau = NewAction(this, "ax_Vorschau", QStringLiteral("Vorschau"), QKeySequence(Qt::Key_F5));
    ax_Fax = NewAction(this, "ax_Fax", QStringLiteral("Fax"), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    ax_PDF =
        NewAction(this, "ax_PDF", QStringLiteral("PDF speichern..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    ax_Abbruch = NewAction(this, "ax_Abbruch", QStringLiteral("Abbruch"), QKeySequence(Qt::Key_Escape));
    ax_Vor = NewAction(this, "ax_Vor", QStringLiteral("Vor"), QKeySequence(Qt::Key_F12));
    ax_Zur = NewAction(this, "ax_Zur", QStringLiteral("Zurück"), QKeySequence(Qt::Key_F11));
    // The buttons show the caption; the tool tips tell the keys.
    for (QAction* a : {ax_Druck, ax_Vorschau, ax_Fax, ax_PDF, ax_Abbruch}) {
        a->setIconText(a->text());
        a->setToolTip(a->text() + QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) +
                      QStringLiteral(")"));
    }
    connect(ax_Druck, &QAction::triggered, this, [this] { guarded([this] { Drucken(); }); });
    connect(ax_Fax, &QAction::triggered, this, [this] { guarded([this] { Fax(); }); });
    connect(ax_Vorschau, &QAction::triggered, this, [this] { guarded([this] { Vorschau(); }); });
    connect(ax_PDF, &QAction::triggered, this, [this] { guarded([this] { PdfSpeichern(); }); });
    connect(ax_Abbruch, &QAction::triggered, this, [this] { Abbruch(); });
    connect(ax_Vor, &QAction::triggered, this, [this] { Vor(); });
    connect(ax_Zur, &QAction::triggered, this, [this] { Zurueck(); });
}

QWidget* Tak_DruckTXT::AddPage(const QString& caption) {
    auto* page = new QWidget(pc);
    // Inserts before the last two tabs, so added pages stay in their order ahead of "Seite
    // einrichten" and "Drucker"; with only those two the first one goes to index 0.
    pc->insertTab(pc->count() - 2, page, caption);
    return page;
}

void Tak_DruckTXT::FinishCreate() {
    // The lists come first, because a remembered key can only select an entry that already exists.
    fillPrinterLists();
    LoadSettings();
}

void Tak_DruckTXT::fillPrinterLists() {
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    for (TzimKeyComboBox* box : {cb_Drucker, cb_Fax}) {
        box->Clear();
        // The empty key means that no printer was chosen, which printOnce takes as the system's
        // default.
        box->AddKeyNZ(QString());
        for (int i = 0; i < printers.size(); ++i)
            box->AddKey(QString::number(i), QString::number(i) + QStringLiteral(" - ") + printers[i]);
    }
}

void Tak_DruckTXT::LoadSettings() {
    PAR->Laden();
    // A remembered printer that is gone shows as what it now means: no printer chosen, the
    // system's default printer.
    for (TzimKeyComboBox* box : {cb_Drucker, cb_Fax}) {
        if (box->currentIndex() < 0)
            box->SetKey(QString());
    }
}

void Tak_DruckTXT::SaveSettings() {
    // Set before saving, so that a failed save is not tried again by the destructor.
    settingsSaved_ = true;
    try {
        PAR->Speichern();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

int Tak_DruckTXT::Execute(TPrintHandler handler) {
    // The handler draws the body of each report between header and footer; exec gives Accepted
    // only after a run that finished.
    SetPrintHandler(std::move(handler));
    return exec();
}

void Tak_DruckTXT::showEvent(QShowEvent* event) {
    Tak_Form::showEvent(event);
    // Each showing starts on the first visible tab, since a report may hide pages.
    for (int i = 0; i < pc->count(); ++i) {
        if (pc->isTabVisible(i)) {
            pc->setCurrentIndex(i);
            break;
        }
    }
    tacho->setValue(0);
    // The first field of the first page takes the keys.
    if (!event->spontaneous()) {
        QWidget* page = pc->currentWidget();
        for (QWidget* w = page ? page->nextInFocusChain() : nullptr; w && w != page && page->isAncestorOf(w);
             w = w->nextInFocusChain()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

// SilentAbort ends a run stopped by Abbruch without a message; other std::exceptions, e.g. the
// no-printer error, are shown, and exceptions of other types pass on.
void Tak_DruckTXT::guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

SaveFileDialogFacade& Tak_DruckTXT::saveDialog() {
    static SaveFileDialogFacade realDialog;
    // A facade stored in saveDialog_ replaces the real file dialog; otherwise one static instance
    // is shared by all dialogs.
    return saveDialog_ ? *saveDialog_ : realDialog;
}

// ---- Hooks ----------------------------------------------------------------------------------

// The renderer works in millimetres and takes the line height from its font already.
void Tak_DruckTXT::PrepareReport(TPageRenderer&) {}
// Empty hooks, called in this order: PrepareReport and BeforePrint, NewPage, PrintHeader, the
// handler, PrintFooter, and finally AfterPrint.
void Tak_DruckTXT::PrintHeader(TPageRenderer&) {}
void Tak_DruckTXT::PrintFooter(TPageRenderer&) {}
void Tak_DruckTXT::BeforePrint(TPageRenderer&) {}
void Tak_DruckTXT::AfterPrint() {}
void Tak_DruckTXT::NewPage(TPageRenderer&) {}

QString Tak_DruckTXT::PdfFileName() const {
    // Example: the title "Brief: Müller" gives "Brief_Müller.pdf".
    return SafeJobName(windowTitle()) + QStringLiteral(".pdf");
}

// ---- Printing -------------------------------------------------------------------------------

void Tak_DruckTXT::Drucken() {
    printCopies(cb_Drucker, ed_DruckerAnz);
}

void Tak_DruckTXT::Fax() {
    printCopies(cb_Fax, ed_FaxAnz);
}

void Tak_DruckTXT::printCopies(TzimKeyComboBox* printerBox, QSpinBox* copiesBox) {
    // max raises a value below 1 to one copy; the spin box already keeps to 1 through 999.
    const int copies = std::max(1, copiesBox->value());
    aborted_ = false;
    tacho_Kopien->setRange(0, copies);
    tacho_Kopien->setValue(0);
    tacho_Kopien->setVisible(copies > 1);
    // hideCopies, stopped and lock are released in reverse order on return or throw: the actions
    // come back first, then running_ is restored, then the bar hides.
    const auto hideCopies = qScopeGuard([this] { tacho_Kopien->hide(); });
    const auto stopped = markRunning();
    const ActionLock lock({ax_Druck, ax_Fax, ax_Vorschau, ax_PDF});
    // The printer is resolved once for all copies.
    const int position =
        PrinterPosition(printerBox->Key(), static_cast<int>(QPrinterInfo::availablePrinterNames().size()));
    // aborted_ is checked before each copy, and takeInput after each lets a click on Abbruch land
    // between copies; an exception from a copy leaves the loop and skips accept.
    for (int copy = 0; copy < copies && !aborted_; ++copy) {
        tacho_Kopien->setValue(copy + 1);
        printOnce(position);
        takeInput();
    }
    // A stopped run leaves the dialog open, to print again or to close it.
    if (!aborted_)
        accept();
}

ScopeGuard<std::function<void()>> Tak_DruckTXT::markRunning() {
    const bool outer = running_;
    // Restores the previous flag rather than false, so nested runs (printCopies around runOn) keep
    // running_ true until the outermost one ends.
    running_ = true;
    return ScopeGuard<std::function<void()>>([this, outer] { running_ = outer; });
}

void Tak_DruckTXT::takeInput() {
    // Paints the progress and the disabled buttons and takes "Abbruch" and Esc; the actions
    // that would start another run are disabled meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Tak_DruckTXT::printOnce(int position) {
    tacho->setValue(0);
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    // Checked for every copy; with no printer installed the run throws even when the default
    // printer was asked for.
    if (printers.isEmpty())
        throw std::runtime_error(kNoPrinterMessage);
    // A position of -1, or one that has since dropped off the list, falls back to the default
    // printer, and to the first listed printer when the system names no default.
    QString name =
        position >= 0 && position < printers.size() ? printers[position] : QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        name = printers.front();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(name);
    // One copy per job; further copies come from running the whole report again.
    printer.setCopyCount(1);
    runOn(printer);
}

void Tak_DruckTXT::runOn(QPrinter& printer) {
    THourglassGuard hourglass;
    const auto stopped = markRunning();
    const ActionLock lock({ax_Druck, ax_Fax, ax_Vorschau, ax_PDF});
    TPainterPageRenderer renderer(printer);
    // Each page break becomes a point where input is taken and a pending Abbruch ends the report
    // by throwing SilentAbort.
    renderer.BetweenPages = [this] {
        takeInput();
        if (aborted_)
            throw SilentAbort();
    };
    current_ = &renderer;
    const auto forget = qScopeGuard([this] { current_ = nullptr; });
    // PrepareReport runs before the try, so if it throws, neither Abort nor AfterPrint is called.
    PrepareReport(renderer);
    try {
        runReport(renderer);
    } catch (...) {
        // On any exception the job is dropped and AfterPrint still runs before the exception goes
        // on; current_ points at the renderer only while the renderer exists.
        renderer.Abort();
        AfterPrint();
        throw;
    }
    AfterPrint();
}

void Tak_DruckTXT::runReport(TPageRenderer& renderer) {
    // The margins are set before BeforePrint, so that hook sees them and can change them.
    renderer.SetMargins(ed_rl->value(), ed_rr->value(), ed_ro->value(), ed_ru->value());
    BeforePrint(renderer);
    // The title is taken after BeforePrint, so a title that the hook changes also names the job.
    renderer.SetTitle(SafeJobName(windowTitle()));
    renderer.Start();
    NewPage(renderer);
    // Header and footer run between a push and a pop of position and font, so what they move or
    // change does not carry into the body.
    renderer.PushPos();
    renderer.PushFont();
    PrintHeader(renderer);
    renderer.PopFont();
    renderer.PopPos();
    takeInput();
    // The body is skipped if Abbruch came during the header; the footer is still drawn, then the
    // report is dropped below.
    if (handler_ && !aborted_)
        handler_(renderer);
    tacho->setValue(50);
    takeInput();
    renderer.PushPos();
    renderer.PushFont();
    PrintFooter(renderer);
    renderer.PopFont();
    renderer.PopPos();
    // A stop during the body or footer drops the whole job instead of printing part of it; this
    // return is normal, so runOn runs AfterPrint and printCopies ends its loop without accept.
    if (aborted_) {
        renderer.Abort();
        return;
    }
    renderer.Finish();
    tacho->setValue(100);
}

void Tak_DruckTXT::Vorschau() {
    aborted_ = false;
    // A preview needs no printer: without one Qt's printer writes PDF, which previews alike.
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("Vorschau"));
    preview.setWindowTitle(QStringLiteral("Vorschau"));
    std::exception_ptr failure;
    // paintRequested can fire more than once, and each time the whole report runs. A failure is
    // kept and rethrown after exec, since an exception must not leave a slot called from Qt's
    // event loop.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* target) {
        try {
            runOn(*target);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure || aborted_)
            QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
    });
    preview.exec();
    if (failure)
        std::rethrow_exception(failure);
    // Without a failure the dialog is accepted once the preview closes, however it was closed.
    accept();
}

void Tak_DruckTXT::PdfSpeichern() {
    aborted_ = false;
    // The proposed path joins UserDocumentsFolder and PdfFileName directly.
    const QString proposed = QString::fromStdString(UserDocumentsFolder()) + PdfFileName();
    QString file = saveDialog().GetSaveFileName(this, QStringLiteral("PDF speichern"), proposed,
                                                QStringLiteral("PDF-Dateien (*.pdf);;Alle Dateien (*)"));
    // A cancelled save dialog, or a name that AcceptFileName refuses, ends quietly and leaves the
    // dialog open.
    if (file.isEmpty() || !AcceptFileName(file))
        return;
    // Example: "Brief" becomes "Brief.pdf", while "Brief.PDF" is kept as it is.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    runOn(printer);
    accept();
}

void Tak_DruckTXT::Abbruch() {
    // While a run prints, it stops at the next page or copy; the page being drawn is dropped.
    if (running_) {
        aborted_ = true;
        return;
    }
    aborted_ = true;
    // Outside a run, Abbruch closes the dialog as rejected.
    reject();
}

void Tak_DruckTXT::reject() {
    // The window's close button during a run stops the run first.
    if (running_) {
        aborted_ = true;
        return;
    }
    Tak_Form::reject();
}

void Tak_DruckTXT::Vor() {
    const int count = pc->count();
    // Steps to the next visible tab, wrapping past the last: with 4 tabs, at index 3 with tab 0
    // hidden, step 1 gives 0 (hidden), so step 2 selects 1; when no tab is visible the current one
    // stays.
    for (int step = 1; step <= count; ++step) {
        const int i = (pc->currentIndex() + step) % count;
        if (pc->isTabVisible(i)) {
            pc->setCurrentIndex(i);
            return;
        }
    }
}

void Tak_DruckTXT::Zurueck() {
    const int count = pc->count();
    for (int step = 1; step <= count; ++step) {
        // Adding count keeps the value non-negative before %, e.g. from index 0 with 4 tabs, step
        // 1 gives 3.
        const int i = (pc->currentIndex() - step + count) % count;
        if (pc->isTabVisible(i)) {
            pc->setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace zim
