/*
 * Builds the modal dialogs for appointments, periods and cyclic appointments on a common base that
 * adds a save/cancel button panel, F2 and Esc shortcuts, and Enter-to-save. Each dialog's
 * EditEntry copies a record into its controls and runs the dialog modally. Only when the user
 * saves does it read the controls back into the record; NewEntry initialises the record first.
 * Each dialog exists once, created on first use and deleted when the application is about to quit.
 * Its controls therefore keep their state between calls, such as the day filter when a new record
 * leaves its mode unset.
 */
#include "editor/entry_dialogs.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace zim {

namespace {

QLabel* NewLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

TzimColorButton* NewColorButton(QWidget* parent) {
    auto* button = new TzimColorButton(QStringLiteral("&Farbe festlegen"), parent);
    button->setObjectName(QStringLiteral("bb_Color"));
    // Enter on a focused button presses it through the form; the dialog has no default button.
    button->setAutoDefault(false);
    return button;
}

TzimDateEdit* NewDateField(const QString& name, QWidget* parent) {
    auto* field = new TzimDateEdit(parent);
    field->setObjectName(name);
    return field;
}

QGridLayout* NewClientLayout(QWidget* client) {
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    return grid;
}

// The interval field's value: 0 for an empty field or a lone sign; beyond the range of
// whole numbers the nearest one.
int IntervalValue(const QString& text) {
    bool ok = false;
    // Examples: an empty text or a lone "-" fails to convert and gives 0; "-5" gives -5;
    // "9999999999" exceeds INT_MAX and gives 2147483647.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        return 0;
    }
    return static_cast<int>(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

template <class Dialog>
Dialog* Instance(QPointer<Dialog>& instance, const char* name) {
    // QPointer turns null when the dialog is deleted, so a dialog destroyed at quit is rebuilt if
    // asked for again instead of being used dangling.
    if (!instance) {
        instance = new Dialog();
        instance->setObjectName(QString::fromLatin1(name));
        // The dialog has no parent, so the aboutToQuit connection is what deletes it.
        OwnByApplication(instance);
    }
    return instance;
}

}  // namespace

// The position of each text is the mode stored in a record, 0 to 3, the only values SelectMode
// applies.
QStringList ZeitraumGiltItems() {
    return {QStringLiteral("ohne Feiertage"), QStringLiteral("ohne Feiertage und Sonntage"),
            QStringLiteral("ohne Feiertage und Samstage und Sonntage"), QStringLiteral("alle Tage")};
}

QLineEdit* NewTextField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("ed_Bez"));
    return field;
}

namespace {

TzimRadioGroup* NewDayFilterGroup(const QString& caption, QWidget* parent) {
    auto* group = new TzimRadioGroup(caption, ZeitraumGiltItems(), parent);
    group->setObjectName(QStringLiteral("rg_Ausser"));
    // Each dialog is created once, so this start value holds only until the user's first choice,
    // which the group then keeps.
    group->SetItemIndex(kZeitraumGiltInitial);
    return group;
}

}  // namespace

TzimRadioGroup* NewZeitraumGiltGroup(QWidget* parent) {
    return NewDayFilterGroup(QStringLiteral("Zeitraum gilt  "), parent);
}

TzimRadioGroup* NewTerminGiltGroup(QWidget* parent) {
    return NewDayFilterGroup(QString::fromUtf8(kTerminGilt), parent);
}

void SelectMode(TzimRadioGroup* group, int mode) {
    // A mode of -1, as set by NewEntry, or any other value outside 0 to 3, leaves the choice of
    // the previous call in place.
    if (mode >= 0 && mode <= 3) {
        group->SetItemIndex(mode);
    }
}

std::string EntryText(const QLineEdit* field) {
    return MakeTextSafe(field->text().toStdString());
}

void OwnByApplication(QWidget* dialog) {
    // Without an application object nothing is connected, and this call arranges no deletion.
    if (auto* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    }
}

// ---- Tak_FormF2 ---------------------------------------------------------------------------

Tak_FormF2::Tak_FormF2(QWidget* parent) : Tak_Form(parent) {
    FormCreate();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    // Stretch 1 gives the client area all spare height, keeping the button panel at its natural
    // height at the bottom.
    layout->addWidget(client_, 1);

    bp = new TzimSpeicherButtonPanel(this);
    bp->setObjectName(QStringLiteral("bp"));
    bp->SetFlat(false);
    bp->SetButtonAlignment(TzimMultiButtonPanel::Alignment::Right);
    bp->SetbbSpeichernCaption(QStringLiteral("&Speichern"));
    bp->SetbbSpeichernEnabled(true);
    bp->SetbbAbbruchEnabled(true);
    layout->addWidget(bp);

    ax_Speichern = new QAction(QStringLiteral("Speichern"), this);
    ax_Speichern->setObjectName(QStringLiteral("ax_Speichern"));
    ax_Speichern->setShortcut(QKeySequence(Qt::Key_F2));
    // WindowShortcut makes F2 and Esc work from any control of this dialog.
    ax_Speichern->setShortcutContext(Qt::WindowShortcut);
    addAction(ax_Speichern);
    // F2, Enter, and the Speichern button all end in this action, so saving has one path.
    connect(ax_Speichern, &QAction::triggered, this, [this] { done(QDialog::Accepted); });

    ax_Abbruch = new QAction(QStringLiteral("Abbruch"), this);
    ax_Abbruch->setObjectName(QStringLiteral("ax_Abbruch"));
    ax_Abbruch->setShortcut(QKeySequence(Qt::Key_Escape));
    ax_Abbruch->setShortcutContext(Qt::WindowShortcut);
    addAction(ax_Abbruch);
    connect(ax_Abbruch, &QAction::triggered, this, [this] { done(QDialog::Rejected); });

    // The buttons trigger the actions instead of calling done, so disabling an action also stops
    // its button, since QAction::trigger does nothing on a disabled action.
    connect(bp, &TzimSpeicherButtonPanel::OnSpeichernClick, ax_Speichern, &QAction::trigger);
    connect(bp, &TzimSpeicherButtonPanel::OnAbbruchClick, ax_Abbruch, &QAction::trigger);
}

bool Tak_FormF2::ShowModal() {
    // Centres the dialog on the window active at the call, after adjustSize so the frame used has
    // the final size. With no active window, or with this dialog active, the window system places
    // it.
    QWidget* owner = QApplication::activeWindow();
    if (owner && owner != this) {
        adjustSize();
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    // Only the save action's Accepted gives true; Esc, the Abbruch button and the close box give
    // false.
    return exec() == QDialog::Accepted;
}

void Tak_FormF2::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter with no modifier other than the keypad one saves; Shift+Enter or Ctrl+Enter go to the
    // base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QWidget* focused = focusWidget();
        const auto* button = qobject_cast<QAbstractButton*>(focused);
        // A focused push button keeps Enter for itself; a checkable one, such as a radio button of
        // the day filter, does not, so Enter there saves.
        const bool pressesButton = button && button->isEnabled() && !button->isCheckable();
        // Multi-line editors need Enter for new lines.
        const bool multiLine = qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused);
        // With the save action disabled, Enter reaches the base class as usual.
        if (!pressesButton && !multiLine && ax_Speichern->isEnabled()) {
            ax_Speichern->trigger();
            event->accept();
            return;
        }
    }
    Tak_Form::keyPressEvent(event);
}

void Tak_FormF2::showEvent(QShowEvent* event) {
    Tak_Form::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window returns;
    // only the dialog's own show moves the focus to the first field.
    if (firstFocus_ && !event->spontaneous()) {
        firstFocus_->setFocus(Qt::TabFocusReason);
        // Also when it kept the focus from the previous call: what is typed first replaces
        // the whole text, as in a dialog that has just opened. Queued, because the line edit
        // still has a change of its own from the previous call to finish.
        if (auto* edit = qobject_cast<QLineEdit*>(firstFocus_)) {
            QMetaObject::invokeMethod(
                edit,
                [edit] {
                    // Skipped when the focus has moved on before the queued call runs.
                    if (edit->window()->focusWidget() == edit)
                        edit->selectAll();
                },
                Qt::QueuedConnection);
        }
    }
}

// ---- Tam_Termin ---------------------------------------------------------------------------

Tam_Termin::Tam_Termin(QWidget* parent) : Tak_FormF2(parent) {
    setWindowTitle(QStringLiteral("Termin"));
    QWidget* client = ClientArea();
    ed_Datum = NewDateField(QStringLiteral("ed_Datum"), client);
    ed_Bez = NewTextField(client);
    bb_Color = NewColorButton(client);

    QGridLayout* grid = NewClientLayout(client);
    grid->addWidget(NewLabel(QStringLiteral("Termin"), ed_Datum, client), 0, 0);
    grid->addWidget(ed_Datum, 0, 1);
    // The empty column 2 takes the spare width, so the date field keeps its natural width while
    // the text below spans all three columns.
    grid->setColumnStretch(2, 1);
    grid->addWidget(ed_Bez, 1, 0, 1, 3);
    grid->addWidget(bb_Color, 2, 0, 1, 2, Qt::AlignLeft);
    ed_Bez->setMinimumWidth(320);
    // SetFixedSize makes the dialog exactly its layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(ed_Datum, ed_Bez);
    setTabOrder(ed_Bez, bb_Color);
    SetFirstFocus(ed_Datum);
}

bool Tam_Termin::EditEntry(TTerminRecord& record) {
    // The record changes only on save; a cancel leaves it as it came in, although the controls
    // were filled from it.
    LoadRecord(record);
    if (!ShowModal()) {
        return false;
    }
    ReadRecord(record);
    return true;
}

bool Tam_Termin::NewEntry(TTerminRecord& record) {
    // A cancel returns false but leaves the record initialised.
    InitTerminRecord(record);
    return EditEntry(record);
}

void Tam_Termin::SetBirthday(bool birthday) {
    setWindowTitle(birthday ? QStringLiteral("Geburtstag / Jahrestag") : QStringLiteral("Termin"));
}

void Tam_Termin::LoadRecord(const TTerminRecord& record) {
    ed_Datum->SetDate(record.date);
    ed_Bez->setText(QString::fromStdString(record.text));
    bb_Color->SetColor(record.color);
}

void Tam_Termin::ReadRecord(TTerminRecord& record) const {
    record.date = ed_Datum->Date();
    record.text = EntryText(ed_Bez);
    record.color = bb_Color->Color();
}

// ---- Tam_VonBis ---------------------------------------------------------------------------

Tam_VonBis::Tam_VonBis(QWidget* parent) : Tak_FormF2(parent) {
    setWindowTitle(QStringLiteral("Zeitraum"));
    QWidget* client = ClientArea();
    ed_Von = NewDateField(QStringLiteral("ed_Von"), client);
    ed_Bis = NewDateField(QStringLiteral("ed_Bis"), client);
    ed_Bez = NewTextField(client);
    bb_Color = NewColorButton(client);
    rg_Ausser = NewZeitraumGiltGroup(client);

    QGridLayout* grid = NewClientLayout(client);
    grid->addWidget(NewLabel(QStringLiteral("von"), ed_Von, client), 0, 0);
    grid->addWidget(ed_Von, 0, 1);
    grid->addWidget(NewLabel(QStringLiteral("bis"), ed_Bis, client), 0, 2, Qt::AlignRight);
    grid->addWidget(ed_Bis, 0, 3);
    grid->setColumnStretch(4, 1);
    grid->addWidget(ed_Bez, 1, 0, 1, 5);
    grid->addWidget(bb_Color, 2, 0, 1, 4, Qt::AlignLeft);
    grid->addWidget(rg_Ausser, 3, 0, 1, 5);
    ed_Bez->setMinimumWidth(320);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(ed_Von, ed_Bis);
    setTabOrder(ed_Bis, ed_Bez);
    setTabOrder(ed_Bez, bb_Color);
    setTabOrder(bb_Color, rg_Ausser);
    SetFirstFocus(ed_Von);
}

bool Tam_VonBis::EditEntry(TVonBisRecord& record) {
    LoadRecord(record);
    if (!ShowModal()) {
        return false;
    }
    ReadRecord(record);
    return true;
}

bool Tam_VonBis::NewEntry(TVonBisRecord& record) {
    InitVonBisRecord(record);
    record.mode = -1;  // not set: the dialog keeps the choice of the previous call
    return EditEntry(record);
}

void Tam_VonBis::LoadRecord(const TVonBisRecord& record) {
    ed_Von->SetDate(record.first);
    ed_Bis->SetDate(record.last);
    ed_Bez->setText(QString::fromStdString(record.text));
    bb_Color->SetColor(record.color);
    SelectMode(rg_Ausser, record.mode);
}

void Tam_VonBis::ReadRecord(TVonBisRecord& record) const {
    record.first = ed_Von->Date();
    record.last = ed_Bis->Date();
    record.text = EntryText(ed_Bez);
    record.color = bb_Color->Color();
    // A record that came in with mode -1 leaves with the choice the group showed.
    record.mode = rg_Ausser->ItemIndex();
}

// ---- Tam_Zyklisch -------------------------------------------------------------------------

Tam_Zyklisch::Tam_Zyklisch(QWidget* parent) : Tak_FormF2(parent) {
    setWindowTitle(QStringLiteral("Zyklischer Termin"));
    QWidget* client = ClientArea();
    ed_Datum = NewDateField(QStringLiteral("ed_Datum"), client);
    ed_Wiederholung = new QLineEdit(client);
    ed_Wiederholung->setObjectName(QStringLiteral("ed_Wiederholung"));
    // Ten characters fit "-999999999" or "9999999999"; the second is beyond int and is clamped
    // when read.
    ed_Wiederholung->setMaxLength(10);
    ed_Wiederholung->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*")), ed_Wiederholung));
    // EditEntry always loads the record's interval first, so this text is replaced before the
    // dialog is shown that way.
    ed_Wiederholung->setText(QStringLiteral("14"));
    ed_Wiederholung->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ed_Wiederholung->setMaximumWidth(
        ed_Wiederholung->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000")) + 16);
    ed_Bez = NewTextField(client);
    bb_Color = NewColorButton(client);
    rg_Ausser = NewTerminGiltGroup(client);

    QGridLayout* grid = NewClientLayout(client);
    grid->addWidget(NewLabel(QStringLiteral("Erster Termin"), ed_Datum, client), 0, 0);
    grid->addWidget(ed_Datum, 0, 1);
    grid->addWidget(NewLabel(QStringLiteral("Wiederholung nach"), ed_Wiederholung, client), 1, 0);
    grid->addWidget(ed_Wiederholung, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tagen"), client), 1, 2);
    grid->setColumnStretch(3, 1);
    grid->addWidget(ed_Bez, 2, 0, 1, 4);
    grid->addWidget(bb_Color, 3, 0, 1, 3, Qt::AlignLeft);
    grid->addWidget(rg_Ausser, 4, 0, 1, 4);
    ed_Bez->setMinimumWidth(320);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(ed_Datum, ed_Wiederholung);
    setTabOrder(ed_Wiederholung, ed_Bez);
    setTabOrder(ed_Bez, bb_Color);
    setTabOrder(bb_Color, rg_Ausser);
    SetFirstFocus(ed_Datum);
}

bool Tam_Zyklisch::EditEntry(TZyklischRecord& record) {
    LoadRecord(record);
    if (!ShowModal()) {
        return false;
    }
    ReadRecord(record);
    return true;
}

bool Tam_Zyklisch::NewEntry(TZyklischRecord& record) {
    InitZyklischRecord(record);
    // "Wiederholung nach 0 Tagen" repeats nothing: a new entry starts with a useful interval.
    record.interval = kNewInterval;
    record.mode = -1;  // not set: the dialog keeps the choice of the previous call
    return EditEntry(record);
}

void Tam_Zyklisch::LoadRecord(const TZyklischRecord& record) {
    ed_Datum->SetDate(record.date);
    ed_Wiederholung->setText(QString::number(record.interval));
    ed_Bez->setText(QString::fromStdString(record.text));
    bb_Color->SetColor(record.color);
    SelectMode(rg_Ausser, record.mode);
}

void Tam_Zyklisch::ReadRecord(TZyklischRecord& record) const {
    record.date = ed_Datum->Date();
    // "+7" saves 7, and an emptied field saves 0, which repeats nothing.
    record.interval = IntervalValue(ed_Wiederholung->text());
    record.text = EntryText(ed_Bez);
    record.color = bb_Color->Color();
    record.mode = rg_Ausser->ItemIndex();
}

// ---- The instances ------------------------------------------------------------------------

Tam_Termin* am_Termin() {
    // A function-local static: the pointer lives for the whole program, while Instance creates the
    // dialog only on the first call.
    static QPointer<Tam_Termin> instance;
    return Instance(instance, "am_Termin");
}

Tam_VonBis* am_VonBis() {
    static QPointer<Tam_VonBis> instance;
    return Instance(instance, "am_VonBis");
}

Tam_Zyklisch* am_Zyklisch() {
    static QPointer<Tam_Zyklisch> instance;
    return Instance(instance, "am_Zyklisch");
}

}  // namespace zim
