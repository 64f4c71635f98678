#pragma once
// The colour buttons of a design that the options page of the main window and the design
// dialog both show, with the same object names, captions and hints. A form inherits them as
// a form inherits a generated Ui class: the buttons stay members of the form under their own
// names, and each form lays them out and binds them to its keys itself.

#include <QString>

#include <array>
#include <cstddef>

#include "controls/color_button.h"

namespace zim {

// The hint of a control, as tool tip and in the status bar.
void SetHintOf(QWidget* control, const QString& hint);
TzimColorButton* NewColorButton(QWidget* parent, const char* name, const QString& caption);

struct DesignColorButtons {
    TzimColorButton* bb_FarbeSA = nullptr;
    TzimColorButton* bb_FarbeSO = nullptr;
    TzimColorButton* bb_FarbeFT = nullptr;
    TzimColorButton* bb_FarbeNormal = nullptr;
    TzimColorButton* bb_FarbeHG = nullptr;
    TzimColorButton* bb_FarbeHeute = nullptr;
    TzimColorButton* bb_FarbeGitter = nullptr;
    TzimColorButton* bb_FarbeSchrift = nullptr;
    TzimColorButton* bb_FarbeTransparent = nullptr;
    TzimColorButton* bb_NotizHG = nullptr;

    static constexpr std::size_t kCalendarColorCount = 9;

protected:
    // The nine colours of the calendar, bb_FarbeSA to bb_FarbeTransparent, created in this
    // order (which is their tab order) as children of parent.
    void createCalendarColors(QWidget* parent);
    // bb_NotizHG, created as a child of parent.
    void createNoteColor(QWidget* parent);
    // The calendar colours in the order they were created.
    std::array<TzimColorButton*, kCalendarColorCount> calendarColors() const;
};

}  // namespace zim
