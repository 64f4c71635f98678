/*
 * Edits the design of each wallpaper picture and previews it live. The constructor builds four tab
 * pages, a bottom group of actions and a scrolling preview, then lists the producer's pictures and
 * wires every control in connectChanges. SelectPicture offers to save pending changes, loads the
 * background, resets the painter and loads the picture's design file. It then fills the controls
 * with loading_ set, so their change signals neither copy values nor mark the design modified. A
 * user change copies values into producer_ and restarts a short single-shot timer. RefreshPreview
 * paints into bitmap_ under a once-per-text message filter. Save writes every per-image key from
 * storedValue, and Desktop writes bitmap_ out and sets it as wallpaper.
 */
#include "editor/design_dialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "controls/file_edit.h"
#include "controls/font_button.h"
#include "controls/font_panel.h"
#include "core/data_folder.h"
#include "core/design.h"
#include "core/entries.h"
#include "core/fonts.h"
#include "core/gfx/canvas.h"
#include "core/gfx/painter.h"
#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "editor/graphics.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/scope_guard.h"

namespace zim {

namespace k = design_key;

// The dialog's controls of the design keys; the painter's field of each comes from the design
// key table.
struct Tam_Design::ColorKey {
    // The design key name. It is the only link to the painter field, which field() looks up from
    // the key table at each call.
    std::string_view key;
    TzimColorButton* Tam_Design::*button;
    TColor TDesignValues::*field() const { return DesignNumberField(key); }
    // The entry-kind colours are saved from the painter, the others from their buttons.
    bool entryKind() const { return FindDesignKey(key)->onlyWithTerminDesign; }
};

struct Tam_Design::NumberKey {
    std::string_view key;
    QSpinBox* Tam_Design::*edit;
    int TDesignValues::*field() const { return DesignNumberField(key); }
};

// The first ten keys are the shared DesignColorButtons; the rest are text (VG) and background (HG)
// colours of the five entry kinds. Loading, colour-dialog handling and saving all loop over this
// table. A key of PerImageKeys that appears in neither table nor in storedValue's special cases
// makes storedValue throw.
const Tam_Design::ColorKey Tam_Design::kColorKeys[] = {
    {k::FarbeSA, &Tam_Design::bb_FarbeSA},
    {k::FarbeSO, &Tam_Design::bb_FarbeSO},
    {k::FarbeFT, &Tam_Design::bb_FarbeFT},
    {k::FarbeNormal, &Tam_Design::bb_FarbeNormal},
    {k::FarbeHG, &Tam_Design::bb_FarbeHG},
    {k::FarbeHeute, &Tam_Design::bb_FarbeHeute},
    {k::FarbeGitter, &Tam_Design::bb_FarbeGitter},
    {k::FarbeSchrift, &Tam_Design::bb_FarbeSchrift},
    {k::FarbeTransparent, &Tam_Design::bb_FarbeTransparent},
    {k::NotizHG, &Tam_Design::bb_NotizHG},
    {k::FarbeTerminTVG, &Tam_Design::bb_FarbeTerminTVG},
    {k::FarbeTerminTHG, &Tam_Design::bb_FarbeTerminTHG},
    {k::FarbeTerminGVG, &Tam_Design::bb_FarbeTerminGVG},
    {k::FarbeTerminGHG, &Tam_Design::bb_FarbeTerminGHG},
    {k::FarbeTerminZVG, &Tam_Design::bb_FarbeTerminZVG},
    {k::FarbeTerminZHG, &Tam_Design::bb_FarbeTerminZHG},
    {k::FarbeTerminYVG, &Tam_Design::bb_FarbeTerminYVG},
    {k::FarbeTerminYHG, &Tam_Design::bb_FarbeTerminYHG},
    {k::FarbeTerminMVG, &Tam_Design::bb_FarbeTerminMVG},
    {k::FarbeTerminMHG, &Tam_Design::bb_FarbeTerminMHG},
};

// Every spin box here is copied into the painter on any change of any of them, and is saved from
// the spin box, not from the painter.
const Tam_Design::NumberKey Tam_Design::kNumberKeys[] = {
    {k::XOffset, &Tam_Design::ed_XOffset},     {k::YOffset, &Tam_Design::ed_YOffset},
    {k::GrafikX, &Tam_Design::ed_GrafikX},     {k::GrafikY, &Tam_Design::ed_GrafikY},
    {k::NotizX, &Tam_Design::ed_NotizX},       {k::NotizY, &Tam_Design::ed_NotizY},
    {k::TagBreite, &Tam_Design::ed_TagBreite}, {k::TagHoehe, &Tam_Design::ed_TagHoehe},
    {k::TagRand, &Tam_Design::ed_TagRand},
};

namespace {

// Coalesces the changes of a spin box held down or typed into.
constexpr int kPreviewDelayMs = 20;
// Whole numbers of up to ten characters, negative ones too.
constexpr int kNumberMin = -999999999;
// With the minus sign, kNumberMin has ten characters; the top is simply the largest int.
constexpr int kNumberMax = std::numeric_limits<int>::max();

QSpinBox* NewNumberEdit(QWidget* parent, const char* name) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setRange(kNumberMin, kNumberMax);
    edit->setAlignment(Qt::AlignRight);
    edit->setMinimumWidth(80);
    return edit;
}

QToolButton* NewActionButton(QWidget* parent, QAction* action) {
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button is named after its action by dropping the first three characters, e.g.
    // "ax_Speichern" gives "bt_Speichern".
    button->setObjectName(QStringLiteral("bt_") + action->objectName().mid(3));
    button->setMinimumWidth(80);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QAction* NewAction(QObject* owner, const char* name, const QString& caption, QKeySequence key = {}) {
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    action->setIconText(caption);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // The tip is the caption without its accelerator mark plus the native key text, e.g.
        // "&Vorschau" with F5 gives "Vorschau (F5)". Actions without a key get no tip.
        action->setToolTip(QString(caption).remove(QLatin1Char('&')) + QStringLiteral(" (") +
                           key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
    return action;
}

// The painter's start values of every design field, so that a picture's design never keeps
// what the design file of the picture selected before it set.
void ResetToPainterDefaults(TzimWandblattPainter& p) {
    const QSize screen = ScreenSize();
    // Uses the screen size as the design environment, matching the screen-sized preview bitmap.
    ResetDesign(p, TDesignEnv{screen.width(), screen.height(), {}});
}

// While a preview is painted, every message goes through here: a text already shown for the
// selected picture is not shown again, since live refreshes would repeat it at every change.
class OnceOnlyMessages : public MessagePresenter {
public:
    // Installs itself as the current presenter and remembers the previous one, which the
    // destructor restores. The filter therefore holds exactly for the lifetime of a local object.
    explicit OnceOnlyMessages(std::set<std::string>& shown)
        : shown_(shown), inner_(CurrentMessagePresenter()) {
        SetMessagePresenter(this);
    }
    ~OnceOnlyMessages() override { SetMessagePresenter(inner_); }
    // Copying is deleted so that no second object restores the previous presenter a second time.
    OnceOnlyMessages(const OnceOnlyMessages&) = delete;
    OnceOnlyMessages& operator=(const OnceOnlyMessages&) = delete;

    bool present(MessageKind kind, const std::string& text) override {
        // Counted before the duplicate check, so a suppressed repeat still counts for
        // RefreshPreview's decision whether to show the error itself.
        ++count_;
        // insert fails for a text already in the set, and the repeat is dropped with false. The
        // set is paintMessages_ of the dialog, which SelectPicture clears, so each text appears
        // once per selected picture.
        if (!shown_.insert(text).second)
            return false;
        return inner_->present(kind, text);
    }
    // Messages raised so far, shown or not.
    int count() const { return count_; }

private:
    std::set<std::string>& shown_;
    MessagePresenter* inner_;
    int count_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

Tam_Design::Tam_Design(QWidget* parent) : Tak_Form(parent) {
    Tak_Form::FormCreate();
    setObjectName(QStringLiteral("am_Design"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    ts_Wallpaper = createWallpaperPage();
    ts_Farben = createColorsPage();
    ts_Position = createPositionPage();
    ts_Terminfarben = createEntryColorsPage();
    pc->addTab(ts_Wallpaper, QStringLiteral("Wallpaper"));
    pc->addTab(ts_Farben, QStringLiteral("Farben"));
    pc->addTab(ts_Position, QStringLiteral("Position"));
    pc->addTab(ts_Terminfarben, QStringLiteral("Terminfarben"));

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("pa_Links"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(pc, 1);
    leftLayout->addWidget(createBottomGroup());
    // The left column is fixed at no less than 330 pixels, so the preview takes all extra width.
    left->setFixedWidth(std::max(330, left->sizeHint().width()));

    createPreview();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(left);
    layout->addWidget(sb_Preview, 1);

    // The preview bitmap is as large as the screen, whatever size the design names.
    const QSize screen = ScreenSize();
    // Created once here; paintBitmap reuses its width and height for every later paint.
    bitmap_ = MakeCanvasImage(screen.width(), screen.height());
    producer_ = std::make_unique<TzimWandblattIni>(DataFilePath());
    std::vector<std::string> pictures;
    producer_->ListPictures(&pictures);
    // The list shows the file names, which a narrow list can show whole; the full path is the
    // item's data and its hint.
    for (const std::string& picture : pictures) {
        const QString path = QString::fromStdString(picture);
        // SelectPicture reads the full path back from Qt::UserRole, not from the shown text.
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), lb);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }

    // Every RequestPreview restarts this single-shot timer. A burst of spin-box changes therefore
    // paints once, 20 ms after the last change.
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewDelayMs);
    connect(&previewTimer_, &QTimer::timeout, this, [this] { RefreshPreview(); });
    connectChanges();
    // Runs while loading_ is false, so Speichern and Vorschau start disabled.
    setModified(false);
    // Black is the colour offered to the colour dialogs until a pixel is picked from the preview.
    setUserColor(clBlack);

    resize(1000, 700);
    pc->setCurrentWidget(ts_Wallpaper);
}

Tam_Design::~Tam_Design() = default;

QWidget* Tam_Design::createWallpaperPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_Wallpaper"));
    auto* layout = new QVBoxLayout(page);
    lb = new QListWidget(page);
    lb->setObjectName(QStringLiteral("lb"));
    lb->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(lb);
    return page;
}

QWidget* Tam_Design::createColorsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_Farben"));
    auto* layout = new QVBoxLayout(page);

    auto* colors = new QGroupBox(QStringLiteral("Farben festlegen"), page);
    auto* grid = new QGridLayout(colors);
    grid->setVerticalSpacing(2);
    createCalendarColors(colors);
    createNoteColor(colors);
    bb_CountdownFarbe = NewColorButton(colors, "bb_CountdownFarbe", QStringLiteral("Countdown Schrift"));
    SetHintOf(bb_CountdownFarbe, QStringLiteral("mehr als 16 Farben wählen"));
    // Eleven buttons in two columns: row i % 6, column i / 6. The first six fill column 0, rows 0
    // to 5, and e.g. bb_NotizHG (i = 9) lands in row 3 of column 1.
    const TzimColorButton* order[] = {bb_FarbeSA,          bb_FarbeSO,    bb_FarbeFT,       bb_FarbeNormal,
                                      bb_FarbeHG,          bb_FarbeHeute, bb_FarbeGitter,   bb_FarbeSchrift,
                                      bb_FarbeTransparent, bb_NotizHG,    bb_CountdownFarbe};
    for (int i = 0; i < 11; ++i)
        grid->addWidget(const_cast<TzimColorButton*>(order[i]), i % 6, i / 6);

    auto* pick = new QGroupBox(QStringLiteral("Mit der Maus auf das Bild klicken"), page);
    auto* pickLayout = new QHBoxLayout(pick);
    pa_UserColor = new QFrame(pick);
    pa_UserColor->setObjectName(QStringLiteral("pa_UserColor"));
    pa_UserColor->setFrameShape(QFrame::Panel);
    pa_UserColor->setFrameShadow(QFrame::Sunken);
    pa_UserColor->setAutoFillBackground(true);
    pa_UserColor->setMinimumHeight(30);
    pickLayout->addWidget(pa_UserColor);

    cx_TagesHintergrundbild = new QCheckBox(QStringLiteral("Mit Tageshintergrundbild"), page);
    cx_TagesHintergrundbild->setObjectName(QStringLiteral("cx_TagesHintergrundbild"));

    layout->addWidget(colors);
    layout->addWidget(pick);
    layout->addWidget(cx_TagesHintergrundbild);
    layout->addStretch(1);
    return page;
}

QWidget* Tam_Design::createPositionPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_Position"));
    auto* layout = new QVBoxLayout(page);
    const auto label = [](const char* text, QWidget* parent) {
        return new QLabel(QString::fromUtf8(text), parent);
    };
    // A group with "X =" and "Y =" side by side.
    const auto xyGroup = [&](const char* caption, QSpinBox*& x, const char* xName, QSpinBox*& y,
                             const char* yName) {
        auto* group = new QGroupBox(QString::fromUtf8(caption), page);
        auto* row = new QHBoxLayout(group);
        x = NewNumberEdit(group, xName);
        y = NewNumberEdit(group, yName);
        row->addWidget(label("X =", group));
        row->addWidget(x);
        row->addSpacing(8);
        row->addWidget(label("Y =", group));
        row->addWidget(y);
        row->addStretch(1);
        return group;
    };
    layout->addWidget(xyGroup("Position der Grafik", ed_GrafikX, "ed_GrafikX", ed_GrafikY, "ed_GrafikY"));
    layout->addWidget(xyGroup("Position der Notiz", ed_NotizX, "ed_NotizX", ed_NotizY, "ed_NotizY"));

    auto* countdown = new QGroupBox(QStringLiteral("Countdown"), page);
    auto* countdownLayout = new QHBoxLayout(countdown);
    pa_Countdown = new TzimFontPanel(countdown);
    pa_Countdown->setObjectName(QStringLiteral("pa_Countdown"));
    pa_Countdown->setMinimumSize(90, 50);
    SetHintOf(pa_Countdown, QStringLiteral("Font ändern"));
    // Runs through guarded, so an exception from the font dialog is reported instead of leaving
    // the click handler.
    pa_Countdown->OnClick = [this] { guarded([this] { pickCountdownFont(); }); };
    countdownLayout->addWidget(pa_Countdown);
    countdownLayout->addStretch(1);
    layout->addWidget(countdown);

    auto* calendar = new QGroupBox(QStringLiteral("Kalender"), page);
    auto* grid = new QGridLayout(calendar);
    ed_XOffset = NewNumberEdit(calendar, "ed_XOffset");
    ed_YOffset = NewNumberEdit(calendar, "ed_YOffset");
    ed_TagBreite = NewNumberEdit(calendar, "ed_TagBreite");
    ed_TagHoehe = NewNumberEdit(calendar, "ed_TagHoehe");
    ed_TagRand = NewNumberEdit(calendar, "ed_TagRand");
    grid->addWidget(label("X =", calendar), 0, 0, Qt::AlignRight);
    grid->addWidget(ed_XOffset, 0, 1);
    grid->addWidget(label("Y =", calendar), 0, 2, Qt::AlignRight);
    grid->addWidget(ed_YOffset, 0, 3);
    grid->addWidget(label("Abmessung der Tagesfelder", calendar), 1, 0, 1, 4);
    grid->addWidget(label("Breite", calendar), 2, 0, Qt::AlignRight);
    grid->addWidget(ed_TagBreite, 2, 1);
    grid->addWidget(label("Höhe", calendar), 2, 2, Qt::AlignRight);
    grid->addWidget(ed_TagHoehe, 2, 3);
    grid->addWidget(label("Abstand", calendar), 3, 0, Qt::AlignRight);
    grid->addWidget(ed_TagRand, 3, 1);
    rg_TerminAusrichtung = new TzimRadioGroup(
        QStringLiteral("Ausrichtung der Termine"),
        {QStringLiteral("Links"), QStringLiteral("Zentriert"), QStringLiteral("Rechts")}, calendar);
    rg_TerminAusrichtung->setObjectName(QStringLiteral("rg_TerminAusrichtung"));
    // Zentriert is the default until fillControls sets the loaded alignment.
    rg_TerminAusrichtung->SetItemIndex(1);
    grid->addWidget(rg_TerminAusrichtung, 4, 0, 1, 4);
    grid->setColumnStretch(4, 1);
    layout->addWidget(calendar);
    layout->addStretch(1);
    return page;
}

QWidget* Tam_Design::createEntryColorsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ts_Terminfarben"));
    auto* layout = new QVBoxLayout(page);
    gb_TerminDesign = new Tzim_Groupbox(QStringLiteral("mit Terminfarben arbeiten"), page);
    gb_TerminDesign->setObjectName(QStringLiteral("gb_TerminDesign"));
    auto* inner = new QVBoxLayout(gb_TerminDesign);
    struct Kind {
        const char* caption;
        TzimColorButton** text;
        const char* textName;
        TzimColorButton** back;
        const char* backName;
    };
    const Kind kinds[] = {
        {"Termine", &bb_FarbeTerminTVG, "bb_FarbeTerminTVG", &bb_FarbeTerminTHG, "bb_FarbeTerminTHG"},
        {"Geburtstage", &bb_FarbeTerminGVG, "bb_FarbeTerminGVG", &bb_FarbeTerminGHG, "bb_FarbeTerminGHG"},
        {"Zeitraum", &bb_FarbeTerminZVG, "bb_FarbeTerminZVG", &bb_FarbeTerminZHG, "bb_FarbeTerminZHG"},
        {"Zyklische Termine", &bb_FarbeTerminYVG, "bb_FarbeTerminYVG", &bb_FarbeTerminYHG,
         "bb_FarbeTerminYHG"},
        {"Multi-Termine", &bb_FarbeTerminMVG, "bb_FarbeTerminMVG", &bb_FarbeTerminMHG, "bb_FarbeTerminMHG"},
    };
    // Each kind gets a Schrift and a Hintergrund button, stored through the member addresses in
    // the table.
    for (const Kind& kind : kinds) {
        auto* group = new QGroupBox(QString::fromUtf8(kind.caption), gb_TerminDesign);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(6, 2, 6, 2);
        *kind.text = NewColorButton(group, kind.textName, QStringLiteral("Schrift"));
        *kind.back = NewColorButton(group, kind.backName, QStringLiteral("Hintergrund"));
        row->addWidget(*kind.text);
        row->addWidget(*kind.back);
        inner->addWidget(group);
    }
    ax_AlleFarben = NewAction(this, "ax_AlleFarben", QStringLiteral("Alle &Farben wie Termine"),
                              QKeySequence(Qt::Key_F6));
    // The action is added to the dialog itself as well as to its button, so its F6 shortcut
    // belongs to the dialog window.
    addAction(ax_AlleFarben);
    inner->addWidget(NewActionButton(gb_TerminDesign, ax_AlleFarben));
    layout->addWidget(gb_TerminDesign);
    layout->addStretch(1);
    return page;
}

QWidget* Tam_Design::createBottomGroup() {
    auto* group = new QFrame(this);
    group->setObjectName(QStringLiteral("pa_Unten"));
    group->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(group);
    cx_Stretch = new QCheckBox(QStringLiteral("Bildgröße an&passen"), group);
    cx_Stretch->setObjectName(QStringLiteral("cx_Stretch"));
    cx_Stretch->setChecked(true);
    ax_Speichern = NewAction(this, "ax_Speichern", QStringLiteral("&Speichern"));
    ax_Vorschau = NewAction(this, "ax_Vorschau", QStringLiteral("&Vorschau"), QKeySequence(Qt::Key_F5));
    ax_Desktop = NewAction(this, "ax_Desktop", QStringLiteral("&Desktop"));
    ax_Beenden = NewAction(this, "ax_Beenden", QStringLiteral("&Beenden"));
    for (QAction* a : {ax_Speichern, ax_Vorschau, ax_Desktop, ax_Beenden})
        addAction(a);
    grid->addWidget(cx_Stretch, 0, 0, 1, 2);
    grid->addWidget(NewActionButton(group, ax_Speichern), 1, 0);
    grid->addWidget(NewActionButton(group, ax_Vorschau), 1, 1);
    grid->addWidget(NewActionButton(group, ax_Desktop), 2, 0);
    grid->addWidget(NewActionButton(group, ax_Beenden), 2, 1);
    return group;
}

void Tam_Design::createPreview() {
    sb_Preview = new QScrollArea(this);
    sb_Preview->setObjectName(QStringLiteral("sb_Preview"));
    // Not resizable: fitPreview sizes previewBox_ itself, to the viewport or to the picture.
    sb_Preview->setWidgetResizable(false);
    sb_Preview->setBackgroundRole(QPalette::Dark);
    previewBox_ = new QWidget;
    previewBox_->setObjectName(QStringLiteral("pa_Preview"));
    im_Preview = new TzimImage(previewBox_);
    im_Preview->setObjectName(QStringLiteral("im_Preview"));
    im_Preview->setCursor(Qt::CrossCursor);
    sb_Preview->setWidget(previewBox_);
    // Viewport resizes come to eventFilter, which refits the preview while stretching is on.
    sb_Preview->viewport()->installEventFilter(this);
    connect(im_Preview, &TzimImage::OnMouseUp, this, [this](QPoint pos) { pickColor(pos); });
}

void Tam_Design::connectChanges() {
    // listChanging_ is set around the dialog's own setCurrentRow calls, so those do not re-enter
    // SelectPicture.
    connect(lb, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!listChanging_)
            SelectPicture(row);
    });
    for (const ColorKey& c : kColorKeys) {
        TzimColorButton* button = this->*c.button;
        // Before a colour dialog opens, the colour picked from the preview is offered as its first
        // custom colour.
        connect(button, &TzimColorButton::OnBeforeDialog, this,
                [this, button] { button->SetUserColor(1, userColor_); });
        connect(button, &TzimColorButton::OnAfterDialog, this, [this, button] { colorDialogClosed(button); });
    }
    connect(bb_CountdownFarbe, &TzimColorButton::OnBeforeDialog, this,
            [this] { bb_CountdownFarbe->SetUserColor(1, userColor_); });
    connect(bb_CountdownFarbe, &TzimColorButton::OnAfterDialog, this, [this] { countdownColorClosed(); });

    // Ignored while fillControls sets the controls. Otherwise every number edit, the alignment and
    // the day-picture checkbox are copied to the painter together, and the preview is requested.
    const auto valueChanged = [this] {
        if (loading_)
            return;
        copyValuesToPainter();
        changed();
    };
    for (const NumberKey& n : kNumberKeys)
        connect(this->*n.edit, &QSpinBox::valueChanged, this, valueChanged);
    connect(rg_TerminAusrichtung, &TzimRadioGroup::OnClick, this, valueChanged);
    connect(cx_TagesHintergrundbild, &QCheckBox::toggled, this, valueChanged);
    connect(gb_TerminDesign, &Tzim_Groupbox::OnAfterClick, this, [this] {
        if (loading_)
            return;
        producer_->MitTerminDesign = gb_TerminDesign->AllEnabled();
        changed();
    });

    // The sample days depend on the current tab (see FillSampleDay), so switching tabs repaints.
    connect(pc, &QTabWidget::currentChanged, this, [this] { RequestPreview(); });
    connect(cx_Stretch, &QCheckBox::clicked, this, [this] { guarded([this] { RefreshPreview(); }); });
    connect(ax_Speichern, &QAction::triggered, this, [this] {
        // Without a design file there is nothing to save; after a failed save the preview is not
        // refreshed.
        if (currentDesignFile_.empty())
            return;
        if (guarded([this] { Save(); }))
            guarded([this] { RefreshPreview(); });
    });
    connect(ax_Vorschau, &QAction::triggered, this, [this] { guarded([this] { RefreshPreview(); }); });
    connect(ax_Desktop, &QAction::triggered, this, &Tam_Design::Desktop);
    connect(ax_Beenden, &QAction::triggered, this, &Tam_Design::Beenden);
    connect(ax_AlleFarben, &QAction::triggered, this, &Tam_Design::AlleFarbenWieTermine);
}

// ---------------------------------------------------------------------------------------------
// Opening and the first activation

bool Tam_Design::Open(const std::string& outputPicture) {
    outputPicture_ = outputPicture;
    // Clears a minimised state and maximises before the modal loop.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    exec();
    // True if any Save succeeded while the dialog was open, whatever the way it was closed.
    return saved_;
}

void Tam_Design::showEvent(QShowEvent* event) {
    Tak_Form::showEvent(event);
    // Only the first show that comes from the application and not from the window system selects a
    // picture.
    if (!activated_ && !event->spontaneous()) {
        activated_ = true;
        FirstActivate();
    }
    // The pictures come first: the arrow keys step through them with their designs.
    if (!event->spontaneous())
        lb->setFocus(Qt::OtherFocusReason);
}

void Tam_Design::FirstActivate() {
    SetCreating(false);
    const int index = producer_->PictureIndexForDate(0);
    // An index from the producer outside the list leaves no picture selected.
    if (index >= 0 && index < lb->count())
        SelectPicture(index);
}

// ---------------------------------------------------------------------------------------------
// Selecting a picture

void Tam_Design::SelectPicture(int index) {
    // Declining the question drops the pending changes. A failed save puts the list back on
    // currentIndex_ with listChanging_ set, so the reset does not call this method again.
    if (modified_ && AskQuestion(kDesignQuestion)) {
        if (!guarded([this] { Save(); })) {
            // The changes could not be written: stay with them on their picture.
            listChanging_ = true;
            lb->setCurrentRow(currentIndex_);
            listChanging_ = false;
            return;
        }
    }
    currentIndex_ = index;
    // Also reached with -1 when the list has no current row: all picture state is cleared and the
    // user hears a beep.
    if (index < 0 || index >= lb->count()) {
        setWindowTitle(QString());
        currentPicture_.clear();
        currentDesignFile_.clear();
        QApplication::beep();
        return;
    }
    listChanging_ = true;
    lb->setCurrentRow(index);
    listChanging_ = false;
    currentPicture_ = lb->item(index)->data(Qt::UserRole).toString().toStdString();
    currentDesignFile_ = producer_->DesignFileOfPicture(currentPicture_);
    // The order matters. Old messages and load failures are forgotten first, the background is
    // loaded, and the painter is reset so that values of the previous design file cannot remain.
    // Only then is this picture's file loaded, with FillSampleDay supplying the sample days.
    unloadable_.clear();
    paintMessages_.clear();
    loadBackground();
    ResetToPainterDefaults(*producer_);
    producer_->LoadDesigns(currentDesignFile_, [this](TKalenderTagRecord& day) { FillSampleDay(day); });
    fillControls();
    setWindowTitle(QString::fromUtf8(kShowingCaption) +
                   QString::fromStdString(DateToText(producer_->NextShowingDate(index))));
    guarded([this] { RefreshPreview(); });
}

void Tam_Design::fillControls() {
    loading_ = true;
    for (const ColorKey& c : kColorKeys)
        (this->*c.button)->SetColor((*producer_).*c.field());
    for (const NumberKey& n : kNumberKeys) {
        QSpinBox* edit = this->*n.edit;
        // Values are clamped to the spin range, e.g. -2000000000 shows as -999999999. The painter
        // keeps the unclamped value until the next number change copies all spin boxes over it.
        edit->setValue(std::clamp((*producer_).*n.field(), edit->minimum(), edit->maximum()));
    }
    // The painter centres every alignment but left and right.
    const int alignment = producer_->TerminAusrichtung;
    // Any other stored value shows as Zentriert, e.g. 5 selects index 1.
    rg_TerminAusrichtung->SetItemIndex(alignment == 0 || alignment == 2 ? alignment : 1);

    TFontSpec font;
    try {
        TextToFont(producer_->CountdownFont, font);
    } catch (const ConvertError&) {
        // A hand-edited font text that cannot be read: the default font, for the preview too.
        font = TFontSpec();
        // The fallback font text is also written back to the painter, so the preview and the next
        // save use it.
        TextToFont(DefaultCountdownFont, font);
        producer_->CountdownFont = std::string(DefaultCountdownFont);
    }
    pa_Countdown->SetFontSpec(font);
    // The countdown sample is shown on the normal day colour, as colorDialogClosed keeps it.
    pa_Countdown->SetBackColor(producer_->FarbeNormal);
    bb_CountdownFarbe->SetColor(font.color);
    gb_TerminDesign->SetAllEnabled(producer_->MitTerminDesign);
    cx_TagesHintergrundbild->setChecked(producer_->MitTagesHintergrundbild);
    // loading_ is cleared first because setModified ignores calls while loading_ is set.
    loading_ = false;
    setModified(false);
}

// ---------------------------------------------------------------------------------------------
// Changing values

void Tam_Design::setModified(bool value) {
    // While loading, neither the flag nor the two actions change, so filling controls leaves the
    // design unmodified.
    if (loading_)
        return;
    modified_ = value;
    // Speichern and Vorschau are enabled only while there are unsaved changes.
    ax_Speichern->setEnabled(value);
    ax_Vorschau->setEnabled(value);
}

void Tam_Design::changed() {
    setModified(true);
    RequestPreview();
}

void Tam_Design::copyValuesToPainter() {
    for (const NumberKey& n : kNumberKeys)
        (*producer_).*n.field() = (this->*n.edit)->value();
    producer_->TerminAusrichtung = rg_TerminAusrichtung->ItemIndex();
    producer_->MitTagesHintergrundbild = cx_TagesHintergrundbild->isChecked();
}

void Tam_Design::colorDialogClosed(TzimColorButton* button) {
    // Finds the key of the closed button and stores its colour in that painter field; buttons
    // outside kColorKeys change no field here.
    for (const ColorKey& c : kColorKeys) {
        if (this->*c.button == button)
            (*producer_).*c.field() = button->Color();
    }
    // The countdown panel follows the normal colour, as set in fillControls.
    if (button == bb_FarbeNormal)
        pa_Countdown->SetBackColor(button->Color());
    changed();
}

void Tam_Design::countdownColorClosed() {
    TFontSpec font = pa_Countdown->FontSpec();
    // The countdown colour lives inside the font spec, so it reaches the painter and the file as
    // part of the font text.
    font.color = bb_CountdownFarbe->Color();
    pa_Countdown->SetFontSpec(font);
    producer_->CountdownFont = FontToText(font);
    changed();
}

void Tam_Design::pickCountdownFont() {
    static FontDialogFacade realDialog;
    // The static dialog is used unless fontDialog_ points to another facade.
    FontDialogFacade* dialog = fontDialog_ ? fontDialog_ : &realDialog;
    const TFontSpec current = pa_Countdown->FontSpec();
    const std::optional<QFont> chosen = PickFontKeepingFace(*dialog, WidgetPointFont(current), this);
    // A cancelled dialog changes nothing and does not mark the design modified.
    if (!chosen)
        return;
    // The chosen font keeps the current countdown colour, which only bb_CountdownFarbe changes.
    const TFontSpec font = FontSpecOf(*chosen, current.color);
    pa_Countdown->SetFontSpec(font);
    producer_->CountdownFont = FontToText(font);
    changed();
}

void Tam_Design::AlleFarbenWieTermine() {
    // Copies the Termine text and background colours to the four other kinds, in the buttons and
    // in the painter alike. storedValue reads entry-kind colours from the painter, so the next
    // Save writes them.
    const TColor text = bb_FarbeTerminTVG->Color();
    const TColor back = bb_FarbeTerminTHG->Color();
    for (TzimColorButton* b : {bb_FarbeTerminGVG, bb_FarbeTerminZVG, bb_FarbeTerminYVG, bb_FarbeTerminMVG})
        b->SetColor(text);
    for (TzimColorButton* b : {bb_FarbeTerminGHG, bb_FarbeTerminZHG, bb_FarbeTerminYHG, bb_FarbeTerminMHG})
        b->SetColor(back);
    producer_->FarbeTerminGVG = producer_->FarbeTerminZVG = producer_->FarbeTerminYVG =
        producer_->FarbeTerminMVG = text;
    producer_->FarbeTerminGHG = producer_->FarbeTerminZHG = producer_->FarbeTerminYHG =
        producer_->FarbeTerminMHG = back;
    // Not a change of the design file's values: "Speichern" stays as it is.
    RequestPreview();
}

// ---------------------------------------------------------------------------------------------
// The preview

void Tam_Design::FillSampleDay(TKalenderTagRecord& day) const {
    if (pc->currentWidget() == ts_Terminfarben) {
        // On the entry-colours tab each sample day gets the sample entries and five yellow colour
        // values, each followed by ";", and no countdown. On every other tab it gets only the
        // sample countdown.
        const std::string yellow = ColorToString(clYellow) + ";";
        day.Texts = kSampleTexts;
        day.Kinds = kSampleKinds;
        day.Colors = yellow + yellow + yellow + yellow + yellow;
        day.CountdownText.clear();
    } else {
        day.Texts.clear();
        day.Kinds.clear();
        day.Colors.clear();
        day.CountdownText = kSampleCountdown;
    }
}

void Tam_Design::RequestPreview() {
    // Restarting an active timer postpones the paint; it does not add a second one.
    previewTimer_.start();
}

void Tam_Design::FlushPreview() {
    // Paints at once only when a preview is still pending, and does nothing otherwise.
    if (previewTimer_.isActive())
        RefreshPreview();
}

void Tam_Design::paintBitmap() {
    // Each paint starts on a fresh image of the bitmap's size, so nothing of the previous preview
    // remains.
    QImage image = MakeCanvasImage(bitmap_.width(), bitmap_.height());
    // Declared before the canvas, so the picture is taken once the canvas has let go of it.
    const ScopeGuard takePicture([&] { bitmap_ = image; });
    ImageCanvas canvas(image);
    TFontSpec font;
    font.name = "Arial";
    font.size = 8;
    canvas.setFont(font);
    producer_->SetCanvas(&canvas);
    // The producer never keeps a pointer to this canvas after the paint, even when Paint throws.
    const ScopeGuard clearCanvas([&producer = *producer_] { producer.SetCanvas(nullptr); });
    producer_->Paint();
}

void Tam_Design::loadBackground() {
    // Cleared first, so a missing or unreadable picture leaves no background of the previous
    // selection.
    producer_->BackgroundImage = QImage();
    std::error_code ec;
    // A missing file gives no background and no message; only a failed load is recorded.
    if (currentPicture_.empty() || !std::filesystem::is_regular_file(currentPicture_, ec))
        return;
    // Loader messages go through the same once-only set as paint messages, so the painter does not
    // repeat them.
    OnceOnlyMessages messages(paintMessages_);
    try {
        QImage picture;
        LoadPicture(picture, currentPicture_);
        producer_->BackgroundImage = picture;
    } catch (const std::exception&) {
        // The loader has shown its message; the design stays workable without the picture.
        unloadable_.insert(currentPicture_);
    }
}

void Tam_Design::RefreshPreview() {
    // A direct refresh cancels any pending timed one, so the same state is not painted twice.
    previewTimer_.stop();
    // A picture that failed in loadBackground is passed to the painter as no picture at all.
    producer_->BackgroundPicture = unloadable_.count(currentPicture_) ? std::string() : currentPicture_;
    OnceOnlyMessages messages(paintMessages_);
    try {
        paintBitmap();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        // A loader's failure (of a day's picture) has been told by its message already.
        if (messages.count() == 0)
            ShowError(e.what());
    }
    // Shown even after a failure; bitmap_ then holds whatever was painted before the error.
    showBitmap();
}

void Tam_Design::showBitmap() {
    im_Preview->SetPicture(bitmap_);
    fitPreview();
}

void Tam_Design::fitPreview() {
    // Stretched: no scroll bars, the box matches the viewport and the image is fitted inside it.
    // Otherwise the image keeps its natural size at the origin, and the scroll bars appear as
    // needed.
    if (cx_Stretch->isChecked()) {
        sb_Preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sb_Preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        previewBox_->resize(sb_Preview->viewport()->size());
        FitImage(im_Preview, kPreviewMargin);
    } else {
        sb_Preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        sb_Preview->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        im_Preview->SetStretch(false);
        im_Preview->SetAutoSize(true);
        im_Preview->move(0, 0);
        previewBox_->resize(im_Preview->size());
    }
}

bool Tam_Design::eventFilter(QObject* watched, QEvent* event) {
    // Only stretching depends on the viewport size; at natural size a resize needs no refit.
    if (watched == sb_Preview->viewport() && event->type() == QEvent::Resize && cx_Stretch->isChecked())
        fitPreview();
    return Tak_Form::eventFilter(watched, event);
}

void Tam_Design::pickColor(QPoint pos) {
    const std::optional<QPoint> pixel = im_Preview->PicturePoint(pos);
    // Clicks that map to no pixel of the bitmap are ignored.
    if (!pixel || !bitmap_.rect().contains(*pixel))
        return;
    // The colour under the cursor becomes userColor_, which the colour dialogs offer as their
    // first custom colour.
    setUserColor(TColorOf(QColor(bitmap_.pixel(*pixel))));
}

void Tam_Design::setUserColor(TColor color) {
    userColor_ = color;
    QPalette p = pa_UserColor->palette();
    p.setColor(QPalette::Window, QColorOf(color));
    pa_UserColor->setPalette(p);
}

// ---------------------------------------------------------------------------------------------
// Saving, closing, "Desktop"

std::string Tam_Design::storedValue(std::string_view key) const {
    for (const ColorKey& c : kColorKeys) {
        // Entry-kind colours come from the painter, because AlleFarbenWieTermine changes them
        // there; all other colours come from their buttons.
        if (c.key == key)
            return ColorToString(c.entryKind() ? (*producer_).*c.field() : (this->*c.button)->Color());
    }
    for (const NumberKey& n : kNumberKeys) {
        if (n.key == key)
            return std::to_string((this->*n.edit)->value());
    }
    if (key == k::TerminAusrichtung)
        return std::to_string(rg_TerminAusrichtung->ItemIndex());
    if (key == k::CountdownFont)
        return FontToText(pa_Countdown->FontSpec());
    if (key == k::MitTerminDesign)
        return gb_TerminDesign->AllEnabled() ? "1" : "0";
    if (key == k::MitTagesHintergrundbild)
        return cx_TagesHintergrundbild->isChecked() ? "1" : "0";
    // An unknown key throws, so Save stops before ini.save() and the design stays modified.
    throw std::logic_error("Kein Wert für den Schlüssel " + std::string(key));
}

void Tam_Design::Save() {
    // Without a design file this is a no-op: modified_ and saved_ stay as they are.
    if (currentDesignFile_.empty())
        return;
    IniFile ini(currentDesignFile_);
    // Every per-image key is written to the standard section, even keys unchanged since loading.
    for (std::string_view key : PerImageKeys())
        ini.writeString(kSectionStandard, key, storedValue(key));
    ini.save();
    setModified(false);
    saved_ = true;
}

bool Tam_Design::guarded(const std::function<void()>& work) {
    // True only when the work completed; RunReportingErrors reports any failure itself.
    return RunReportingErrors(work) == WorkOutcome::Completed;
}

void Tam_Design::Beenden() {
    // Beenden saves pending changes without asking, and a failed save keeps the dialog open.
    if (modified_ && !guarded([this] { Save(); }))
        return;
    QDialog::accept();
}

void Tam_Design::reject() {
    // Closing by reject asks first: yes saves, and a failed save keeps the dialog open; no drops
    // the changes.
    if (modified_ && AskQuestion(kDesignQuestion) && !guarded([this] { Save(); }))
        return;
    QDialog::reject();
}

void Tam_Design::Desktop() {
    // Its name becomes a value of the wallpaper settings.
    if (!AcceptFileName(QString::fromStdString(outputPicture_)))
        return;
    const bool done = guarded([this] {
        // The preview is painted first, so the written picture matches the current controls.
        RefreshPreview();
        const std::filesystem::path folder = std::filesystem::path(outputPicture_).parent_path();
        // A bare file name has no parent folder, so no folder is created.
        if (!folder.empty())
            ForceFolder(folder.string());
        WriteBmp(bitmap_, outputPicture_);
        SetWallpaper(outputPicture_, false, producer_->WallpaperCommand);
    });
    if (!done)
        return;
    // The editor steps aside so that the desktop with the new wallpaper is seen.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // Every visible top-level window or dialog is minimised, this dialog included.
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            window->showMinimized();
    }
}

}  // namespace zim
