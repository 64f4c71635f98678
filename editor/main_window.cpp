/*
 * Implements the editor's main window, which loads the data file through an IniFile and shows its
 * five kinds of entries in list tabs beside the option pages. Every edit goes through SetModified,
 * which marks the window title and arms a single-shot timer that writes a recovery copy of the
 * unsaved differences. base_ keeps the rows and option keys as last loaded or saved. When the file
 * on disk no longer matches, saving merges the window's changes into the file's current contents
 * against base_ and asks about rows changed on both sides. Closing the window, a session commit,
 * an end signal and application quit all go through FinishWork, which saves and then produces the
 * wallpaper. The constructor must build the actions before the tool bar, the list tabs and the
 * option pages, because each of these takes actions from it.
 */
#include "editor/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "controls/application.h"
#include "controls/screen_size.h"
#include "core/data_folder.h"
#include "core/day_model.h"
#include "core/entries.h"
#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "editor/about_dialog.h"
#include "editor/calendar_print.h"
#include "editor/design_dialog.h"
#include "editor/hourglass.h"
#include "editor/ics_import.h"
#include "editor/import_dialog.h"
#include "editor/recovery_copy.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/scope_guard.h"

namespace zim {

namespace {

// Minimum widths in pixels: the main tool bar buttons, the buttons above each list, and the two
// status bar panels.
constexpr int kMainButtonWidth = 84;
constexpr int kListButtonWidth = 57;
constexpr int kStatusPanelWidth = 50;
// Short enough that little typing is lost, long enough that typing is not written key by key.
constexpr int kRecoveryCopyDelayMs = 300;

// The action is parented to owner, so Qt deletes it with the owner. The object name lets the tool
// bar buttons be named after it. An empty hint sets neither tip, so such actions show no tool tip
// and leave the hint line alone.
QAction* NewAction(QObject* owner, const char* name, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    // The tool bars show the icon text, which Qt would strip of "..." and "&".
    action->setIconText(caption);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

}  // namespace

// With no home page, whitespace is trimmed from both ends of the caption. Otherwise the home page
// is appended directly, with no separator added here.
QString EditorCaption(const std::string& homePage) {
    const QString caption = QString::fromLatin1(kEditorCaption);
    return homePage.empty() ? caption.trimmed() : caption + QString::fromStdString(homePage);
}

// Order matters throughout: actions first, then the tool bar and the tabs that use them, then the
// option pages. The data is loaded only once every widget it fills exists. SetCreating(false)
// comes after loading, so the entry count is shown just once at the end.
Tam_Main::Tam_Main(QWidget* parent) : Tak_MainForm(parent) {
    Tak_MainForm::FormCreate();
    setObjectName(QStringLiteral("am_Main"));
    // Dates are always written "dd.mm.yyyy" by the core, whatever the locale: nothing to set.
    qApp->setProperty("HelpFile", QCoreApplication::applicationFilePath() + QStringLiteral(".hlp"));
    // "*" before the caption while there are unsaved changes.
    setWindowTitle(QStringLiteral("[*]") + EditorCaption(ContactHomePage()));

    createActions();
    createToolBar();
    // The tab widget must exist before createListTabs and OptionsPages, which add their pages to
    // it.
    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    setCentralWidget(pc);
    createListTabs();
    // The option pages receive the three picture actions so that their buttons run the same
    // handlers as the menu. This is why it has to follow createActions.
    options_ = new OptionsPages(pc, ax_Grafik, ax_DesignV, ax_GrafikUR, this);
    // Wrapped in guarded so that an exception from the font dialog is reported instead of escaping
    // the click handler.
    options_->bb_CountdownFont->OnClick = [this] { guarded([this] { pickCountdownFont(); }); };
    createStatusBar();

    // The stamp is taken before the file is read. If something writes in between, the stored stamp
    // is older than the file, so the next activation looks at the contents again rather than
    // missing the write.
    const std::string dataFile = DataFilePath();
    const FileStamp stamp = StampOf(dataFile);
    ini_ = std::make_unique<IniFile>(dataFile);
    SetScreenSizeOfNewDataFile(*ini_);
    pc->setCurrentIndex(0);
    QLabel* la_Ini = options_->la_Ini;
    // The label, its tool tip and its status tip all hold the data file's path, so hovering shows
    // the path both as a tip and in the hint panel.
    la_Ini->setText(QString::fromStdString(ini_->fileName()));
    la_Ini->setToolTip(la_Ini->text());
    la_Ini->setStatusTip(la_Ini->text());
    options_->ed_bmp->setToolTip(options_->la_bmp->text());
    options_->ed_bmp->LineEdit()->setStatusTip(options_->la_bmp->text());
    // Every change on the option pages marks the window modified and so also schedules a recovery
    // copy.
    connect(options_, &OptionsPages::Changed, this, &Tam_Main::changed);

    // Single shot, and scheduleRecoveryCopy does not restart it while it runs. A burst of changes
    // therefore leads to one copy, written one interval after the first change of the burst.
    recoveryTimer_ = new QTimer(this);
    recoveryTimer_->setSingleShot(true);
    recoveryTimer_->setInterval(kRecoveryCopyDelayMs);
    connect(recoveryTimer_, &QTimer::timeout, this, &Tam_Main::writeRecoveryCopy);

    // LoadData ends with SetModified(false), and the file state is remembered only after it, from
    // the same read that filled the window.
    LoadData();
    rememberFileState(stamp);

    // ShowEntryCount does nothing while Creating() is true, so the flag has to be cleared before
    // the first count is shown.
    SetCreating(false);
    ShowEntryCount();
    UpdateEntryActions();

    // When the hourglass goes, the hint line is cleared, except while an import result is held
    // (see setHint). The destructor removes this callback again, so the hourglass keeps no pointer
    // to a destroyed window.
    THourglass::SetOnRelease([this] { setHint(QString()); });
    // The cast yields null when the application object is only a QCoreApplication, and then
    // neither session hook is connected.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &Tam_Main::sessionCommitData);
        connect(app, &QCoreApplication::aboutToQuit, this, &Tam_Main::aboutToQuit);
    }

    // 627 x 430 was laid out for a small 8-point font; with a larger screen font the window
    // grows until all nine tabs fit side by side and the options page fits without scrolling
    // (within the screen).
    QSize size(627, 430);
    // Example: a tab bar that wants 700 pixels makes the window 708 wide; one that wants 500
    // leaves it at 627.
    size.setWidth(std::max(size.width(), pc->tabBar()->sizeHint().width() + 8));
    // An allowance in pixels for the frames and margins between the stacked parts, which no size
    // hint includes.
    const int frames = 16;
    // The height is the sum of the heights of the tool bar, the tab bar, the options content and
    // the status bar, plus the frames, or 430, whichever is larger.
    size.setHeight(std::max(size.height(), mainToolBar_->sizeHint().height() +
                                               pc->tabBar()->sizeHint().height() +
                                               options_->OptionsContent()->sizeHint().height() +
                                               statusBar()->sizeHint().height() + frames));
    // The window is capped to the available screen area and centred in it. Example: an area of
    // 1920 x 1040 at the origin and a 627 x 430 window place the top left at (960 − 313, 520 −
    // 215) = (647, 305).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(area.size());
        resize(size);
        move(area.center() - QPoint(width() / 2, height() / 2));
    } else {
        resize(size);
    }
}

// Clears the callback set in the constructor, which captures this.
Tam_Main::~Tam_Main() {
    THourglass::SetOnRelease(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Building the window

void Tam_Main::createActions() {
    // Alt+X and F9 are given window-wide context just below, so they work whichever child widget
    // has focus.
    ax_Ende =
        NewAction(this, "ax_Ende", QStringLiteral("&Beenden"), QStringLiteral("Programm beenden (Alt+X)"));
    ax_Ende->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    ax_Vorschau = NewAction(this, "ax_Vorschau", QStringLiteral("&Vorschau"),
                            QStringLiteral("Speichern und das Hintergrundbild erzeugen (F9)"));
    ax_Vorschau->setShortcut(QKeySequence(Qt::Key_F9));
    // The navigator and the design preview get no hint, so they show no tool tip and no status
    // text.
    ax_Navigator = NewAction(this, "ax_Navigator", QStringLiteral("N&avigator"), QString());
    ax_Druck = NewAction(this, "ax_Druck", QStringLiteral("&Druck"), QStringLiteral("Drucken des Kalenders"));
    ax_DesignVorschau = NewAction(this, "ax_DesignVorschau", QStringLiteral("Desi&gnvorschau"), QString());
    for (QAction* a : {ax_Ende, ax_Vorschau})
        a->setShortcutContext(Qt::WindowShortcut);

    // The captions repeat for every kind of entry; only the object names and the hints tell these
    // actions apart.
    ax_TNeu =
        NewAction(this, "ax_TNeu", QStringLiteral("&Neu..."), QStringLiteral("Neuen Termin anlegen (Einfg)"));
    ax_TEdit = NewAction(this, "ax_TEdit", QStringLiteral("&Edit..."),
                         QStringLiteral("Termin bearbeiten (Eingabe)"));
    ax_TDel = NewAction(this, "ax_TDel", QStringLiteral("&Löschen..."),
                        QStringLiteral("selektierte Termine löschen (Entf)"));
    ax_GNeu = NewAction(this, "ax_GNeu", QStringLiteral("&Neu..."),
                        QStringLiteral("Neuen jährlichen Termin anlegen (Einfg)"));
    ax_GEdit = NewAction(this, "ax_GEdit", QStringLiteral("&Edit..."),
                         QStringLiteral("Jährlichen Termin bearbeiten (Eingabe)"));
    ax_GDel = NewAction(this, "ax_GDel", QStringLiteral("&Löschen..."),
                        QStringLiteral("selektierte jährliche Termine löschen (Entf)"));
    ax_ZNeu = NewAction(this, "ax_ZNeu", QStringLiteral("&Neu..."),
                        QStringLiteral("Neuen Zeitraum anlegen (Einfg)"));
    ax_ZEdit = NewAction(this, "ax_ZEdit", QStringLiteral("&Edit..."),
                         QStringLiteral("Zeitraum bearbeiten (Eingabe)"));
    ax_ZDel = NewAction(this, "ax_ZDel", QStringLiteral("&Löschen..."),
                        QStringLiteral("selektierte Zeiträume löschen (Entf)"));
    ax_YNeu = NewAction(this, "ax_YNeu", QStringLiteral("&Neu..."),
                        QStringLiteral("Neuen zyklischen Termin anlegen (Einfg)"));
    ax_YEdit = NewAction(this, "ax_YEdit", QStringLiteral("&Edit..."),
                         QStringLiteral("zyklischen Termin bearbeiten (Eingabe)"));
    ax_YDel = NewAction(this, "ax_YDel", QStringLiteral("&Löschen..."),
                        QStringLiteral("selektierte zyklische Termine löschen (Entf)"));
    ax_MNeu = NewAction(this, "ax_MNeu", QStringLiteral("&Neu ..."),
                        QStringLiteral("Neuen Multitermin anlegen (Einfg)"));
    ax_MEdit = NewAction(this, "ax_MEdit", QStringLiteral("&Edit..."),
                         QStringLiteral("Multitermin bearbeiten (Eingabe)"));
    ax_MDel = NewAction(this, "ax_MDel", QStringLiteral("&Löschen..."),
                        QStringLiteral("selektierte Multitermine löschen (Entf)"));
    ax_ImportTermine = NewAction(this, "ax_ImportTermine", QStringLiteral("&Import"),
                                 QStringLiteral("Termine aus einer *.ics Datei importieren"));
    ax_ImportZeitraum = NewAction(this, "ax_ImportZeitraum", QStringLiteral("&Import"),
                                  QStringLiteral("Zeiträume aus einer *.ics Datei importieren"));
    // Edit and Delete stay disabled until UpdateEntryActions sees a selection in their list. New
    // and Import are always enabled.
    for (QAction* a :
         {ax_TEdit, ax_TDel, ax_GEdit, ax_GDel, ax_ZEdit, ax_ZDel, ax_YEdit, ax_YDel, ax_MEdit, ax_MDel})
        a->setEnabled(false);

    ax_Grafik =
        NewAction(this, "ax_Grafik", QStringLiteral("La&den ..."), QStringLiteral("Hintergrundbild laden"));
    ax_DesignV =
        NewAction(this, "ax_DesignV", QStringLiteral("Design an &Hintergrundbilder anpassen"), QString());
    ax_GrafikUR = NewAction(this, "ax_GrafikUR", QStringLiteral("&Unten,Rechts"), QString());
    ax_Info = NewAction(this, "ax_Info", QStringLiteral("&Über"),
                        QStringLiteral("Version, Lizenz und Datendatei (F1)"));
    ax_Info->setShortcut(QKeySequence(Qt::Key_F1));
    ax_Info->setShortcutContext(Qt::WindowShortcut);

    // Every handler except Beenden and the two previews is wrapped in guarded. preview guards its
    // own work, and close() runs closeEvent, which reports through FinishWork.
    connect(ax_Ende, &QAction::triggered, this, [this] { close(); });
    connect(ax_Info, &QAction::triggered, this, [this] { guarded([this] { showAbout(); }); });
    connect(ax_Vorschau, &QAction::triggered, this, [this] { preview(true); });
    connect(ax_DesignVorschau, &QAction::triggered, this, [this] { preview(false); });
    connect(ax_Navigator, &QAction::triggered, this, [this] { guarded([this] { runNavigator(); }); });
    connect(ax_Druck, &QAction::triggered, this, [this] { guarded([this] { DruckKalender()->Execute(); }); });
    connect(ax_ImportTermine, &QAction::triggered, this,
            [this] { guarded([this] { ax_ImportTermineExecute(); }); });
    connect(ax_ImportZeitraum, &QAction::triggered, this,
            [this] { guarded([this] { ax_ImportZeitraumExecute(); }); });
    connect(ax_DesignV, &QAction::triggered, this, [this] { guarded([this] { ax_DesignVExecute(); }); });
    connect(ax_Grafik, &QAction::triggered, this, [this] { guarded([this] { loadPicture(); }); });
    connect(ax_GrafikUR, &QAction::triggered, this, [this] { guarded([this] { pictureBottomRight(); }); });

    // For each kind, the New, Edit and Delete actions in this order. createListTabs relies on the
    // same order, positions 0 to 2, for its key triggers.
    const std::pair<TEntryKind, std::array<QAction*, 3>> perKind[] = {
        {TEntryKind::T, {ax_TNeu, ax_TEdit, ax_TDel}}, {TEntryKind::G, {ax_GNeu, ax_GEdit, ax_GDel}},
        {TEntryKind::Z, {ax_ZNeu, ax_ZEdit, ax_ZDel}}, {TEntryKind::Y, {ax_YNeu, ax_YEdit, ax_YDel}},
        {TEntryKind::M, {ax_MNeu, ax_MEdit, ax_MDel}},
    };
    for (const auto& [kind, actions] : perKind) {
        // Copied into a plain variable because a lambda cannot capture a structured binding before
        // C++20.
        const TEntryKind k = kind;
        connect(actions[0], &QAction::triggered, this, [this, k] { guarded([this, k] { newEntry(k); }); });
        connect(actions[1], &QAction::triggered, this, [this, k] { guarded([this, k] { editEntry(k); }); });
        connect(actions[2], &QAction::triggered, this,
                [this, k] { guarded([this, k] { deleteEntries(k); }); });
    }
}

// The tool bar cannot be moved, floated or hidden. Its toggle action is disabled, and the window
// offers no context menu that would show it.
void Tam_Main::createToolBar() {
    mainToolBar_ = new QToolBar(this);
    mainToolBar_->setObjectName(QStringLiteral("tb_Main"));
    mainToolBar_->setMovable(false);
    mainToolBar_->setFloatable(false);
    mainToolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    mainToolBar_->toggleViewAction()->setEnabled(false);
    for (QAction* a : {ax_Ende, ax_Vorschau, ax_Navigator, ax_Druck, ax_DesignVorschau, ax_Info}) {
        mainToolBar_->addAction(a);
        QWidget* button = mainToolBar_->widgetForAction(a);
        // Tool bars keep their buttons out of the Tab chain; a keyboard user needs them in it.
        button->setFocusPolicy(Qt::TabFocus);
        // Example: "ax_Vorschau" becomes "tb_Vorschau". mid(3) drops the "ax_" prefix.
        button->setObjectName(QStringLiteral("tb_") + a->objectName().mid(3));
        button->setMinimumWidth(kMainButtonWidth);
    }
    addToolBar(Qt::TopToolBarArea, mainToolBar_);
    // QMainWindow would otherwise offer a context menu with a check box for each tool bar.
    setContextMenuPolicy(Qt::NoContextMenu);
}

// Builds a page with the list's button bar above the list, with no margins or spacing. The actions
// are shared, so the buttons follow the actions' enabled state. Adding the list to the layout
// makes the page its parent, and activeList relies on that.
QWidget* Tam_Main::createListTab(TzimEntryListView* list, const std::vector<QAction*>& actions) {
    auto* page = new QWidget(pc);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("tb_") + list->objectName());
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : actions) {
        bar->addAction(a);
        bar->widgetForAction(a)->setMinimumWidth(kListButtonWidth);
        bar->widgetForAction(a)->setFocusPolicy(Qt::TabFocus);
    }
    layout->addWidget(bar);
    layout->addWidget(list);
    return page;
}

// Each list gets its kind of entry and its column headers with their widths in pixels. The tab
// order follows the tabs table below, not the order of the row sections.
void Tam_Main::createListTabs() {
    lvt = new TzimEntryListView(TEntryKind::T,
                                {{QStringLiteral("Datum"), 70}, {QStringLiteral("Termin"), 300}}, pc);
    lvg = new TzimEntryListView(
        TEntryKind::G, {{QStringLiteral("Datum"), 70}, {QStringLiteral("Geburtstag / Jahrestag"), 300}}, pc);
    lvz = new TzimEntryListView(
        TEntryKind::Z,
        {{QStringLiteral("Von"), 70}, {QStringLiteral("Bis"), 70}, {QStringLiteral("Termin"), 300}}, pc);
    lvy = new TzimEntryListView(TEntryKind::Y,
                                {{QStringLiteral("Datum"), 70},
                                 {QStringLiteral("Wiederholung"), 70},
                                 {QStringLiteral("Termin"), 300}},
                                pc);
    lvm = new TzimEntryListView(TEntryKind::M,
                                {{QStringLiteral("Bezeichnung"), 70}, {QStringLiteral("Termine"), 300}}, pc);
    lvt->setObjectName(QStringLiteral("lvt"));
    lvg->setObjectName(QStringLiteral("lvg"));
    lvz->setObjectName(QStringLiteral("lvz"));
    lvy->setObjectName(QStringLiteral("lvy"));
    lvm->setObjectName(QStringLiteral("lvm"));

    // One list tab: the list, the actions for its bar in New, Edit, Delete order (plus Import
    // where there is one), and the tab's caption and tool tip as UTF-8.
    struct Tab {
        TzimEntryListView* list;
        std::vector<QAction*> actions;
        const char* caption;
        const char* hint;
    };
    const Tab tabs[] = {
        {lvt, {ax_TNeu, ax_TEdit, ax_TDel, ax_ImportTermine}, "Termine", "nicht wiederkehrende Termine"},
        {lvg, {ax_GNeu, ax_GEdit, ax_GDel}, "Geburtstage", "jährlich wiederkehrende Termine"},
        {lvz,
         {ax_ZNeu, ax_ZEdit, ax_ZDel, ax_ImportZeitraum},
         "Zeitraum",
         "Termine für Zeitraum (Ferien,Urlaub)"},
        {lvy, {ax_YNeu, ax_YEdit, ax_YDel}, "Zyklische Termine", "sich regelmäßig wiederholende Termine"},
        {lvm, {ax_MNeu, ax_MEdit, ax_MDel}, "Multi Termine", "sich unregelmäßig wiederholende Termine"},
    };
    for (const Tab& t : tabs) {
        QWidget* page = createListTab(t.list, t.actions);
        page->setObjectName(QStringLiteral("ts_") + t.list->objectName());
        const int index = pc->addTab(page, QString::fromUtf8(t.caption));
        pc->setTabToolTip(index, QString::fromUtf8(t.hint));
        // A selection change enables or disables Edit and Delete through UpdateEntryActions.
        connect(t.list, &TzimEntryListView::SelectionChanged, this, &Tam_Main::UpdateEntryActions);
        const TEntryKind kind = t.list->Model()->Kind();
        // A double click always edits the focused row of the list's own kind, whichever row was
        // clicked.
        connect(t.list, &QAbstractItemView::doubleClicked, this,
                [this, kind] { guarded([this, kind] { editEntry(kind); }); });
        // Insert, Return and Delete on a list run its buttons, as far as they are enabled.
        const auto trigger = [](QAction* action) {
            return [action] {
                if (action->isEnabled())
                    action->trigger();
            };
        };
        connect(t.list, &TzimEntryListView::NewRequested, this, trigger(t.actions[0]));
        connect(t.list, &TzimEntryListView::EditRequested, this, trigger(t.actions[1]));
        connect(t.list, &TzimEntryListView::DeleteRequested, this, trigger(t.actions[2]));
    }
    // The count in the status bar follows the current tab, and option tabs show none.
    connect(pc, &QTabWidget::currentChanged, this, [this] { ShowEntryCount(); });
    // Mouse tracking makes the tab bar send MouseMove without a pressed button. The event filter
    // turns these into the hovered tab's hint.
    pc->tabBar()->setMouseTracking(true);
    pc->tabBar()->installEventFilter(this);
}

// Two panels: the entry count on the left and the hint line, which takes the remaining width.
void Tam_Main::createStatusBar() {
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    panelCount_ = new QLabel(bar);
    panelCount_->setObjectName(QStringLiteral("StatusPanel0"));
    panelCount_->setMinimumWidth(kStatusPanelWidth);
    panelHint_ = new QLabel(bar);
    panelHint_->setObjectName(QStringLiteral("StatusPanel1"));
    panelHint_->setMinimumWidth(kStatusPanelWidth);
    // The last panel takes the rest of the bar, as the hint texts are long.
    bar->addWidget(panelCount_);
    bar->addWidget(panelHint_, 1);
    setStatusBar(bar);
}

// ---------------------------------------------------------------------------------------------
// State

void Tam_Main::SetModified(bool value) {
    modified_ = value;
    setWindowModified(value);
    ShowEntryCount();
    if (value)
        scheduleRecoveryCopy();
}

// Slot for the option pages' Changed signal, and also called after the countdown font is picked.
void Tam_Main::changed() {
    SetModified(true);
}

// Finds the list whose page is the current tab. An option tab yields null, as does a list that has
// not been made yet.
TzimEntryListView* Tam_Main::activeList() const {
    for (TzimEntryListView* list : {lvt, lvg, lvz, lvy, lvm}) {
        if (list && list->parentWidget() == pc->currentWidget())
            return list;
    }
    return nullptr;
}

// The panel stays empty both for an empty list and for an option tab.
void Tam_Main::ShowEntryCount() {
    if (Creating() || !panelCount_)
        return;
    const TzimEntryListView* list = activeList();
    const int count = list ? list->Model()->Count() : 0;
    panelCount_->setText(count > 0 ? QString::number(count) : QString());
}

QString Tam_Main::EntryCountText() const {
    return panelCount_->text();
}

QString Tam_Main::HintText() const {
    return panelHint_->text();
}

// While an import result is shown, all other hints are ignored, so the result stays until the next
// click or key press.
void Tam_Main::setHint(const QString& text) {
    if (panelHint_ && !resultShown_)
        panelHint_->setText(text);
}

// The flag is cleared for a moment so that setHint accepts this one text, then set to hold it. The
// application-wide filter lets eventFilter notice the next mouse press or key press anywhere and
// release the hint line.
void Tam_Main::showResult(const QString& text) {
    resultShown_ = false;
    setHint(text);
    resultShown_ = true;
    // Watches every click and key press of the program until the next one.
    qApp->installEventFilter(this);
}

// Edit needs exactly one selected row and Delete at least one. Example: 0 selected disables both;
// 3 enables only Delete. Design matching is possible only while the design folder field names an
// existing folder.
void Tam_Main::UpdateEntryActions() {
    const std::pair<TzimEntryListView*, std::pair<QAction*, QAction*>> lists[] = {
        {lvt, {ax_TEdit, ax_TDel}}, {lvg, {ax_GEdit, ax_GDel}}, {lvz, {ax_ZEdit, ax_ZDel}},
        {lvy, {ax_YEdit, ax_YDel}}, {lvm, {ax_MEdit, ax_MDel}},
    };
    for (const auto& [list, actions] : lists) {
        const int selected = list->SelectedCount();
        actions.first->setEnabled(selected == 1);
        actions.second->setEnabled(selected >= 1);
    }
    ax_DesignV->setEnabled(QFileInfo(options_->ed_GrafikV->Text()).isDir());
}

// Runs the work and reports any error it raises, so that a slot does not propagate the exception.
void Tam_Main::guarded(const std::function<void()>& work) {
    RunReportingErrors(work);
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

void Tam_Main::LoadData() {
    // The stored lines are computed before the item vectors are moved into the models. After the
    // moves, entries no longer holds them.
    TEntryData entries = LoadEntries(*ini_);
    TEntryLines lines = EntryLinesOf(entries);
    lvt->Model()->SetItems(std::move(entries.termine));
    lvg->Model()->SetItems(std::move(entries.geburtstage));
    lvy->Model()->SetItems(std::move(entries.zyklisch));
    lvz->Model()->SetItems(std::move(entries.zeitraum));
    std::vector<TListItem> multi(entries.multi.size());
    for (size_t i = 0; i < entries.multi.size(); ++i)
        MultiToItem(entries.multi[i], multi[i]);
    // Multi entries come as records and are converted one by one into list items.
    lvm->Model()->SetItems(std::move(multi));

    SetNoteLines(options_->meNotiz, entries.notiz);

    // Options are loaded before rememberBase, which reads them back through windowOptions as the
    // base of later merges.
    options_->Load(*ini_);
    rememberBase(std::move(lines));
    // Last, so that any change signal raised while the lists and pages were being filled does not
    // leave the window marked modified.
    SetModified(false);
}

// ---------------------------------------------------------------------------------------------
// Outside changes: the editor's own changes are merged into the file as it is now

namespace {

// The tab captions of the row sections, to name a row in a question.
const char* RowSectionCaption(size_t section) {
    // Indexed by section number. A number beyond the table yields an empty caption.
    constexpr const char* captions[] = {"Termine",  "Geburtstage",   "Zyklische Termine",
                                        "Zeitraum", "Multi Termine", "Notiz"};
    return section < std::size(captions) ? captions[section] : "";
}

// A stored line as the user knows it: its fields, separated by commas.
QString RowText(size_t section, const std::string& line) {
    // Note lines are shown whole in German quotes. Other lines are split at ';' with empty fields
    // dropped. Example: "a;;b" becomes "a, b".
    if (section == kNoteRows)
        return QStringLiteral("„%1“").arg(QString::fromStdString(line));
    QStringList fields = QString::fromStdString(line).split(QLatin1Char(';'));
    fields.removeAll(QString());
    return fields.join(QStringLiteral(", "));
}

// Example: 11 conflicts name the first 8 in full and end with "… und 3 weitere".
constexpr int kConflictsNamed = 8;

// Each named conflict shows the row as it was at load or last save, as it is in the window, and as
// it is in the file. "Ja" keeps the editor's version, "Nein" the file's.
QString ConflictQuestion(const std::vector<TRowConflict>& conflicts) {
    QString text =
        conflicts.size() == 1
            ? QStringLiteral("Dieser Eintrag wurde im Editor und außerhalb des Editors geändert:\n")
            : QStringLiteral("Diese Einträge wurden im Editor und außerhalb des Editors geändert:\n");
    for (size_t i = 0; i < conflicts.size() && i < kConflictsNamed; ++i) {
        const TRowConflict& c = conflicts[i];
        text += QStringLiteral("\n%1: %2\n    im Editor: %3\n    in der Datendatei: %4\n")
                    .arg(QString::fromUtf8(RowSectionCaption(c.section)), RowText(c.section, c.base),
                         RowText(c.section, c.mine), RowText(c.section, c.theirs));
    }
    if (conflicts.size() > kConflictsNamed)
        text += QStringLiteral("\n… und %1 weitere\n").arg(conflicts.size() - kConflictsNamed);
    text +=
        conflicts.size() == 1
            ? QStringLiteral("\nDie Fassung des Editors speichern? (Nein: die der Datendatei bleibt.)")
            : QStringLiteral("\nDie Fassungen des Editors speichern? (Nein: die der Datendatei bleiben.)");
    return text;
}

}  // namespace

// Builds the window's contents as stored lines: section i holds the list of kEntryKinds[i]. Multi
// items are converted back to records before they are written as lines. The note's lines go to the
// kNoteRows section.
TEntryLines Tam_Main::windowLines() const {
    TEntryLines lines;
    for (size_t i = 0; i < kEntryKinds.size(); ++i) {
        const TEntryKind kind = kEntryKinds[i];
        const std::vector<TListItem>& items = listOf(kind)->Model()->Items();
        TRows& rows = lines.sections[i];
        rows.reserve(items.size());
        for (const TListItem& item : items)
            rows.push_back(
                StoredLine(kind == TEntryKind::M ? MultiLine(ItemToMulti(item)) : EntryRowLine(item)));
    }
    for (std::string& line : NoteLinesOf(options_->meNotiz))
        lines.sections[kNoteRows].push_back(StoredLine(std::move(line)));
    return lines;
}

// Saves the option pages into an IniFile with an empty name and reads back the keys and values of
// the standard section. They are paired by position, and the pairing stops at the shorter of the
// two lists.
TKeyValues Tam_Main::windowOptions() const {
    IniFile written("");
    options_->Save(written);
    TKeyValues values;
    const std::vector<std::string> keys = written.readSection(kSectionStandard);
    const std::vector<std::string> texts = written.readSectionValues(kSectionStandard);
    for (size_t i = 0; i < keys.size() && i < texts.size(); ++i)
        values.emplace_back(keys[i], texts[i]);
    return values;
}

// base_ is the common ancestor for merges. It holds the rows, the options as the window writes
// them, and the options as the file held them.
void Tam_Main::rememberBase(TEntryLines lines) {
    base_.lines = std::move(lines);
    base_.optionsWritten = windowOptions();
    // A data file that does not exist yet holds no keys, whatever the window put in memory.
    std::error_code ec;
    base_.optionsInFile = std::filesystem::exists(ini_->fileName(), ec)
                              ? OptionValuesIn(*ini_, base_.optionsWritten)
                              : TKeyValues{};
}

// A failed stat leaves the stamp as default-built, with exists false. Device and inode change when
// the file is replaced, and size and both times change when it is written in place.
Tam_Main::FileStamp Tam_Main::StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<unsigned long long>(st.st_size);
    stamp.modifiedSeconds = st.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
    stamp.changedSeconds = st.st_ctim.tv_sec;
    stamp.changedNanoseconds = st.st_ctim.tv_nsec;
    return stamp;
}

// seenStamp_ serves the cheap check on activation; loadedText_ serves the exact comparison of
// contents.
void Tam_Main::rememberFileState(const FileStamp& stamp) {
    seenStamp_ = stamp;
    loadedText_ = ini_->toText();
}

// Compares contents, not only the file's status: a write in the same clock tick as the load
// can leave size and times as they were.
Tam_Main::OutsideChange Tam_Main::DataFileChangedOutside() const {
    // A fresh read, separate from ini_, so the in-memory file that saving works on is not touched.
    const IniFile now(ini_->fileName());
    if (now.toText() == loadedText_)
        return OutsideChange::None;
    // The rows are compared with base_, not with the window. A file that differs only in keys
    // outside the rows counts as OtherKeys.
    return EntryLinesOf(LoadEntries(now)) == base_.lines ? OutsideChange::OtherKeys : OutsideChange::Entries;
}

// As in the constructor, the stamp is taken before the read.
void Tam_Main::reloadData() {
    const FileStamp stamp = StampOf(ini_->fileName());
    ini_->reload();
    LoadData();
    rememberFileState(stamp);
    UpdateEntryActions();
}

// Without asking, Both keeps both versions of each conflicting row.
TConflictChoice Tam_Main::decideConflicts(const std::vector<TRowConflict>& conflicts, bool mayAsk) {
    // Where no one can answer (the session ends), nothing typed on either side is dropped.
    if (!mayAsk)
        return TConflictChoice::Both;
    return AskQuestion(ConflictQuestion(conflicts).toStdString()) ? TConflictChoice::Mine
                                                                  : TConflictChoice::Theirs;
}

void Tam_Main::SaveData() {
    saveData(true);
}

// Takes the window's rows and options first. If the file changed since load or last save, it is
// reloaded and the window's changes are merged into it against base_. Otherwise the window's
// contents are written over ini_. Either way the recovery copy is removed once the file is saved.
void Tam_Main::saveData(bool mayAsk) {
    TEntryLines lines = windowLines();
    const TKeyValues options = windowOptions();
    const bool changedOutside = DataFileChangedOutside() != OutsideChange::None;
    if (changedOutside) {
        // The file as it is now takes the editor's changes, so that what others wrote survives.
        ini_->reload();
        MergeIntoFile(*ini_, base_, lines, options,
                      [this, mayAsk](const std::vector<TRowConflict>& conflicts) {
                          return decideConflicts(conflicts, mayAsk);
                      });
    } else {
        SaveEntryLines(*ini_, lines);
        options_->Save(*ini_);
    }
    // Reached on both paths. An exception thrown before this line leaves the file, the recovery
    // copy and the modified state as they were.
    ini_->save();
    dropRecoveryCopy();
    if (changedOutside) {
        // The window shows what the file holds now, the others' rows and keys included.
        LoadData();
        UpdateEntryActions();
    } else {
        rememberBase(std::move(lines));
        SetModified(false);
    }
    // The stamp of the file just written, so the next activation does not take this save for an
    // outside change.
    rememberFileState(StampOf(ini_->fileName()));
}

// Runs after each activation of the window. The stamp is compared first, and the contents are read
// only when it differs.
void Tam_Main::CheckDataFileAfterActivation() {
    if (checkingActivation_ || closing_ || Creating())
        return;
    // The status only: activations are frequent, and reading the file each time is not needed.
    const FileStamp stamp = StampOf(ini_->fileName());
    if (stamp == seenStamp_)
        return;
    // Stored before the check, so a check that fails is not repeated on every later activation for
    // the same file state.
    seenStamp_ = stamp;
    // A question box that saveData opens reactivates the window when it closes. This flag stops
    // that activation from starting a second check inside the first.
    checkingActivation_ = true;
    const ScopeGuard done([this] { checkingActivation_ = false; });
    guarded([this] {
        const OutsideChange change = DataFileChangedOutside();
        if (change == OutsideChange::None)
            return;
        // An unmodified window simply reloads. A modified one merges right away only when rows
        // changed outside; other keys outside the rows are left for the next save.
        if (!modified_) {
            reloadData();
        } else if (change == OutsideChange::Entries) {
            // Merged now, so that the window shows the others' rows while the user works on.
            // Keys beside the rows wait for the next save.
            THourglassGuard hourglass;
            saveData(true);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The recovery copy of unsaved changes

void Tam_Main::scheduleRecoveryCopy() {
    // Not restarted while running, so steady typing cannot postpone the copy indefinitely.
    if (recoveryTimer_ && !recoveryTimer_->isActive())
        recoveryTimer_->start();
}

// The copy holds the base options, the window's options, and the rows that differ from the base in
// each direction. The time this took sets the next interval.
void Tam_Main::writeRecoveryCopy() {
    // A save since the timer started has already removed the copy and cleared the flag; nothing is
    // written then.
    if (!modified_)
        return;
    QElapsedTimer took;
    took.start();
    TRecoveryCopy copy;
    copy.dataFile = ini_->fileName();
    copy.written = QDateTime::currentSecsSinceEpoch();
    copy.base.optionsWritten = base_.optionsWritten;
    copy.base.optionsInFile = base_.optionsInFile;
    copy.lines = windowLines();
    copy.options = windowOptions();
    // Of the entries only what differs, so that a large file does not cost a large copy at each
    // change. The note keeps all its lines: they are merged by their place among the others.
    for (size_t i = 0; i < kEntryKinds.size(); ++i) {
        // Must run before the next line, which replaces copy.lines.sections[i] that this line
        // still reads in full.
        copy.base.lines.sections[i] = RowsMissingFrom(base_.lines.sections[i], copy.lines.sections[i]);
        copy.lines.sections[i] = RowsMissingFrom(copy.lines.sections[i], base_.lines.sections[i]);
    }
    // The note's base is kept whole; its window lines are already whole from windowLines.
    copy.base.lines.sections[kNoteRows] = base_.lines.sections[kNoteRows];
    // The flag is set only here, so a copy that cannot be written is reported at most once.
    if (!WriteRecoveryCopy(copy) && !recoveryFailureReported_) {
        recoveryFailureReported_ = true;
        qWarning("zimWandblatt: die Sicherungskopie %s kann nicht geschrieben werden",
                 RecoveryCopyPath().c_str());
    }
    // Work on a large file goes on between the copies.
    recoveryTimer_->setInterval(static_cast<int>(std::max<qint64>(kRecoveryCopyDelayMs, 4 * took.elapsed())));
}

// Stops a pending write so a copy is not made again after a save, then removes the file.
void Tam_Main::dropRecoveryCopy() {
    if (recoveryTimer_)
        recoveryTimer_->stop();
    RemoveRecoveryCopy();
}

// Returns true only when a copy for this data file was restored. Declining removes the copy; a
// copy of another data file is left untouched.
bool Tam_Main::OfferRecoveryCopy() {
    const std::optional<TRecoveryCopy> copy = ReadRecoveryCopy();
    // A copy of another data file waits until that file is edited again.
    if (!copy || copy->dataFile != ini_->fileName())
        return false;
    const QString when =
        QLocale(QLocale::German)
            .toString(QDateTime::fromSecsSinceEpoch(copy->written), QStringLiteral("dd.MM.yyyy, HH:mm"));
    const QString question =
        QStringLiteral(
            "Es gibt ungesicherte Änderungen vom %1 Uhr.\n"
            "Der Editor wurde damals beendet, ohne sie in die Datendatei\n%2\nzu speichern.\n\n"
            "Wiederherstellen? (Nein verwirft sie.)")
            .arg(when, QString::fromStdString(copy->dataFile));
    if (!AskQuestion(question.toStdString())) {
        RemoveRecoveryCopy();
        return false;
    }
    THourglassGuard hourglass;
    // The merge starts from the file as it is now, which may have changed since the copy was
    // written.
    ini_->reload();
    // The copy holds only the entries that differed, so a row without its match may look changed
    // on both sides: keeping both versions of such rows loses nothing, and nothing is asked.
    MergeIntoFile(
        *ini_, copy->base, copy->lines, copy->options,
        [this](const std::vector<TRowConflict>& conflicts) { return decideConflicts(conflicts, false); });
    // The merged file is saved before the copy is removed, so a failure in between leaves the copy
    // to be offered again.
    ini_->save();
    RemoveRecoveryCopy();
    // The window shows the merged file and is unmodified, since the changes are now stored.
    LoadData();
    rememberFileState(StampOf(ini_->fileName()));
    UpdateEntryActions();
    // What closing the window would have done in that session.
    ProduceWallpaper(true);
    return true;
}

// ---------------------------------------------------------------------------------------------
// New, edit, delete

TzimEntryListView* Tam_Main::listOf(TEntryKind kind) const {
    // Maps a kind of entry to its list. A value outside the enum falls through to the Termine
    // list.
    switch (kind) {
        case TEntryKind::T:
            return lvt;
        case TEntryKind::G:
            return lvg;
        case TEntryKind::Z:
            return lvz;
        case TEntryKind::Y:
            return lvy;
        case TEntryKind::M:
            return lvm;
    }
    return lvt;
}

// Uses dialogs_ when it is set; otherwise creates the standard dialogs on first use and keeps
// them.
TEntryDialogs& Tam_Main::dialogs() {
    if (dialogs_)
        return *dialogs_;
    if (!standardDialogs_)
        standardDialogs_ = MakeStandardEntryDialogs();
    return *standardDialogs_;
}

// Turns the key of the selected state into its index and passes that to the multi-entry dialogs.
TBundesLand Tam_Main::MultiDialogState() const {
    return static_cast<TBundesLand>(StateIndexOfCode(options_->cb_Bundesland->Key()));
}

// T and G share one record type and differ only in the dialog. Cancelling any dialog returns with
// nothing added.
void Tam_Main::newEntry(TEntryKind kind) {
    TListItem item;
    switch (kind) {
        case TEntryKind::T:
        case TEntryKind::G: {
            TTerminRecord r;
            if (!(kind == TEntryKind::G ? dialogs().NewGeburtstag(r) : dialogs().NewTermin(r)))
                return;
            TerminToItem(r, item);
            break;
        }
        case TEntryKind::Z: {
            TVonBisRecord r;
            if (!dialogs().NewVonBis(r))
                return;
            VonBisToItem(r, item);
            break;
        }
        case TEntryKind::Y: {
            TZyklischRecord r;
            if (!dialogs().NewZyklisch(r))
                return;
            ZyklischToItem(r, item);
            break;
        }
        case TEntryKind::M: {
            TMultiRecord r;
            if (!dialogs().NewMulti(r, MultiDialogState()))
                return;
            MultiToItem(r, item);
            break;
        }
    }
    TzimEntryListView* list = listOf(kind);
    // SortKeeping returns the appended item's row after sorting, so the new entry is shown and
    // selected where the order puts it.
    showEntry(list, list->Model()->SortKeeping(list->Model()->Append(std::move(item))));
    SetModified(true);
}

// Edits the focused row, and nothing happens when there is none (row −1). The row's new position
// after sorting is selected.
void Tam_Main::editEntry(TEntryKind kind) {
    TzimEntryListView* list = listOf(kind);
    const int row = list->FocusedRow();
    if (row < 0)
        return;
    // A reference into the model, used only until SetItem replaces that row.
    const TListItem& item = list->Model()->Item(row);
    TListItem changedItem;
    // The conversion comes first: an item whose dates cannot be read fails here, before any
    // dialog opens, and stays as it is.
    switch (kind) {
        case TEntryKind::T:
        case TEntryKind::G: {
            TTerminRecord r = ItemToTermin(item);
            if (!(kind == TEntryKind::G ? dialogs().EditGeburtstag(r) : dialogs().EditTermin(r)))
                return;
            TerminToItem(r, changedItem);
            break;
        }
        case TEntryKind::Z: {
            TVonBisRecord r = ItemToVonBis(item);
            if (!dialogs().EditVonBis(r))
                return;
            VonBisToItem(r, changedItem);
            break;
        }
        case TEntryKind::Y: {
            TZyklischRecord r = ItemToZyklisch(item);
            if (!dialogs().EditZyklisch(r))
                return;
            ZyklischToItem(r, changedItem);
            break;
        }
        case TEntryKind::M: {
            TMultiRecord r = ItemToMulti(item);
            if (!dialogs().EditMulti(r, MultiDialogState()))
                return;
            MultiToItem(r, changedItem);
            break;
        }
    }
    list->Model()->SetItem(row, std::move(changedItem));
    showEntry(list, list->Model()->SortKeeping(row));
    SetModified(true);
}

// The about dialog shows the data file's path and the contact home page, and runs modally.
void Tam_Main::showAbout() {
    TAboutDialog about(ini_->fileName(), ContactHomePage(), this);
    about.exec();
}

// The entry at its place by the list's order, selected alone, so that the keys go on from it.
void Tam_Main::showEntry(TzimEntryListView* list, int row) {
    const QModelIndex index = list->Model()->index(row, 0);
    list->setCurrentIndex(index);
    list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollTo(index);
}

// Asks with the number of selected rows. Only a "Ja" removes them and marks the window modified.
void Tam_Main::deleteEntries(TEntryKind kind) {
    TzimEntryListView* list = listOf(kind);
    const std::vector<int> rows = list->SelectedRows();
    if (!AskQuestion(DeleteQuestion(kind, static_cast<int>(rows.size())).toStdString()))
        return;
    list->Model()->RemoveRows(rows);
    SetModified(true);
}

// ---------------------------------------------------------------------------------------------
// Actions of the option tabs and the previews

void Tam_Main::pickCountdownFont() {
    // The static default is used when no fontDialog_ is set. It lives for the rest of the program.
    static FontDialogFacade realDialog;
    FontDialogFacade* dialog = fontDialog_ ? fontDialog_ : &realDialog;
    const TFontSpec current = options_->bb_CountdownFont->FontSpec();
    const std::optional<QFont> chosen = PickFontKeepingFace(*dialog, WidgetPointFont(current), this);
    if (!chosen)
        return;
    // The face and size come from the dialog; the colour is kept from the current spec.
    options_->bb_CountdownFont->SetFontSpec(FontSpecOf(*chosen, current.color));
    changed();
}

// Proposes a starting folder, and takes the chosen file only if AcceptFileName agrees. A cancelled
// dialog returns an empty name and changes nothing.
void Tam_Main::loadPicture() {
    static PictureDialogFacade realDialog;
    PictureDialogFacade* dialog = pictureDialog_ ? pictureDialog_ : &realDialog;
    // The folder of the current picture, else the user's pictures; the field may hold the
    // prompt or a path that is gone, neither of which is a name to propose.
    const QFileInfo current(options_->ed_GrafikD->text());
    const QString folder =
        current.isFile() ? current.absolutePath() : QString::fromStdString(UserPicturesFolder());
    const QString chosen = dialog->GetOpenPicture(this, folder);
    if (!chosen.isEmpty() && AcceptFileName(chosen))
        options_->ed_GrafikD->setText(chosen);
}

// Places the picture so its bottom right corner meets the wallpaper's. Example: width 1920 and a
// picture 400 wide give X = 1520. A field that names no file does nothing.
void Tam_Main::pictureBottomRight() {
    const QString picture = options_->ed_GrafikD->text();
    if (!QFileInfo(picture).isFile())
        return;
    QRect bounds;
    PictureBounds(picture.toStdString(), bounds);
    options_->ed_GrafikX->setText(IntFieldText(IntFieldValue(options_->ed_Breite) - bounds.width()));
    options_->ed_GrafikY->setText(IntFieldText(IntFieldValue(options_->ed_Hoehe) - bounds.height()));
}

// The producer reads the data file, not the window, so unsaved changes are saved first.
// withEntries false gives the design preview, without entries.
void Tam_Main::preview(bool withEntries) {
    guarded([this, withEntries] {
        THourglassGuard hourglass;
        if (modified_)
            SaveData();
        ProduceWallpaper(withEntries);
    });
}

// Fills one day of the wallpaper from the data file's entries and the selected state.
void Tam_Main::FillDay(TKalenderTagRecord& day) {
    FillDayFromRecord(ini_.get(), day, StateFromCode(options_->cb_Bundesland->Key().toStdString()));
}

// Creates the output folder if it is missing. Entry keys are loaded from ini_ only when entries
// are drawn; otherwise each day is left as the producer made it.
void Tam_Main::ProduceWallpaper(bool withEntries) {
    TzimWandblattIni producer(DataFilePath());
    if (!QFileInfo(QString::fromStdString(producer.OutputFolder)).isDir())
        ForceFolder(producer.OutputFolder);
    if (withEntries) {
        LoadEntryKeys(*ini_);
        producer.Produce([this](TKalenderTagRecord& day) { FillDay(day); });
    } else {
        producer.Produce([](TKalenderTagRecord&) {});
    }
}

// ---------------------------------------------------------------------------------------------
// ICS import

void Tam_Main::ax_ImportTermineExecute() {
    QString fileName;
    if (am_Import_ICS()->DialogTermine(importTermin_, fileName, this))
        importICS(TEntryKind::T, fileName);
}

// Like the Termine import, but with the Zeitraum options, into the Zeitraum list.
void Tam_Main::ax_ImportZeitraumExecute() {
    QString fileName;
    if (am_Import_ICS()->DialogZeitraum(importVonBis_, fileName, this))
        importICS(TEntryKind::Z, fileName);
}

// The hourglass scope closes before showResult, because its release clears the hint line.
// Reversing the order would wipe the result at once.
void Tam_Main::importICS(TEntryKind kind, const QString& fileName) {
    const TICSImportOptions options{StateFromCode(options_->cb_Bundesland->Key().toStdString()),
                                    am_Import_ICS()->RecurrenceWindow()};
    TICSImportResult result;
    {
        THourglassGuard hourglass;
        const std::string file = fileName.toStdString();
        result = kind == TEntryKind::Z ? ImportICSZeitraum(file, importVonBis_, options, *lvz->Model())
                                       : ImportICSTermine(file, importTermin_, options, *lvt->Model());
    }
    // Only a file that was read marks the window changed; otherwise the status text alone reports
    // the failure.
    if (result.parse.file == TICSFileState::Read)
        SetModified(true);
    // Only now: the hourglass clears the hint line when it goes.
    showResult(ICSImportStatus(result, kind, fileName));
}

// ---------------------------------------------------------------------------------------------
// Navigator, closing, the end of the session

Tam_DruckKalender* Tam_Main::DruckKalender() {
    // Created on first use with this window as its parent, and kept for later prints.
    if (!druckKalender_)
        druckKalender_ = new Tam_DruckKalender(this);
    return druckKalender_;
}

// Saves pending changes first, then hides the main window while the navigator runs. The ScopeGuard
// shows it again and restores the quit setting, even if the navigator throws.
void Tam_Main::runNavigator() {
    if (modified_) {
        THourglassGuard hourglass;
        SaveData();
    }
    // While the main window is hidden, closing the navigator must not end the program.
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    hide();
    const ScopeGuard comeBack([this, quitOnLast] {
        show();
        raise();
        activateWindow();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    });
    // navigatorRunner_, when set, replaces the modal navigator.
    if (navigatorRunner_)
        navigatorRunner_();
    else
        ShowNavigatorModal();
}

// Returns whether the caller may go on closing. Nothing to save, or a save already under way,
// gives true at once. Example: closing with a save the user aborted returns false and the window
// stays open.
bool Tam_Main::FinishWork(bool mayAsk) {
    if (!modified_ || finishing_)
        return true;
    finishing_ = true;
    const ScopeGuard finished([this] { finishing_ = false; });
    THourglassGuard hourglass;
    // Without a user to ask, an aborted or failed save still lets the program end.
    switch (RunReportingErrors([this, mayAsk] { saveData(mayAsk); })) {
        case WorkOutcome::Completed:
            break;
        case WorkOutcome::Aborted:
            return !mayAsk;
        case WorkOutcome::Failed:
            // Closing now would lose every change; the user decides (Nein, the default, stays).
            return !mayAsk ||
                   AskQuestion("Die Änderungen konnten nicht gespeichert werden.\nTrotzdem beenden?");
    }
    // Reached only after a successful save; a failure to produce the wallpaper is reported but
    // does not stop the closing.
    guarded([this] { ProduceWallpaper(true); });
    return true;
}

// Once closing_ is set, further close events are accepted without saving again.
void Tam_Main::closeEvent(QCloseEvent* event) {
    if (!closing_ && !FinishWork(true)) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
}

// The session manager allows no questions, so conflicts keep both versions.
void Tam_Main::sessionCommitData(QSessionManager&) {
    FinishWork(false);
}

// Saves without questions unless that is already done or under way, then ends the event loop.
void Tam_Main::EndSession() {
    // A save that is under way (asking, or behind the hourglass) goes on once the loops end.
    if (!closing_ && !finishing_)
        FinishWork(false);
    closing_ = true;
    // Also ends the loop of a dialog or question that is open now.
    QCoreApplication::exit(0);
}

// Covers quits that do not pass through closeEvent or EndSession.
void Tam_Main::aboutToQuit() {
    // A window that has closed has done this work already; after a failed save the user chose
    // to end anyway, and that save is not tried a second time.
    if (!closing_)
        FinishWork(false);
}

// ---------------------------------------------------------------------------------------------
// Hints

bool Tam_Main::event(QEvent* event) {
    // Status tips go to the hint panel through setHint, so a held import result is not
    // overwritten.
    if (event->type() == QEvent::StatusTip) {
        setHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // After the activation has been handled: a question box must not open inside it.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, [this] { CheckDataFileAfterActivation(); });
    return Tak_MainForm::event(event);
}

// Also installed application-wide while a result is shown. It only observes: every event is passed
// on to the base class.
bool Tam_Main::eventFilter(QObject* watched, QEvent* event) {
    if (resultShown_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        resultShown_ = false;
        qApp->removeEventFilter(this);
    }
    if (pc && watched == pc->tabBar()) {
        if (event->type() == QEvent::MouseMove) {
            // A position over no tab gives −1 and clears the hint.
            const int tab = pc->tabBar()->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            setHint(tab >= 0 ? pc->tabToolTip(tab) : QString());
        } else if (event->type() == QEvent::Leave) {
            setHint(QString());
        }
    }
    return Tak_MainForm::eventFilter(watched, event);
}

// Appends a slash when one is missing. Example: "pics" gives "pics/zimWandblatt.bmp", and an empty
// field gives "/zimWandblatt.bmp".
std::string Tam_Main::DesignOutputPicture() const {
    std::string folder = options_->ed_bmp->Text().toStdString();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + "zimWandblatt.bmp";
}

// designRunner_, when set, replaces the dialog; otherwise the dialog is created once and reused.
void Tam_Main::ax_DesignVExecute() {
    bool saved;
    if (designRunner_) {
        saved = designRunner_(DesignOutputPicture());
    } else {
        if (!design_)
            design_ = new Tam_Design(this);
        saved = design_->Open(DesignOutputPicture());
    }
    // A design saved now or at an earlier opening marks the window changed; changes that
    // were pending before stay pending whatever the dialog did.
    SetModified(modified_ || saved);
}

}  // namespace zim
