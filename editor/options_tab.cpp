// The last four tabs of the main window (countdown, note, options, background picture), their
// settings in section "Standard", the previews and the picture actions.

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/file_edit.h"
#include "core/data_folder.h"
#include "core/day_model.h"
#include "core/entries.h"
#include "core/gfx/painter.h"
#include "core/gfx/pictures.h"
#include "core/gfx/producer.h"
#include "editor/hourglass.h"
#include "editor/main_window.h"
#include "platform/ini_file.h"
#include "platform/messages.h"

namespace zim {

namespace k = design_key;

namespace {

// Fallbacks for the contact entries, used when the program settings file has no such value.
constexpr const char* kDefaultHomePage = "https://zimwandblatt.de";
constexpr const char* kDefaultEMail = "info@zimwandblatt.de";

// Builds a right-aligned, narrow field that accepts only an optional minus and up to nine digits,
// so any accepted text fits in an int (at most 999999999). While typing, the text may be empty or
// just "-"; IntFieldValue reads those as 0.
QLineEdit* NewIntField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), field));
    field->setMaximumWidth(60);
    field->setAlignment(Qt::AlignRight);
    return field;
}

// The object name is set from the given name so the button can be found by its name, like every
// control built here.
TzimColorButton* NewColorButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new TzimColorButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The caption titles the group and the items become its choices, in the order given; their indexes
// are the values stored in the settings.
TzimRadioGroup* NewRadioGroup(QWidget* parent, const char* name, const QString& caption,
                              const QStringList& items) {
    auto* group = new TzimRadioGroup(caption, items, parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// Sets both texts, so the hint shows as a tooltip on hover and also in the status bar.
void SetHintOf(QWidget* control, const QString& hint) {
    control->setToolTip(hint);
    control->setStatusTip(hint);
}

// A flat button; the small picture beside the caption tells it from the labels around it.
QToolButton* FlatButton(QWidget* parent, QAction* action, QStyle::StandardPixmap picture) {
    // The icon is set on the action itself, so anything else showing that action shows the same
    // picture. The name drops the action name's first three characters: an action named
    // "ax_Grafik" gives "tb_Grafik".
    auto* button = new QToolButton(parent);
    action->setIcon(parent->style()->standardIcon(picture));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setObjectName(QStringLiteral("tb_") + action->objectName().mid(3));
    return button;
}

// A page that scrolls when the window is made smaller than its content.
QScrollArea* Scrolling(QWidget* content, QWidget* parent) {
    // The content is resized to the area and gets scroll bars only when the area is smaller than
    // the content's minimum size; setWidget also makes the area the content's owner, so the
    // content can be built without a parent.
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

}  // namespace

// Reads the file anew on each call, so a double click on the label uses whatever the file holds at
// that moment.
std::string ContactHomePage() {
    return ProgramSettingsFile().readString("Kontakt", "Homepage", kDefaultHomePage);
}

std::string ContactEMail() {
    return ProgramSettingsFile().readString("Kontakt", "EMail", kDefaultEMail);
}

QString IntFieldText(int value) {
    return QString::number(value);
}

// Leading and trailing blanks are ignored; text that is not a whole number gives 0, e.g. "  42 "
// gives 42, while "" or "-" gives 0.
int IntFieldValue(const QLineEdit* field) {
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// ---------------------------------------------------------------------------------------------

TzimLinkLabel::TzimLinkLabel(QWidget* parent) : QLabel(parent) {
    // Underlined blue text and a hand cursor make the label look like a link.
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

// Only a left double click with a handler set is consumed; other double clicks go to QLabel's
// default handling.
void TzimLinkLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

// "99" is the sample text that shows the chosen font, size and colours; refresh applies the
// default spec and back colour from the start.
TzimFontPanel::TzimFontPanel(QWidget* parent) : QLabel(QStringLiteral("99"), parent) {
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setMinimumSize(60, 40);
    setCursor(Qt::PointingHandCursor);
    refresh();
}

void TzimFontPanel::SetFontSpec(const TFontSpec& spec) {
    spec_ = spec;
    refresh();
}

void TzimFontPanel::SetBackColor(TColor color) {
    back_ = color;
    refresh();
}

// The spec's colour becomes the text colour and back_ fills the panel, so the panel previews the
// countdown as it will be drawn on the day's background.
void TzimFontPanel::refresh() {
    setFont(QFontOf(spec_));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColorOf(back_));
    p.setColor(QPalette::WindowText, QColorOf(spec_.color));
    setPalette(p);
}

void TzimFontPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Fires only when the button is released inside the panel, so pressing and then dragging out
    // cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
        OnClick();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Building the tabs

void Tam_Main::createOptionTabs() {
    // Each page with its object name, tab caption and optional tooltip; only the options tab has a
    // tooltip.
    struct Page {
        QWidget* page;
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The create functions run in the order listed, and the tabs are appended in that same order
    // after the tabs already in pc.
    const Page pages[] = {
        {createCountdownTab(), "ts_Countdown", "Countdown", nullptr},
        {createNoteTab(), "ts_Notiz", "Notiz", nullptr},
        {createOptionsTab(), "ts_Optionen", "Optionen", "Programmoptionen "},
        {createPictureTab(), "ts_Hintergrundbild", "Hintergrundbild", nullptr},
    };
    for (const Page& p : pages) {
        p.page->setObjectName(QString::fromLatin1(p.name));
        // Captions go through UTF-8 so non-ASCII text in them survives.
        const int index = pc->addTab(p.page, QString::fromUtf8(p.caption));
        if (p.hint)
            pc->setTabToolTip(index, QString::fromUtf8(p.hint));
    }
}

QWidget* Tam_Main::createCountdownTab() {
    auto* page = new QWidget(pc);
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Countdown"), page);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("wird im Hintergrund des Tages angezeigt"), group), 0, 0, 1, 3);
    ed_Countdown = new TzimDateEdit(group);
    ed_Countdown->setObjectName(QStringLiteral("ed_Countdown"));
    ed_Countdown->setMinimumWidth(110);
    grid->addWidget(ed_Countdown, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    bb_CountdownFont = new TzimFontPanel(group);
    bb_CountdownFont->setObjectName(QStringLiteral("bb_CountdownFont"));
    bb_CountdownFont->setMinimumSize(90, 60);
    SetHintOf(bb_CountdownFont, QStringLiteral("Font ändern"));
    // The click goes through guarded, like the other actions in this window, before the font
    // dialog opens.
    bb_CountdownFont->OnClick = [this] { guarded([this] { pickCountdownFont(); }); };
    grid->addWidget(bb_CountdownFont, 1, 1);
    bb_FontColor = NewColorButton(group, "bb_FontColor", QStringLiteral("weitere Fontfarben"));
    SetHintOf(bb_FontColor, QStringLiteral("mehr als 16 Farben wählen"));
    grid->addWidget(bb_FontColor, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    // The empty fourth column takes the extra width, so the date, the font panel and the colour
    // button stay at their own sizes on the left.
    grid->setColumnStretch(3, 1);
    rg_atmCountdown = NewRadioGroup(
        page, "rg_atmCountdown", QStringLiteral("Zählen außer"),
        {QStringLiteral("Feiertage"), QStringLiteral("Feiertage und Sonntage"),
         QStringLiteral("Feiertage und Samstage und Sonntage"), QStringLiteral("alles zählen")});
    // Starts with the third choice; loadSettings replaces it only when the stored value is a valid
    // index.
    rg_atmCountdown->SetItemIndex(2);
    layout->addWidget(group);
    layout->addWidget(rg_atmCountdown);
    layout->addStretch(1);
    return page;
}

QWidget* Tam_Main::createNoteTab() {
    auto* page = new QWidget(pc);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QWidget(page);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Position der Notiz"), top));
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("X ="), top));
    ed_NotizX = NewIntField(top, "ed_NotizX");
    row->addWidget(ed_NotizX);
    row->addWidget(new QLabel(QStringLiteral("Y ="), top));
    ed_NotizY = NewIntField(top, "ed_NotizY");
    row->addWidget(ed_NotizY);
    row->addSpacing(8);
    bb_NotizHG = NewColorButton(top, "bb_NotizHG", QStringLiteral("Notiz Hintergrund"));
    row->addWidget(bb_NotizHG);
    row->addStretch(1);
    meNotiz = new QPlainTextEdit(page);
    meNotiz->setObjectName(QStringLiteral("meNotiz"));
    // Without wrapping, each typed line stays one line, as it appears on the picture.
    meNotiz->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(top);
    layout->addWidget(meNotiz, 1);
    return page;
}

QWidget* Tam_Main::createOptionsTab() {
    // Built without a parent because Scrolling hands it to the scroll area, which then owns it.
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);

    auto* colors = new QGroupBox(QStringLiteral("Farben festlegen"), content);
    auto* colorLayout = new QVBoxLayout(colors);
    colorLayout->setSpacing(1);
    colorLayout->setContentsMargins(6, 2, 6, 2);
    bb_FarbeSA = NewColorButton(colors, "bb_FarbeSA", QStringLiteral("Samstage"));
    bb_FarbeSO = NewColorButton(colors, "bb_FarbeSO", QStringLiteral("Sonntage"));
    bb_FarbeFT = NewColorButton(colors, "bb_FarbeFT", QStringLiteral("Feiertage"));
    bb_FarbeNormal = NewColorButton(colors, "bb_FarbeNormal", QStringLiteral("Normal"));
    bb_FarbeHG = NewColorButton(colors, "bb_FarbeHG", QStringLiteral("Hintergrund"));
    bb_FarbeHeute = NewColorButton(colors, "bb_FarbeHeute", QStringLiteral("Heute"));
    bb_FarbeGitter = NewColorButton(colors, "bb_FarbeGitter", QStringLiteral("Gitterlinien"));
    bb_FarbeSchrift = NewColorButton(colors, "bb_FarbeSchrift", QStringLiteral("Schrift"));
    // This colour marks the pixels that are drawn transparent, as its hint says.
    bb_FarbeTransparent = NewColorButton(colors, "bb_FarbeTransparent", QStringLiteral("Transparent"));
    SetHintOf(bb_FarbeTransparent, QStringLiteral("Diese Farbe wird transparent dargestellt"));
    for (TzimColorButton* b : {bb_FarbeSA, bb_FarbeSO, bb_FarbeFT, bb_FarbeNormal, bb_FarbeHG, bb_FarbeHeute,
                               bb_FarbeGitter, bb_FarbeSchrift, bb_FarbeTransparent})
        colorLayout->addWidget(b);
    colorLayout->addStretch(1);

    rg_Anzeige =
        NewRadioGroup(content, "rg_Anzeige", QStringLiteral("Anzeigemodus"),
                      {QStringLiteral("4 Wochen (montags wechseln)"), QStringLiteral("-1 Woche +3 Wochen"),
                       QStringLiteral("4 Wochen (dienstags wechseln)")});
    rg_TermineAusrichtung =
        NewRadioGroup(content, "rg_TermineAusrichtung", QStringLiteral("Ausrichtung der Termine"),
                      {QStringLiteral("Links"), QStringLiteral("Zentriert"), QStringLiteral("Rechts")});
    rg_AusgabeAls = NewRadioGroup(content, "rg_AusgabeAls", QStringLiteral("Ausgabe als"),
                                  {QStringLiteral("Bitmap (Windows)"), QStringLiteral("Jpeg (Linux)")});
    // Two columns: the group's buttons side by side.
    delete rg_AusgabeAls->layout();
    // A widget can hold only one layout, so the group's own layout is deleted first; deleting a
    // layout leaves its buttons alive as children of the group, and they are then added to the new
    // row.
    auto* twoColumns = new QHBoxLayout(rg_AusgabeAls);
    for (int i = 0; i < rg_AusgabeAls->Count(); ++i)
        twoColumns->addWidget(rg_AusgabeAls->Button(i));

    auto* state = new QGroupBox(QStringLiteral("Bundesland"), content);
    auto* stateLayout = new QVBoxLayout(state);
    cb_Bundesland = new TzimKeyComboBox(state);
    cb_Bundesland->setObjectName(QStringLiteral("cb_Bundesland"));
    // SetWraparound and SetDropDownCount are the combo box's own settings.
    cb_Bundesland->SetWraparound(false);
    cb_Bundesland->SetDropDownCount(17);
    stateLayout->addWidget(cb_Bundesland);

    auto* contact = new QGroupBox(QStringLiteral("Kontakt"), content);
    auto* contactLayout = new QVBoxLayout(contact);
    la_Homepage = new TzimLinkLabel(contact);
    la_Homepage->setObjectName(QStringLiteral("la_Homepage"));
    la_Homepage->setText(QString::fromStdString(ContactHomePage()));
    SetHintOf(la_Homepage, QStringLiteral("Mit Doppelclick auf unsere Homepage"));
    la_Homepage->OnDoubleClick = [] {
        // fromUserInput also accepts an address without a scheme; the address is read again on
        // each double click, not taken from the label's text.
        QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(ContactHomePage())));
    };
    la_EMail = new TzimLinkLabel(contact);
    la_EMail->setObjectName(QStringLiteral("la_EMail"));
    la_EMail->setText(QString::fromStdString(ContactEMail()));
    SetHintOf(la_EMail, QStringLiteral("Mit Doppelclick eMail versenden"));
    la_EMail->OnDoubleClick = [] {
        // The mailto: scheme makes the system open its mail program with the address filled in.
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QString::fromStdString(ContactEMail())));
    };
    contactLayout->addWidget(la_Homepage);
    contactLayout->addWidget(la_EMail);

    auto* screen = new QGroupBox(QStringLiteral("Bildschirm"), content);
    auto* screenGrid = new QGridLayout(screen);
    ed_Breite = NewIntField(screen, "ed_Breite");
    ed_Hoehe = NewIntField(screen, "ed_Hoehe");
    ed_XOffset = NewIntField(screen, "ed_XOffset");
    ed_YOffset = NewIntField(screen, "ed_YOffset");
    ed_TagBreite = NewIntField(screen, "ed_TagBreite");
    ed_TagHoehe = NewIntField(screen, "ed_TagHoehe");
    ed_TagRand = NewIntField(screen, "ed_TagRand");
    // Labels go through UTF-8 so umlauts in captions such as "Größe" show correctly.
    const auto label = [screen](const char* text) { return new QLabel(QString::fromUtf8(text), screen); };
    screenGrid->addWidget(label("Größe"), 0, 0);
    screenGrid->addWidget(ed_Breite, 0, 2);
    screenGrid->addWidget(label("x"), 0, 3, Qt::AlignCenter);
    screenGrid->addWidget(ed_Hoehe, 0, 4);
    screenGrid->addWidget(label("Kalenderposition"), 1, 0);
    screenGrid->addWidget(label("X ="), 1, 1, Qt::AlignRight);
    screenGrid->addWidget(ed_XOffset, 1, 2);
    screenGrid->addWidget(label("Y ="), 1, 3, Qt::AlignRight);
    screenGrid->addWidget(ed_YOffset, 1, 4);
    screenGrid->addWidget(label("Abmessung der Tagesfelder"), 2, 0, 1, 5);
    screenGrid->addWidget(label("Breite"), 3, 1, Qt::AlignRight);
    screenGrid->addWidget(ed_TagBreite, 3, 2);
    screenGrid->addWidget(label("Höhe"), 3, 3, Qt::AlignRight);
    screenGrid->addWidget(ed_TagHoehe, 3, 4);
    screenGrid->addWidget(label("Abstand"), 4, 1, Qt::AlignRight);
    screenGrid->addWidget(ed_TagRand, 4, 2);
    // Column 5 is empty and takes the extra width, so the fields keep their narrow size.
    screenGrid->setColumnStretch(5, 1);
    screenGrid->setVerticalSpacing(2);

    auto* files =
        new QGroupBox(QStringLiteral("Die Daten werden in der folgenden Datei gespeichert"), content);
    auto* filesLayout = new QVBoxLayout(files);
    la_Ini = new QLabel(files);
    la_Ini->setObjectName(QStringLiteral("la_Ini"));
    // Lets the path be selected and copied; la_Ini is given no text here.
    la_Ini->setTextInteractionFlags(Qt::TextSelectableByMouse);
    la_bmp =
        new QLabel(QStringLiteral("Das Hintergrundbild wird in folgendem Verzeichnis gespeichert:"), files);
    la_bmp->setObjectName(QStringLiteral("la_bmp"));
    ed_bmp = new TzimFolderEdit(files);
    ed_bmp->setObjectName(QStringLiteral("ed_bmp"));
    filesLayout->setSpacing(2);
    filesLayout->setContentsMargins(8, 2, 8, 4);
    filesLayout->addWidget(la_Ini);
    filesLayout->addWidget(la_bmp);
    filesLayout->addWidget(ed_bmp);

    // Three columns above the data file group: colours; display choices and contact; state
    // and screen.
    for (TzimRadioGroup* group : {rg_Anzeige, rg_TermineAusrichtung, rg_AusgabeAls}) {
        // Tighter spacing keeps the three groups of the middle column short; rg_AusgabeAls already
        // has its new row layout here, so the row gets these settings too.
        group->layout()->setSpacing(0);
        group->layout()->setContentsMargins(8, 2, 8, 2);
    }
    auto* middle = new QVBoxLayout;
    middle->addWidget(rg_Anzeige);
    middle->addWidget(rg_TermineAusrichtung);
    middle->addWidget(rg_AusgabeAls);
    middle->addWidget(contact);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(state);
    right->addWidget(screen);
    right->addStretch(1);
    grid->addWidget(colors, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);
    grid->addWidget(files, 1, 0, 1, 3);
    // The third column takes the extra width of the page.
    grid->setColumnStretch(2, 1);
    // The content widget is kept, since the tab itself is the scroll area returned below.
    optionsContent_ = content;
    return Scrolling(content, pc);
}

QWidget* Tam_Main::createPictureTab() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* group = new QGroupBox(QStringLiteral("Hintergrundbild"), content);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("entweder ein einzelnes Hintergrundbild wählen"), group), 0, 0,
                    1, 2);
    ed_GrafikD = new QLineEdit(group);
    ed_GrafikD->setObjectName(QStringLiteral("ed_GrafikD"));
    // The field starts with the prompt text; loadSettings replaces it only with a stored path that
    // names an existing file.
    ed_GrafikD->setText(QString::fromUtf8(kPromptGrafikD.data(), static_cast<int>(kPromptGrafikD.size())));
    grid->addWidget(ed_GrafikD, 1, 0);
    grid->addWidget(FlatButton(group, ax_Grafik, QStyle::SP_DialogOpenButton), 1, 1);
    grid->addWidget(
        new QLabel(QStringLiteral("oder ein Verzeichnis wählen, das mehrere Hintergrundbilder enthält"),
                   group),
        2, 0, 1, 2);
    ed_GrafikV = new TzimFolderEdit(group);
    ed_GrafikV->setObjectName(QStringLiteral("ed_GrafikV"));
    // The folder field also starts with a prompt, replaced only by a stored path that is an
    // existing folder.
    ed_GrafikV->SetText(QString::fromUtf8(kPromptGrafikV.data(), static_cast<int>(kPromptGrafikV.size())));
    grid->addWidget(ed_GrafikV, 3, 0, 1, 2);
    grid->addWidget(FlatButton(group, ax_DesignV, QStyle::SP_DesktopIcon), 4, 0, 1, 2, Qt::AlignLeft);

    auto* position = new QWidget(group);
    auto* row = new QHBoxLayout(position);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Position der Grafik"), position));
    row->addSpacing(8);
    row->addWidget(new QLabel(QStringLiteral("X ="), position));
    ed_GrafikX = NewIntField(position, "ed_GrafikX");
    row->addWidget(ed_GrafikX);
    row->addWidget(new QLabel(QStringLiteral("Y ="), position));
    ed_GrafikY = NewIntField(position, "ed_GrafikY");
    row->addWidget(ed_GrafikY);
    row->addWidget(FlatButton(position, ax_GrafikUR, QStyle::SP_ArrowDown));
    row->addStretch(1);
    grid->addWidget(position, 5, 0, 1, 2);
    // The path field in column 0 takes the width, while the open button keeps its own size.
    grid->setColumnStretch(0, 1);
    layout->addWidget(group);
    layout->addStretch(1);
    return Scrolling(content, pc);
}

void Tam_Main::fillFederalStates() {
    // The empty key, shown as the "none" caption, comes first, so a missing or empty stored state
    // selects it.
    const QString none = QString::fromUtf8(kBundeslandNone.data(), static_cast<int>(kBundeslandNone.size()));
    cb_Bundesland->SetErsterEintrag(none);
    cb_Bundesland->AddKey(QString(), none);
    // Each state is added with its code as key and its name as the visible text, in the order of
    // FederalStates.
    for (const TBundesland_Record& s : FederalStates) {
        cb_Bundesland->AddKey(QString::fromUtf8(s.Code.data(), static_cast<int>(s.Code.size())),
                              QString::fromUtf8(s.Name.data(), static_cast<int>(s.Name.size())));
    }
}

// Must run after the tabs are built, since it connects to their controls. Because setText on a
// connected line edit emits textChanged, filling those fields in code, as loadSettings and
// pictureBottomRight do, also reaches changed.
void Tam_Main::connectChanges() {
    for (TzimColorButton* b : {bb_FarbeSA, bb_FarbeSO, bb_FarbeFT, bb_FarbeHG, bb_FarbeHeute, bb_FarbeGitter,
                               bb_FarbeSchrift, bb_FarbeTransparent, bb_NotizHG}) {
        connect(b, &TzimColorButton::OnColorChanged, this, &Tam_Main::changed);
    }
    // The normal colour also becomes the font panel's background, so it is handled on its own and
    // left out of the loop above.
    connect(bb_FarbeNormal, &TzimColorButton::OnColorChanged, this, [this] {
        bb_CountdownFont->SetBackColor(bb_FarbeNormal->Color());
        changed();
    });
    // The extra font colour is copied into the countdown font spec, so the panel shows it right
    // away.
    connect(bb_FontColor, &TzimColorButton::OnColorChanged, this, [this] {
        TFontSpec spec = bb_CountdownFont->FontSpec();
        spec.color = bb_FontColor->Color();
        bb_CountdownFont->SetFontSpec(spec);
        changed();
    });
    for (QLineEdit* field :
         {ed_Breite, ed_Hoehe, ed_XOffset, ed_YOffset, ed_GrafikX, ed_GrafikY, ed_TagBreite, ed_TagHoehe,
          ed_TagRand, ed_NotizX, ed_NotizY, ed_GrafikD, ed_bmp->LineEdit()}) {
        connect(field, &QLineEdit::textChanged, this, &Tam_Main::changed);
    }
    connect(ed_GrafikV->LineEdit(), &QLineEdit::textChanged, this, [this] {
        // The action for the folder of pictures is usable only while the text names an existing
        // folder.
        ax_DesignV->setEnabled(QFileInfo(ed_GrafikV->Text()).isDir());
        changed();
    });
    connect(ed_Countdown, &QDateEdit::dateChanged, this, &Tam_Main::changed);
    for (TzimRadioGroup* g : {rg_Anzeige, rg_TermineAusrichtung, rg_AusgabeAls, rg_atmCountdown})
        connect(g, &TzimRadioGroup::OnClick, this, &Tam_Main::changed);
    connect(cb_Bundesland, &TzimKeyComboBox::OnChange, this, &Tam_Main::changed);
    connect(meNotiz, &QPlainTextEdit::textChanged, this, &Tam_Main::changed);
}

// ---------------------------------------------------------------------------------------------
// Settings

TDesignEnv Tam_Main::designEnv() const {
    // Screen size and documents folder; EditorDefaultInt and DefaultOutputFolder use them to
    // supply default values.
    const QSize screen = ScreenSize();
    return TDesignEnv{screen.width(), screen.height(), DocumentsFolder()};
}

void Tam_Main::loadSettings() {
    const TDesignEnv env = designEnv();
    const IniFile& ini = *ini_;
    const std::string_view S = kSectionStandard;
    // Missing integer keys fall back to EditorDefaultInt for the key and the screen, colours to
    // EditorDefaultColor, both in section "Standard".
    auto readInt = [&](std::string_view key) { return ini.readInteger(S, key, EditorDefaultInt(key, env)); };
    auto readColor = [&](std::string_view key) { return ReadColor(ini, S, key, EditorDefaultColor(key)); };
    auto setInt = [&](QLineEdit* field, std::string_view key) { field->setText(IntFieldText(readInt(key))); };

    rg_Anzeige->SetItemIndex(readInt(k::Modus));
    const std::pair<TzimColorButton*, std::string_view> colors[] = {
        {bb_FarbeSA, k::FarbeSA},
        {bb_FarbeSO, k::FarbeSO},
        {bb_FarbeFT, k::FarbeFT},
        {bb_FarbeNormal, k::FarbeNormal},
        {bb_FarbeHG, k::FarbeHG},
        {bb_FarbeHeute, k::FarbeHeute},
        {bb_FarbeGitter, k::FarbeGitter},
        {bb_FarbeSchrift, k::FarbeSchrift},
        {bb_FarbeTransparent, k::FarbeTransparent},
        {bb_NotizHG, k::NotizHG},
    };
    for (const auto& [button, key] : colors)
        button->SetColor(readColor(key));
    setInt(ed_Breite, k::Breite);
    setInt(ed_Hoehe, k::Hoehe);
    setInt(ed_XOffset, k::XOffset);
    setInt(ed_YOffset, k::YOffset);
    setInt(ed_GrafikX, k::GrafikX);
    setInt(ed_GrafikY, k::GrafikY);
    setInt(ed_TagBreite, k::TagBreite);
    setInt(ed_TagHoehe, k::TagHoehe);
    setInt(ed_TagRand, k::TagRand);
    rg_TermineAusrichtung->SetItemIndex(readInt(k::TerminAusrichtung));
    setInt(ed_NotizX, k::NotizX);
    setInt(ed_NotizY, k::NotizY);

    // The picture fields show a stored path only while it exists; otherwise they keep their prompt.
    const QString grafikD = StripQuotes(QString::fromStdString(ini.readString(S, k::GrafikD, "")));
    if (!grafikD.isEmpty() && QFileInfo(grafikD).isFile())
        ed_GrafikD->setText(grafikD);
    const QString grafikV = StripQuotes(QString::fromStdString(ini.readString(S, k::GrafikV, "")));
    if (!grafikV.isEmpty() && QFileInfo(grafikV).isDir())
        ed_GrafikV->SetText(grafikV);

    TFontSpec font;
    try {
        // When the key is missing, the default font text is parsed instead of the stored one.
        TextToFont(ini.readString(S, k::CountdownFont, std::string(DefaultCountdownFont)), font);
    } catch (const ConvertError&) {
        // A hand-edited font text that cannot be read keeps the default font.
    }
    bb_CountdownFont->SetFontSpec(font);

    ed_Countdown->SetDate(DateFieldValue(ini.readString(S, k::CountdownDatum, "")));
    // Range-checked against the group's count: a stored 7 leaves the index set in
    // createCountdownTab.
    const int atm = ini.readInteger(S, k::CountdownATM, 0);
    if (atm >= 0 && atm < rg_atmCountdown->Count())
        rg_atmCountdown->SetItemIndex(atm);
    rg_AusgabeAls->SetItemIndex(readInt(k::AusgabeAls));
    // A missing key reads as empty, which selects the "none" entry added by fillFederalStates.
    cb_Bundesland->SetKey(QString::fromStdString(ini.readString(S, k::Bundesland, "")));
    ed_bmp->SetText(QString::fromStdString(
        ini.readString(S, k::Ausgabeverzeichnis, DefaultOutputFolder(DocumentsFolder()))));

    // Runs last, after both the colours and the font have been read, so the panel's background and
    // the extra colour button match the loaded values.
    bb_CountdownFont->SetBackColor(bb_FarbeNormal->Color());
    bb_FontColor->SetColor(bb_CountdownFont->FontSpec().color);
}

void Tam_Main::saveSettings() {
    IniFile& ini = *ini_;
    const std::string_view S = kSectionStandard;
    // Converts to UTF-8 for the settings file.
    auto text = [](const QString& s) { return s.toStdString(); };
    // In the order of the options page.
    ini.writeInteger(S, k::Modus, rg_Anzeige->ItemIndex());
    WriteColor(ini, S, k::FarbeSA, bb_FarbeSA->Color());
    WriteColor(ini, S, k::FarbeSO, bb_FarbeSO->Color());
    WriteColor(ini, S, k::FarbeFT, bb_FarbeFT->Color());
    WriteColor(ini, S, k::FarbeNormal, bb_FarbeNormal->Color());
    WriteColor(ini, S, k::FarbeHG, bb_FarbeHG->Color());
    WriteColor(ini, S, k::FarbeHeute, bb_FarbeHeute->Color());
    WriteColor(ini, S, k::FarbeGitter, bb_FarbeGitter->Color());
    WriteColor(ini, S, k::FarbeSchrift, bb_FarbeSchrift->Color());
    WriteColor(ini, S, k::FarbeTransparent, bb_FarbeTransparent->Color());
    // IntFieldValue stores 0 for a field that is empty or holds only "-".
    ini.writeInteger(S, k::Breite, IntFieldValue(ed_Breite));
    ini.writeInteger(S, k::Hoehe, IntFieldValue(ed_Hoehe));
    ini.writeInteger(S, k::XOffset, IntFieldValue(ed_XOffset));
    ini.writeInteger(S, k::YOffset, IntFieldValue(ed_YOffset));
    ini.writeString(S, k::CountdownFont, FontToText(bb_CountdownFont->FontSpec()));
    ini.writeString(S, k::CountdownDatum, DateToText(ed_Countdown->Date()));
    ini.writeInteger(S, k::CountdownATM, rg_atmCountdown->ItemIndex());
    ini.writeInteger(S, k::GrafikX, IntFieldValue(ed_GrafikX));
    ini.writeInteger(S, k::GrafikY, IntFieldValue(ed_GrafikY));
    // The field's text is written as it stands, prompt text included.
    ini.writeString(S, k::GrafikD, text(ed_GrafikD->text()));
    ini.writeString(S, k::GrafikV, text(ed_GrafikV->Text()));
    ini.writeString(S, k::Bundesland, text(cb_Bundesland->Key()));
    ini.writeInteger(S, k::AusgabeAls, rg_AusgabeAls->ItemIndex());
    ini.writeInteger(S, k::NotizX, IntFieldValue(ed_NotizX));
    ini.writeInteger(S, k::NotizY, IntFieldValue(ed_NotizY));
    WriteColor(ini, S, k::NotizHG, bb_NotizHG->Color());
    ini.writeInteger(S, k::TagBreite, IntFieldValue(ed_TagBreite));
    ini.writeInteger(S, k::TagHoehe, IntFieldValue(ed_TagHoehe));
    ini.writeInteger(S, k::TagRand, IntFieldValue(ed_TagRand));
    ini.writeInteger(S, k::TerminAusrichtung, rg_TermineAusrichtung->ItemIndex());
    ini.writeString(S, k::Ausgabeverzeichnis, text(ed_bmp->Text()));
}

// ---------------------------------------------------------------------------------------------
// Actions of the option tabs and the previews

void Tam_Main::pickCountdownFont() {
    // A test can set fontDialog_; otherwise one real dialog, built on first use, serves every
    // call.
    static FontDialogFacade realDialog;
    FontDialogFacade* dialog = fontDialog_ ? fontDialog_ : &realDialog;
    const TFontSpec current = bb_CountdownFont->FontSpec();
    // Returns nothing when the dialog is cancelled, which leaves the font and the modified state
    // untouched.
    const std::optional<QFont> chosen = PickFontKeepingFace(*dialog, QFontOf(current), this);
    if (!chosen)
        return;
    // The chosen font replaces family, size and style, while the colour stays the one already set.
    bb_CountdownFont->SetFontSpec(FontSpecOf(*chosen, current.color));
    changed();
}

void Tam_Main::loadPicture() {
    static PictureDialogFacade realDialog;
    // pictureDialog_ takes the place of the real dialog when set, as in pickCountdownFont.
    PictureDialogFacade* dialog = pictureDialog_ ? pictureDialog_ : &realDialog;
    const QString chosen = dialog->GetOpenPicture(this, ed_GrafikD->text());
    // An empty result means the dialog was cancelled; setText on a new path reaches changed
    // through textChanged.
    if (!chosen.isEmpty())
        ed_GrafikD->setText(chosen);
}

// Moves the picture so its bottom right corner meets that of the screen, using the field values as
// they are now. With a width of 1920, a height of 1080 and a picture of 400 by 300, X becomes 1520
// and Y becomes 780.
void Tam_Main::pictureBottomRight() {
    const QString picture = ed_GrafikD->text();
    // The prompt text or a path to nothing leaves the position as it is.
    if (!QFileInfo(picture).isFile())
        return;
    QRect bounds;
    PictureBounds(picture.toStdString(), bounds);
    ed_GrafikX->setText(IntFieldText(IntFieldValue(ed_Breite) - bounds.width()));
    ed_GrafikY->setText(IntFieldText(IntFieldValue(ed_Hoehe) - bounds.height()));
}

void Tam_Main::preview(bool withEntries) {
    guarded([this, withEntries] {
        THourglassGuard hourglass;
        // The producer reads the data file, so unsaved edits are written first, otherwise the
        // preview would show the state of the last save.
        if (modified_)
            SaveData();
        ProduceWallpaper(withEntries);
    });
}

void Tam_Main::FillDay(TKalenderTagRecord& day) {
    // The state is the one now chosen in the combo box, looked up by its code.
    FillDayFromRecord(ini_.get(), day, StateFromCode(cb_Bundesland->Key().toStdString()));
}

void Tam_Main::ProduceWallpaper(bool withEntries) {
    // The producer reads its settings from the data file, not from the controls.
    TzimWandblattIni producer(DataFilePath());
    if (!QFileInfo(QString::fromStdString(producer.OutputFolder)).isDir())
        ForceFolder(producer.OutputFolder);
    if (withEntries) {
        // The entry keys are loaded before producing, so FillDay can fill each day with its
        // entries; without entries, each day is left as the producer builds it.
        LoadEntryKeys(*ini_);
        producer.Produce([this](TKalenderTagRecord& day) { FillDay(day); });
    } else {
        producer.Produce([](TKalenderTagRecord&) {});
    }
}

}  // namespace zim
