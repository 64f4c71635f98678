#pragma once
// The navigator window: a small always-on-top window that moves the calendar on the desktop
// by weeks, months or years, to today or to a typed date, and on to the next background
// picture. Every move renders and installs the wallpaper at once through one producer that
// lives as long as the window. Shown by the navigator program and by the editor.

#include <QToolButton>

#include <memory>

#include "controls/date_edit.h"
#include "controls/form.h"
#include "core/date_time.h"
#include "core/day_record.h"

namespace zim {

class IniFile;
class TzimWandblattIni;

class Tam_Navigator : public Tak_Form {
    Q_OBJECT
public:
    // Creates the window (FormCreate): opens the data file, loads the entry key lists and
    // creates the producer. Nothing is rendered before the first activation.
    explicit Tam_Navigator(QWidget* parent = nullptr);
    ~Tam_Navigator() override;

    void FormCreate() override;

    // The show step: renders the calendar starting from `value` unless that value is the
    // shown date or the window is still being created. The comparison uses `value` as given,
    // so a value with a time of day always renders; the shown date keeps only the day.
    void ShowDate(TDateTime value);
    // Shows the shown date moved by whole months (the day clamped to the target month's
    // length). A result outside the years 1 to 9999 is ignored.
    void StepMonths(int months);
    void StepDays(int days);
    // "Go" and Enter in the date field: shows the date typed there. A field without a
    // readable date shows nothing.
    void ShowTypedDate();
    // Renders the shown date with the producer's next background picture.
    void NextWallpaper();
    // Puts the days from the date field's date to today into the caption.
    void ShowDayCount();
    // The activation rule: clears the creating flag, renders now if nothing was shown yet.
    void FormActivate();

    // The start date last rendered; 0 before the first rendering.
    TDateTime ShownDate() const { return shownDate_; }
    TzimWandblattIni& Producer() const { return *producer_; }
    const IniFile& EntriesFile() const { return *entries_; }

    // Today (/Systemdatum= or the computer's date) with the current time of day, never a
    // whole day, so that showing it always renders.
    static TDateTime CurrentMoment();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Gives every control the width it needs with the current font; returns the total.
    int applyControlWidths();
    // The window is 358 x 55 as long as the controls fit with at least a small font.
    void FitToWidth();
    QToolButton* addButton(const char* name, const char* caption, const char* hint);
    void showDayCountFor(const QDate& date);
    void fillDay(TKalenderTagRecord& day);

    TDateTime shownDate_ = 0;
    std::unique_ptr<IniFile> entries_;
    std::unique_ptr<TzimWandblattIni> producer_;

    QToolButton* bb_jz = nullptr;
    QToolButton* bb_mz = nullptr;
    QToolButton* bb_wz = nullptr;
    QToolButton* bb_Heute = nullptr;
    TzimDateEdit* ed_Datum = nullptr;
    QToolButton* bb_Go = nullptr;
    QToolButton* bb_wv = nullptr;
    QToolButton* bb_mv = nullptr;
    QToolButton* bb_jv = nullptr;
    QToolButton* bb_NextWallpaper = nullptr;
};

// The one navigator window of the program, created on the first call. It belongs to the
// application and is destroyed with it at the latest.
Tam_Navigator* NavigatorWindow();
// Destroys the window now if there is one; the next NavigatorWindow() creates a new one.
void FreeNavigatorWindow();

}  // namespace zim
