#pragma once
// The dialog that prints the four-week calendar: the print dialog base with the page
// "Kalender" (start date and whether the cells are filled with colours) and the calendar page
// as its print handler.

#include <QCheckBox>
#include <QGroupBox>

#include <memory>

#include "controls/date_edit.h"
#include "core/day_model.h"
#include "editor/calendar_page.h"
#include "editor/print_dialog.h"

namespace zim {

class IniFile;

class Tam_DruckKalender : public Tak_DruckTXT {
    Q_OBJECT
public:
    explicit Tam_DruckKalender(QWidget* parent = nullptr);
    ~Tam_DruckKalender() override;

    // Shows the dialog modally with the calendar page as its print handler.
    int Execute();
    // The print handler: the calendar page of the "4 Wochen ab" date.
    void PrintPage(TPageRenderer& renderer);

    // The design values of the last print.
    const TKalenderRecord& Design() const { return design_; }

    QWidget* ts_Kalender = nullptr;
    QGroupBox* gb_Kalender = nullptr;
    TzimDateEdit* ed_Wochen = nullptr;
    QCheckBox* cx_hgColor = nullptr;

protected:
    // Landscape, and the design values read afresh from the data file as saved.
    void BeforePrint(TPageRenderer& renderer) override;
    void AfterPrint() override;
    // "Kalender-" and the first printed day.
    QString PdfFileName() const override;

private:
    TKalenderRecord design_;
    std::unique_ptr<IniFile> dataFile_;
    TKalenderTagList sl_Termine;
};

}  // namespace zim
