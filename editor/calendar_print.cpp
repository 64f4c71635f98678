/*
 * Builds the four-week calendar print dialog on the print dialog base: one page with a start-date
 * field and a colour checkbox, both tagged with kRememberedTag. A print runs in a fixed order.
 * BeforePrint switches to landscape, opens the data file and reads the calendar design into
 * design_. PrintPage then hands the date, design, colour choice, data file and logo to
 * PrintCalendarPage together with sl_Termine. AfterPrint drops the data file, and the destructor
 * frees sl_Termine. Execute sets EntryKeysStale and registers the handler again before running the
 * dialog modally.
 */
#include "editor/calendar_print.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/command_line.h"
#include "core/data_folder.h"
#include "core/dates.h"
#include "platform/ini_file.h"

namespace zim {

Tam_DruckKalender::Tam_DruckKalender(QWidget* parent) : Tak_DruckTXT(parent) {
    setObjectName(QStringLiteral("am_DruckKalender"));

    ts_Kalender = AddPage(QStringLiteral("Kalender"));
    ts_Kalender->setObjectName(QStringLiteral("ts_Kalender"));
    auto* page = new QVBoxLayout(ts_Kalender);
    gb_Kalender = new QGroupBox(QStringLiteral("4-Wochen-Kalender"), ts_Kalender);
    gb_Kalender->setObjectName(QStringLiteral("gb_Kalender"));
    auto* grid = new QGridLayout(gb_Kalender);
    ed_Wochen = new TzimDateEdit(gb_Kalender);
    ed_Wochen->setObjectName(QStringLiteral("ed_Wochen"));
    SetTag(ed_Wochen, kRememberedTag);
    auto* label = new QLabel(QStringLiteral("4 Wochen ab"), gb_Kalender);
    label->setBuddy(ed_Wochen);
    cx_hgColor = new QCheckBox(QStringLiteral("mit Hintergrundfarbe drucken"), gb_Kalender);
    cx_hgColor->setObjectName(QStringLiteral("cx_hgColor"));
    cx_hgColor->setChecked(true);
    SetTag(cx_hgColor, kRememberedTag);
    grid->addWidget(label, 0, 0);
    grid->addWidget(ed_Wochen, 0, 1, Qt::AlignLeft);
    grid->addWidget(cx_hgColor, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    page->addWidget(gb_Kalender);
    page->addStretch();

    // The same handler is registered again in Execute, so each run of the dialog prints through
    // PrintPage.
    SetPrintHandler([this](TPageRenderer& renderer) { PrintPage(renderer); });
    // The start date is preset to the current date at each construction; it is not taken from a
    // saved setting.
    ed_Wochen->SetDate(CurrentDate());
    FinishCreate();
}

Tam_DruckKalender::~Tam_DruckKalender() {
    // Here, while the object is still a Tam_DruckKalender: the section is named after it.
    SaveSettings();
    FreeDays(sl_Termine);
}

int Tam_DruckKalender::Execute() {
    // Entries saved since the key lists were loaded are printed too.
    EntryKeysStale = true;
    SetPrintHandler([this](TPageRenderer& renderer) { PrintPage(renderer); });
    return exec();
}

void Tam_DruckKalender::BeforePrint(TPageRenderer& renderer) {
    renderer.SetLandscape(true);
    // The data file lives only between BeforePrint and AfterPrint, and PrintPage passes its raw
    // pointer along. Outside that window dataFile_.get() yields null.
    dataFile_ = std::make_unique<IniFile>(DataFilePath());
    ReadKalenderSettings(*dataFile_, design_);
}

void Tam_DruckKalender::AfterPrint() {
    dataFile_.reset();
}

void Tam_DruckKalender::PrintPage(TPageRenderer& renderer) {
    TCalendarPageInput input;
    input.weeksFrom = ed_Wochen->Date();
    input.design = &design_;
    input.withColors = cx_hgColor->isChecked();
    input.dataFile = dataFile_.get();
    input.logo = CalendarLogo();
    PrintCalendarPage(renderer, input, sl_Termine);
}

QString Tam_DruckKalender::PdfFileName() const {
    // The file name uses MondayOfWeek of the chosen date rather than the date itself, so any date
    // of the same week gives the same name.
    return QStringLiteral("Kalender-") + QString::fromStdString(DateToText(MondayOfWeek(ed_Wochen->Date()))) +
           QStringLiteral(".pdf");
}

}  // namespace zim
