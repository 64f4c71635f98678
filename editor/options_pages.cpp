/*
 * Builds the four settings pages (countdown, note, options, background picture) into the window's
 * page control, relays every edit on them through the Changed signal, and ties each control to a
 * key of section "Standard". The constructor builds the pages first, then fills the state list,
 * then connects the controls, then builds the settings table. Each of the last three steps needs
 * the controls the page builders created. Load and Save both walk that one table. Load then also
 * copies two derived values into the countdown font panel and its colour button. The note memo has
 * its own pair of functions that split long lines into marked paragraphs and join them again.
 */
#include "editor/options_pages.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/data_folder.h"
#include "core/entries.h"
#include "core/federal_states.h"
#include "core/gfx/painter.h"
#include "editor/autostart.h"
#include "platform/ini_file.h"
#include "platform/messages.h"

namespace zim {

namespace k = design_key;

namespace {

// The user state of a paragraph that continues the line of the one before it. Qt gives a
// paragraph split off by a line break the state -1, and one joined to the paragraph before it
// that paragraph's state, so edits keep the marks right.
constexpr int kContinuesLine = 1;

}  // namespace

// The whole text is built in one string and set in one call, with a parallel list of marks. For
// example, a line of 10000 characters becomes pieces of 4096, 4096 and 1808 characters, marked
// false, true and true. An empty line still runs the loop once with a piece of 0, so it gives one
// empty paragraph.
void SetNoteLines(QPlainTextEdit* memo, const std::vector<std::string>& lines) {
    QString text;
    std::vector<bool> continues;
    for (const std::string& line : lines) {
        const QString whole = QString::fromStdString(line);
        qsizetype at = 0;
        do {
            // The piece is at most kNotePiece characters, or whatever is left of the line if that
            // is less.
            qsizetype piece = std::min<qsizetype>(kNotePiece, whole.size() - at);
            // A surrogate pair stays in one piece.
            if (at + piece < whole.size() && whole[at + piece - 1].isHighSurrogate())
                --piece;
            // A break goes before every piece except the very first, so n pieces give exactly n
            // paragraphs and no trailing one. The marks below depend on that count.
            if (!continues.empty())
                text += QLatin1Char('\n');
            text += QStringView(whole).mid(at, piece);
            // Only the first piece of each line is unmarked, so NoteLinesOf starts a new line
            // exactly there.
            continues.push_back(at > 0);
            at += piece;
        } while (at < whole.size());
    }
    // setPlainText makes the new paragraphs, and their states are set afterwards. The marks
    // therefore have to be applied after this call, not while the text is being built.
    memo->setPlainText(text);
    QTextBlock block = memo->document()->firstBlock();
    // There is one mark per paragraph, in the same order, so walking the blocks alongside the
    // marks keeps them paired. An empty input has no marks and leaves the single empty block as Qt
    // made it.
    for (const bool mark : continues) {
        // Each paragraph's state is written explicitly, -1 for the start of a line, matching what
        // Qt gives a paragraph split off by a line break.
        block.setUserState(mark ? kContinuesLine : -1);
        block = block.next();
    }
}

// Each paragraph either starts a new line or, when marked as continuing, is appended to the line
// before it. The result is the reverse of SetNoteLines.
std::vector<std::string> NoteLinesOf(const QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    const QTextDocument* document = memo->document();
    // An empty memo yields no lines at all rather than one empty line.
    if (document->isEmpty())
        return lines;
    bool lastContinues = false;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        // A marked first paragraph has no line to join, so it starts one. lastContinues keeps the
        // value for the final paragraph, which the trim below needs.
        lastContinues = block.userState() == kContinuesLine && !lines.empty();
        if (lastContinues)
            lines.back() += block.text().toStdString();
        else
            lines.push_back(block.text().toStdString());
    }
    // A closing line break leaves an empty final paragraph, and that paragraph is dropped. For
    // example, "a\n" gives blocks "a" and "", so the lines become {"a"}. The text "\n" gives {"",
    // ""}, and trimming leaves {""}. A lone line is never removed, and neither is an empty piece
    // that continues a line.
    if (lines.size() > 1 && !lastContinues && lines.back().empty())
        lines.pop_back();
    return lines;
}

namespace {

// The pattern allows at most nine digits, so the largest value, 999999999, fits in an int, and
// toInt in IntFieldValue cannot overflow. "" and "-" are also accepted while typing, and both read
// as 0.
QLineEdit* NewIntField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,9}")), field));
    field->setMaximumWidth(60);
    field->setAlignment(Qt::AlignRight);
    return field;
}

TzimRadioGroup* NewRadioGroup(QWidget* parent, const char* name, const QString& caption,
                              const QStringList& items) {
    auto* group = new TzimRadioGroup(caption, items, parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// A flat button; the small picture beside the caption tells it from the labels around it.
QToolButton* FlatButton(QWidget* parent, QAction* action, QStyle::StandardPixmap picture) {
    auto* button = new QToolButton(parent);
    // The icon is set on the action itself, so every widget showing that action gets it, not only
    // this button.
    action->setIcon(parent->style()->standardIcon(picture));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // The button's name is "tb_" followed by the action's name without its first three characters;
    // for example, "ax_Grafik" gives "tb_Grafik".
    button->setObjectName(QStringLiteral("tb_") + action->objectName().mid(3));
    return button;
}

// A page that scrolls when the window is made smaller than its content.
QScrollArea* Scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    // A resizable widget lets the content fill a larger area. Scroll bars appear only when the
    // area is smaller than the content needs.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

}  // namespace

// No address is built in: a default would send users to whoever holds that domain.
std::string ContactHomePage() {
    // The file is read on every call, with surrounding blanks trimmed. A missing key gives an
    // empty string.
    return std::string(TrimBlanks(ProgramSettingsFile().readString("Kontakt", "Homepage", "")));
}

std::string ContactEMail() {
    return std::string(TrimBlanks(ProgramSettingsFile().readString("Kontakt", "EMail", "")));
}

QString IntFieldText(int value) {
    return QString::number(value);
}

int IntFieldValue(const QLineEdit* field) {
    bool ok = false;
    // Surrounding spaces are ignored. Text that toInt rejects, such as "" or "-", fails the ok
    // check and returns 0.
    const int value = field->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// ---------------------------------------------------------------------------------------------
// Building the pages

OptionsPages::OptionsPages(QTabWidget* pc, QAction* ax_Grafik, QAction* ax_DesignV, QAction* ax_GrafikUR,
                           QObject* parent)
    : QObject(parent), pc_(pc), ax_Grafik_(ax_Grafik), ax_DesignV_(ax_DesignV), ax_GrafikUR_(ax_GrafikUR) {
    // A null hint means the tab gets no tooltip.
    struct Page {
        QWidget* page;
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The page builders run here, in array order, which is also the tab order. They create every
    // control that the calls after the loop use.
    const Page pages[] = {
        {createCountdownTab(), "ts_Countdown", "Countdown", nullptr},
        {createNoteTab(), "ts_Notiz", "Notiz", nullptr},
        {createOptionsTab(), "ts_Optionen", "Optionen", "Programmoptionen "},
        {createPictureTab(), "ts_Hintergrundbild", "Hintergrundbild", nullptr},
    };
    for (const Page& p : pages) {
        p.page->setObjectName(QString::fromLatin1(p.name));
        const int index = pc_->addTab(p.page, QString::fromUtf8(p.caption));
        if (p.hint)
            pc_->setTabToolTip(index, QString::fromUtf8(p.hint));
    }
    // This order is required. The state list fills cb_Bundesland from the options page,
    // connectChanges needs every control including the colour buttons made by the
    // DesignColorButtons helpers, and the table captures the control pointers.
    fillFederalStates();
    connectChanges();
    bindSettings();
}

QWidget* OptionsPages::createCountdownTab() {
    auto* page = new QWidget(pc_);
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
    grid->addWidget(bb_CountdownFont, 1, 1);
    bb_FontColor = NewColorButton(group, "bb_FontColor", QStringLiteral("weitere Fontfarben"));
    SetHintOf(bb_FontColor, QStringLiteral("mehr als 16 Farben wählen"));
    grid->addWidget(bb_FontColor, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    // The spare column takes the extra width, so the date, font panel and colour button stay at
    // the left.
    grid->setColumnStretch(3, 1);
    rg_atmCountdown = NewRadioGroup(
        page, "rg_atmCountdown", QStringLiteral("Zählen außer"),
        {QStringLiteral("Feiertage"), QStringLiteral("Feiertage und Sonntage"),
         QStringLiteral("Feiertage und Samstage und Sonntage"), QStringLiteral("alles zählen")});
    // This choice stays in place when the stored countdown mode is out of range (see
    // CountdownMode).
    rg_atmCountdown->SetItemIndex(2);
    layout->addWidget(group);
    layout->addWidget(rg_atmCountdown);
    layout->addStretch(1);
    return page;
}

QWidget* OptionsPages::createNoteTab() {
    auto* page = new QWidget(pc_);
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
    // createNoteColor creates bb_NotizHG, which the next line adds to the row, so it must come
    // first.
    createNoteColor(top);
    row->addWidget(bb_NotizHG);
    row->addStretch(1);
    meNotiz = new QPlainTextEdit(page);
    meNotiz->setObjectName(QStringLiteral("meNotiz"));
    // Without wrapping, each paragraph, and therefore each note piece, shows as one row.
    meNotiz->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(top);
    layout->addWidget(meNotiz, 1);
    return page;
}

QWidget* OptionsPages::createOptionsTab() {
    // The content widget has no parent here. Scrolling hands it to the scroll area, and
    // optionsContent_ keeps a pointer to it.
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);

    auto* colors = new QGroupBox(QStringLiteral("Farben festlegen"), content);
    auto* colorLayout = new QVBoxLayout(colors);
    colorLayout->setSpacing(1);
    colorLayout->setContentsMargins(6, 2, 6, 2);
    // This creates the calendar colour buttons of DesignColorButtons, which calendarColors then
    // lists for the column.
    createCalendarColors(colors);
    for (TzimColorButton* b : calendarColors())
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
    // A widget can hold only one layout, so the group's old layout had to be deleted before this
    // one is installed. The buttons stay children of the group and are only re-placed.
    auto* twoColumns = new QHBoxLayout(rg_AusgabeAls);
    for (int i = 0; i < rg_AusgabeAls->Count(); ++i)
        twoColumns->addWidget(rg_AusgabeAls->Button(i));

    auto* state = new QGroupBox(QStringLiteral("Bundesland"), content);
    auto* stateLayout = new QVBoxLayout(state);
    cb_Bundesland = new TzimKeyComboBox(state);
    cb_Bundesland->setObjectName(QStringLiteral("cb_Bundesland"));
    cb_Bundesland->SetWraparound(false);
    cb_Bundesland->SetDropDownCount(17);
    stateLayout->addWidget(cb_Bundesland);

    auto* contact = new QGroupBox(QStringLiteral("Kontakt"), content);
    auto* contactLayout = new QVBoxLayout(contact);
    la_Homepage = new TzimLinkLabel(contact);
    la_Homepage->setObjectName(QStringLiteral("la_Homepage"));
    la_Homepage->setText(QString::fromStdString(ContactHomePage()));
    SetHintOf(la_Homepage, QStringLiteral("Mit Doppelclick auf unsere Homepage"));
    // The handler reads the setting again when it runs, so a double click uses the file's current
    // value, not the text the label was given here.
    la_Homepage->OnDoubleClick = [] {
        QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(ContactHomePage())));
    };
    la_EMail = new TzimLinkLabel(contact);
    la_EMail->setObjectName(QStringLiteral("la_EMail"));
    la_EMail->setText(QString::fromStdString(ContactEMail()));
    SetHintOf(la_EMail, QStringLiteral("Mit Doppelclick eMail versenden"));
    la_EMail->OnDoubleClick = [] {
        // The address goes into a mailto URL, which QDesktopServices hands to the system's mail
        // handler.
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + QString::fromStdString(ContactEMail())));
    };
    contactLayout->addWidget(la_Homepage);
    contactLayout->addWidget(la_EMail);
    contact->setObjectName(QStringLiteral("gb_Kontakt"));
    // A label with empty text is hidden. The group hides as well when both labels are hidden, so
    // an empty section "Kontakt" shows nothing.
    la_Homepage->setHidden(la_Homepage->text().isEmpty());
    la_EMail->setHidden(la_EMail->text().isEmpty());
    contact->setHidden(la_Homepage->isHidden() && la_EMail->isHidden());

    auto* screen = new QGroupBox(QStringLiteral("Bildschirm"), content);
    auto* screenGrid = new QGridLayout(screen);
    ed_Breite = NewIntField(screen, "ed_Breite");
    ed_Hoehe = NewIntField(screen, "ed_Hoehe");
    ed_XOffset = NewIntField(screen, "ed_XOffset");
    ed_YOffset = NewIntField(screen, "ed_YOffset");
    ed_TagBreite = NewIntField(screen, "ed_TagBreite");
    ed_TagHoehe = NewIntField(screen, "ed_TagHoehe");
    ed_TagRand = NewIntField(screen, "ed_TagRand");
    // Every label on the screen group is created as a child of that group.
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
    screenGrid->setColumnStretch(5, 1);
    screenGrid->setVerticalSpacing(2);

    auto* files =
        new QGroupBox(QStringLiteral("Die Daten werden in der folgenden Datei gespeichert"), content);
    auto* filesLayout = new QVBoxLayout(files);
    la_Ini = new QLabel(files);
    la_Ini->setObjectName(QStringLiteral("la_Ini"));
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
    // The autostart check box is built by editor/autostart.h and placed under the file paths.
    cx_Autostart = NewAutostartBox(files);
    filesLayout->addWidget(cx_Autostart);

    // Three columns above the data file group: colours; display choices and contact; state
    // and screen.
    for (TzimRadioGroup* group : {rg_Anzeige, rg_TermineAusrichtung, rg_AusgabeAls}) {
        // These groups get tight spacing so the three stacked groups fit in the middle column.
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
    // The file group spans all three columns beneath them.
    grid->addWidget(files, 1, 0, 1, 3);
    // Only the right-hand column takes the extra width.
    grid->setColumnStretch(2, 1);
    optionsContent_ = content;
    return Scrolling(content, pc_);
}

QWidget* OptionsPages::createPictureTab() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* group = new QGroupBox(QStringLiteral("Hintergrundbild"), content);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("entweder ein einzelnes Hintergrundbild wählen"), group), 0, 0,
                    1, 2);
    ed_GrafikD = new QLineEdit(group);
    ed_GrafikD->setObjectName(QStringLiteral("ed_GrafikD"));
    RefuseLineBreaks(ed_GrafikD);
    // The prompt stays in the field unless Load finds a stored file that exists (see PictureFile).
    // The folder field below works the same way.
    ed_GrafikD->setText(QString::fromUtf8(kPromptGrafikD.data(), static_cast<int>(kPromptGrafikD.size())));
    grid->addWidget(ed_GrafikD, 1, 0);
    grid->addWidget(FlatButton(group, ax_Grafik_, QStyle::SP_DialogOpenButton), 1, 1);
    grid->addWidget(
        new QLabel(QStringLiteral("oder ein Verzeichnis wählen, das mehrere Hintergrundbilder enthält"),
                   group),
        2, 0, 1, 2);
    ed_GrafikV = new TzimFolderEdit(group);
    ed_GrafikV->setObjectName(QStringLiteral("ed_GrafikV"));
    ed_GrafikV->SetText(QString::fromUtf8(kPromptGrafikV.data(), static_cast<int>(kPromptGrafikV.size())));
    grid->addWidget(ed_GrafikV, 3, 0, 1, 2);
    // This button carries ax_DesignV_, whose enabled state connectChanges ties to whether the
    // folder field names an existing directory.
    grid->addWidget(FlatButton(group, ax_DesignV_, QStyle::SP_DesktopIcon), 4, 0, 1, 2, Qt::AlignLeft);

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
    row->addWidget(FlatButton(position, ax_GrafikUR_, QStyle::SP_ArrowDown));
    row->addStretch(1);
    grid->addWidget(position, 5, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    layout->addWidget(group);
    layout->addStretch(1);
    return Scrolling(content, pc_);
}

void OptionsPages::fillFederalStates() {
    const QString none = QString::fromUtf8(kBundeslandNone.data(), static_cast<int>(kBundeslandNone.size()));
    // The first item has an empty key, so a missing or empty stored state code selects the "none"
    // entry. After it comes one item per record of FederalStates, keyed by its code.
    cb_Bundesland->SetErsterEintrag(none);
    cb_Bundesland->AddKey(QString(), none);
    for (const TBundesland_Record& s : FederalStates) {
        cb_Bundesland->AddKey(QString::fromUtf8(s.Code.data(), static_cast<int>(s.Code.size())),
                              QString::fromUtf8(s.Name.data(), static_cast<int>(s.Name.size())));
    }
}

void OptionsPages::connectChanges() {
    // Each of these colour buttons only signals a change. bb_FarbeNormal and bb_FontColor are
    // handled separately below because they also update the font panel.
    for (TzimColorButton* b : {bb_FarbeSA, bb_FarbeSO, bb_FarbeFT, bb_FarbeHG, bb_FarbeHeute, bb_FarbeGitter,
                               bb_FarbeSchrift, bb_FarbeTransparent, bb_NotizHG}) {
        connect(b, &TzimColorButton::OnColorChanged, this, &OptionsPages::Changed);
    }
    // The countdown is drawn on the day's background, so the font panel's preview takes the normal
    // day colour as its background.
    connect(bb_FarbeNormal, &TzimColorButton::OnColorChanged, this, [this] {
        bb_CountdownFont->SetBackColor(bb_FarbeNormal->Color());
        emit Changed();
    });
    connect(bb_FontColor, &TzimColorButton::OnColorChanged, this, [this] {
        // The colour button edits only the colour of the panel's font spec and keeps its face and
        // size.
        TFontSpec spec = bb_CountdownFont->FontSpec();
        spec.color = bb_FontColor->Color();
        bb_CountdownFont->SetFontSpec(spec);
        emit Changed();
    });
    // Every integer field and both path fields report each text change. ed_bmp is reached through
    // its inner line edit.
    for (QLineEdit* field :
         {ed_Breite, ed_Hoehe, ed_XOffset, ed_YOffset, ed_GrafikX, ed_GrafikY, ed_TagBreite, ed_TagHoehe,
          ed_TagRand, ed_NotizX, ed_NotizY, ed_GrafikD, ed_bmp->LineEdit()}) {
        connect(field, &QLineEdit::textChanged, this, &OptionsPages::Changed);
    }
    connect(ed_GrafikV->LineEdit(), &QLineEdit::textChanged, this, [this] {
        // This is checked again on every text change, including text set by Load, so the action
        // follows whether the folder currently exists.
        ax_DesignV_->setEnabled(QFileInfo(ed_GrafikV->Text()).isDir());
        emit Changed();
    });
    connect(ed_Countdown, &QLineEdit::textChanged, this, &OptionsPages::Changed);
    for (TzimRadioGroup* g : {rg_Anzeige, rg_TermineAusrichtung, rg_AusgabeAls, rg_atmCountdown})
        connect(g, &TzimRadioGroup::OnClick, this, &OptionsPages::Changed);
    connect(cb_Bundesland, &TzimKeyComboBox::OnChange, this, &OptionsPages::Changed);
    connect(meNotiz, &QPlainTextEdit::textChanged, this, &OptionsPages::Changed);
}

// ---------------------------------------------------------------------------------------------
// Settings

namespace {

using Binding = OptionsPages::Binding;
// Every binding reads and writes section "Standard".
const std::string_view S = kSectionStandard;

int ReadInt(const IniFile& ini, std::string_view key, const TDesignEnv& env) {
    // The default depends on the key and on the environment (screen size, documents folder), so a
    // missing key gives a value fitted to this machine.
    return ini.readInteger(S, key, EditorDefaultInt(key, env));
}

// The kinds of control on the pages and how each stores its value.

Binding Choice(TzimRadioGroup* group, std::string_view key) {
    // The stored index is applied as read, without the range check that CountdownMode makes.
    return {key, group,
            [group, key](const IniFile& ini, const TDesignEnv& env) {
                group->SetItemIndex(ReadInt(ini, key, env));
            },
            [group, key](IniFile& ini) { ini.writeInteger(S, key, group->ItemIndex()); }};
}

Binding Color(TzimColorButton* button, std::string_view key) {
    return {key, button,
            [button, key](const IniFile& ini, const TDesignEnv&) {
                button->SetColor(ReadColor(ini, S, key, EditorDefaultColor(key)));
            },
            [button, key](IniFile& ini) { WriteColor(ini, S, key, button->Color()); }};
}

// The value makes a round trip through text. An emptied field saves as 0, because IntFieldValue
// reads empty text as 0.
Binding Integer(QLineEdit* field, std::string_view key) {
    return {key, field,
            [field, key](const IniFile& ini, const TDesignEnv& env) {
                field->setText(IntFieldText(ReadInt(ini, key, env)));
            },
            [field, key](IniFile& ini) { ini.writeInteger(S, key, IntFieldValue(field)); }};
}

Binding Font(TzimFontPanel* panel, std::string_view key) {
    return {key, panel,
            [panel, key](const IniFile& ini, const TDesignEnv&) {
                TFontSpec font;
                try {
                    TextToFont(ini.readString(S, key, *EditorDefaultText(key, {})), font);
                } catch (const ConvertError&) {
                    // A hand-edited font text that cannot be read keeps the default font.
                }
                // The panel gets the font spec whether or not the conversion above succeeded.
                panel->SetFontSpec(font);
            },
            [panel, key](IniFile& ini) { ini.writeString(S, key, FontToText(panel->FontSpec())); }};
}

Binding Date(TzimDateEdit* edit, std::string_view key) {
    return {key, edit,
            [edit, key](const IniFile& ini, const TDesignEnv&) {
                edit->SetDate(DateFieldValue(ini.readString(S, key, "")));
            },
            [edit, key](IniFile& ini) { ini.writeString(S, key, DateToText(edit->Date())); }};
}

// A stored choice out of range keeps the group's initial choice.
Binding CountdownMode(TzimRadioGroup* group, std::string_view key) {
    return {key, group,
            [group, key](const IniFile& ini, const TDesignEnv&) {
                // A missing key reads as 0. An out-of-range value leaves the current choice in
                // place: 2 on the first load, or whatever choice was shown before on a later load.
                const int atm = ini.readInteger(S, key, 0);
                if (atm >= 0 && atm < group->Count())
                    group->SetItemIndex(atm);
            },
            [group, key](IniFile& ini) { ini.writeInteger(S, key, group->ItemIndex()); }};
}

// The picture fields show a stored path only while it exists; otherwise they keep their prompt.
Binding PictureFile(QLineEdit* field, std::string_view key) {
    return {key, field,
            [field, key](const IniFile& ini, const TDesignEnv&) {
                // Quotes around the stored path are removed before it is checked. A path that is
                // empty or no longer a file leaves the field's current text as it is.
                const QString grafikD = StripQuotes(QString::fromStdString(ini.readString(S, key, "")));
                if (!grafikD.isEmpty() && QFileInfo(grafikD).isFile())
                    field->setText(grafikD);
            },
            [field, key](IniFile& ini) { ini.writeString(S, key, field->text().toStdString()); }};
}

Binding PictureFolder(TzimFolderEdit* edit, std::string_view key) {
    return {key, edit,
            [edit, key](const IniFile& ini, const TDesignEnv&) {
                const QString grafikV = StripQuotes(QString::fromStdString(ini.readString(S, key, "")));
                if (!grafikV.isEmpty() && QFileInfo(grafikV).isDir())
                    edit->SetText(grafikV);
            },
            [edit, key](IniFile& ini) { ini.writeString(S, key, edit->Text().toStdString()); }};
}

Binding StateCode(TzimKeyComboBox* combo, std::string_view key) {
    return {key, combo,
            [combo, key](const IniFile& ini, const TDesignEnv&) {
                // An empty or missing code selects the first entry, the one added with an empty
                // key in fillFederalStates.
                combo->SetKey(QString::fromStdString(ini.readString(S, key, "")));
            },
            [combo, key](IniFile& ini) { ini.writeString(S, key, combo->Key().toStdString()); }};
}

Binding OutputFolder(TzimFolderEdit* edit, std::string_view key) {
    return {key, edit,
            [edit, key](const IniFile& ini, const TDesignEnv&) {
                // Without a stored value the field shows the default output folder under the
                // user's documents folder.
                edit->SetText(
                    QString::fromStdString(ini.readString(S, key, DefaultOutputFolder(DocumentsFolder()))));
            },
            [edit, key](IniFile& ini) { ini.writeString(S, key, edit->Text().toStdString()); }};
}

TDesignEnv DesignEnv() {
    // This is computed once per Load, so every integer default in one load sees the same screen
    // size and folder.
    const QSize screen = ScreenSize();
    return TDesignEnv{screen.width(), screen.height(), DocumentsFolder()};
}

}  // namespace

void OptionsPages::bindSettings() {
    // In the order of the options page.
    bindings_ = {
        Choice(rg_Anzeige, k::Modus),
        Color(bb_FarbeSA, k::FarbeSA),
        Color(bb_FarbeSO, k::FarbeSO),
        Color(bb_FarbeFT, k::FarbeFT),
        Color(bb_FarbeNormal, k::FarbeNormal),
        Color(bb_FarbeHG, k::FarbeHG),
        Color(bb_FarbeHeute, k::FarbeHeute),
        Color(bb_FarbeGitter, k::FarbeGitter),
        Color(bb_FarbeSchrift, k::FarbeSchrift),
        Color(bb_FarbeTransparent, k::FarbeTransparent),
        Integer(ed_Breite, k::Breite),
        Integer(ed_Hoehe, k::Hoehe),
        Integer(ed_XOffset, k::XOffset),
        Integer(ed_YOffset, k::YOffset),
        Font(bb_CountdownFont, k::CountdownFont),
        Date(ed_Countdown, k::CountdownDatum),
        CountdownMode(rg_atmCountdown, k::CountdownATM),
        Integer(ed_GrafikX, k::GrafikX),
        Integer(ed_GrafikY, k::GrafikY),
        PictureFile(ed_GrafikD, k::GrafikD),
        PictureFolder(ed_GrafikV, k::GrafikV),
        StateCode(cb_Bundesland, k::Bundesland),
        Choice(rg_AusgabeAls, k::AusgabeAls),
        Integer(ed_NotizX, k::NotizX),
        Integer(ed_NotizY, k::NotizY),
        Color(bb_NotizHG, k::NotizHG),
        Integer(ed_TagBreite, k::TagBreite),
        Integer(ed_TagHoehe, k::TagHoehe),
        Integer(ed_TagRand, k::TagRand),
        Choice(rg_TermineAusrichtung, k::TerminAusrichtung),
        OutputFolder(ed_bmp, k::Ausgabeverzeichnis),
    };
}

void OptionsPages::Load(const IniFile& ini) {
    const TDesignEnv env = DesignEnv();
    for (const Binding& b : bindings_)
        b.load(ini, env);
    // These two values come from bindings already loaded (the normal colour and the countdown
    // font), so they are set after the loop rather than through the table.
    bb_CountdownFont->SetBackColor(bb_FarbeNormal->Color());
    bb_FontColor->SetColor(bb_CountdownFont->FontSpec().color);
}

void OptionsPages::Save(IniFile& ini) const {
    // Only the table's keys are written. Other keys in the section keep their values.
    for (const Binding& b : bindings_)
        b.save(ini);
}

}  // namespace zim
