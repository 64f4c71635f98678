/*
 * Builds the ICS import dialog once and reuses it for both imports. Each Dialog call shows or
 * hides the title and mode groups, lays the dialog out again, shows it modally centred on the
 * owner and, when accepted, copies the fields into the caller's defaults and file name. The five
 * input controls carry kRememberedTag; a TzimParameter loads them at construction and saves them
 * at destruction. am_Import_ICS keeps the single instance, and done keeps the dialog open while no
 * file is chosen.
 */
#include "editor/import_dialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace zim {

namespace {

// Wraps one control in a named group box with a horizontal layout.
QGroupBox* NewGroup(const char* name, const QString& caption, QWidget* content, QWidget* parent) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(group);
    layout->addWidget(content);
    content->setParent(group);
    return group;
}

}  // namespace

Tam_Import_ICS::Tam_Import_ICS(QWidget* parent) : Tak_FormF2(parent) {
    setObjectName(QStringLiteral("am_Import_ICS"));
    QWidget* client = ClientArea();

    ed_Importdatei = new TzimFileEdit(client);
    ed_Importdatei->setObjectName(QStringLiteral("ed_Importdatei"));
    ed_Importdatei->SetFilter(QStringLiteral("ICS-Dateien|*.ics"));
    gb_Importdatei = NewGroup("gb_Importdatei", QStringLiteral("Welche Datei soll importiert werden?"),
                              ed_Importdatei, client);

    ed_Bez = NewTextField(client);
    gb_Bez =
        NewGroup("gb_Bez", QStringLiteral("Standardbezeichnung für alle oder leer lassen"), ed_Bez, client);

    bb_Color = new TzimColorButton(QStringLiteral("Farbe festlegen"), client);
    bb_Color->setObjectName(QStringLiteral("bb_Color"));
    bb_Color->setAutoDefault(false);
    // A starting colour, replaced by the remembered one when PAR loads.
    bb_Color->SetColor(clBtnFace);
    GroupBox1 = new QGroupBox(QStringLiteral("Standardfarbe für alle"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* colorLayout = new QHBoxLayout(GroupBox1);
    bb_Color->setParent(GroupBox1);
    colorLayout->addWidget(bb_Color);
    colorLayout->addStretch(1);

    ed_WiederholungenBis = new TzimDateEdit(client);
    ed_WiederholungenBis->setObjectName(QStringLiteral("ed_WiederholungenBis"));
    // A starting date, also replaced by a remembered one: from 15.03.2025 it is 31.12.2026.
    ed_WiederholungenBis->SetDate(DefaultRecurrenceEnd(CurrentDate()));
    gb_Wiederholungen = new QGroupBox(QStringLiteral("Wiederholungen bis"), client);
    gb_Wiederholungen->setObjectName(QStringLiteral("gb_Wiederholungen"));
    auto* repeatLayout = new QHBoxLayout(gb_Wiederholungen);
    ed_WiederholungenBis->setParent(gb_Wiederholungen);
    repeatLayout->addWidget(ed_WiederholungenBis);
    repeatLayout->addStretch(1);

    rg_Ausser = NewZeitraumGiltGroup(client);

    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    for (QWidget* w : {static_cast<QWidget*>(gb_Importdatei), static_cast<QWidget*>(gb_Bez),
                       static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(gb_Wiederholungen),
                       static_cast<QWidget*>(rg_Ausser)}) {
        layout->addWidget(w);
    }
    // Hidden groups leave their room empty at the bottom rather than spreading the others.
    layout->addStretch(1);
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);

    // Tab order follows the groups from top to bottom.
    setTabOrder(ed_Importdatei, ed_Bez);
    setTabOrder(ed_Bez, bb_Color);
    setTabOrder(bb_Color, ed_WiederholungenBis);
    setTabOrder(ed_WiederholungenBis, rg_Ausser);
    SetFirstFocus(ed_Importdatei);

    for (QWidget* w : {static_cast<QWidget*>(ed_Importdatei), static_cast<QWidget*>(ed_Bez),
                       static_cast<QWidget*>(bb_Color), static_cast<QWidget*>(ed_WiederholungenBis),
                       static_cast<QWidget*>(rg_Ausser)}) {
        // Marks the controls whose values the parameter store, set below to this tag, remembers.
        SetTag(w, kRememberedTag);
    }
    PAR = new TzimParameter(this);
    PAR->setObjectName(QStringLiteral("PAR"));
    PAR->SetTagInclusive(kRememberedTag);
    PAR->SetTagExclusive(0);
    // Loading comes after the controls exist and have their starting values, so remembered values
    // override them.
    PAR->Laden();
}

Tam_Import_ICS::~Tam_Import_ICS() {
    // The editor is ending; a settings file that cannot be written costs only the remembered
    // fields, not worth a message on the way out.
    try {
        PAR->Speichern();
    } catch (...) {
    }
}

QString Tam_Import_ICS::FileName() const {
    return StripQuotes(ed_Importdatei->Text().trimmed());
}

TDateTime Tam_Import_ICS::DefaultRecurrenceEnd(TDateTime today) {
    int y, m, d;
    DecodeDate(today, y, m, d);
    // The year is capped at 9999: a day in 9999 gives 31.12.9999, not a year beyond.
    return EncodeDate(std::min(y + 1, 9999), 12, 31);
}

TICSWindow Tam_Import_ICS::RecurrenceWindow(TDateTime today) const {
    int y, m, d;
    DecodeDate(today, y, m, d);
    const TDateTime until = ed_WiederholungenBis->Date();
    // A field that holds no date reads 0 or less and falls back to the default end: from
    // 15.03.2025 the window is 01.01.2025 to 31.12.2026.
    return {EncodeDate(y, 1, 1), until > 0 ? until : DefaultRecurrenceEnd(today)};
}

void Tam_Import_ICS::done(int result) {
    // Only acceptance needs a file; a cancel always closes. An empty field opens the file browser
    // first, and when it stays empty the dialog stays open with focus on the field.
    if (result == QDialog::Accepted && FileName().isEmpty()) {
        ed_Importdatei->Browse();
        if (FileName().isEmpty()) {
            ed_Importdatei->LineEdit()->setFocus();
            return;
        }
    }
    Tak_FormF2::done(result);
}

bool Tam_Import_ICS::showCentred(QWidget* owner) {
    // The groups shown or hidden for this call change the room the dialog needs; its layouts
    // still hold the sizes of the previous call.
    ClientArea()->layout()->invalidate();
    ClientArea()->updateGeometry();
    layout()->activate();
    adjustSize();
    if (owner) {
        // The whole frame, border included, is centred on the owner's frame.
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    return ShowModal();
}

bool Tam_Import_ICS::DialogTermine(TTerminRecord& defaults, QString& fileName, QWidget* owner) {
    setWindowTitle(QStringLiteral("Termine importieren"));
    // Appointments take each event's own summary, so neither the common title nor the mode is
    // asked for.
    gb_Bez->hide();
    rg_Ausser->hide();
    if (!showCentred(owner))
        return false;
    // The text is cleared, whatever the hidden title field holds.
    defaults.text.clear();
    defaults.color = bb_Color->Color();
    fileName = FileName();
    return true;
}

bool Tam_Import_ICS::DialogZeitraum(TVonBisRecord& defaults, QString& fileName, QWidget* owner) {
    setWindowTitle(QStringLiteral("Zeiträume importieren"));
    gb_Bez->show();
    rg_Ausser->show();
    if (!showCentred(owner))
        return false;
    defaults.text = EntryText(ed_Bez);
    defaults.color = bb_Color->Color();
    // Without a chosen button the mode falls back to kZeitraumGiltInitial.
    defaults.mode = rg_Ausser->ItemIndex() >= 0 ? rg_Ausser->ItemIndex() : kZeitraumGiltInitial;
    fileName = FileName();
    return true;
}

Tam_Import_ICS* am_Import_ICS() {
    static QPointer<Tam_Import_ICS> instance;
    // The QPointer turns null when the dialog is deleted, so a new one is built and loads the
    // remembered fields again.
    if (!instance) {
        instance = new Tam_Import_ICS();
        OwnByApplication(instance);
    }
    return instance;
}

}  // namespace zim
