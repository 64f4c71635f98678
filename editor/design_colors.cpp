/*
 * Creates the colour buttons shared by the forms from one table of specs. Each spec names the
 * DesignColorButtons field to fill, the object name, the caption and an optional hint.
 * createCalendarColors walks the nine calendar specs in order, and createNoteColor uses the single
 * note spec. Both go through Create, which makes the button, sets its hint and stores it through
 * the member pointer. calendarColors reads the same fields back in table order.
 */
#include "editor/design_colors.h"

#include <iterator>

namespace zim {

namespace {

struct ColorButtonSpec {
    // A pointer to member, so one static table can fill the fields of whichever object is passed
    // to Create.
    TzimColorButton* DesignColorButtons::*button;
    const char* name;
    const char* caption;
    const char* hint;
};

const ColorButtonSpec kCalendarColors[] = {
    {&DesignColorButtons::bb_FarbeSA, "bb_FarbeSA", "Samstage", nullptr},
    {&DesignColorButtons::bb_FarbeSO, "bb_FarbeSO", "Sonntage", nullptr},
    {&DesignColorButtons::bb_FarbeFT, "bb_FarbeFT", "Feiertage", nullptr},
    {&DesignColorButtons::bb_FarbeNormal, "bb_FarbeNormal", "Normal", nullptr},
    {&DesignColorButtons::bb_FarbeHG, "bb_FarbeHG", "Hintergrund", nullptr},
    {&DesignColorButtons::bb_FarbeHeute, "bb_FarbeHeute", "Heute", nullptr},
    {&DesignColorButtons::bb_FarbeGitter, "bb_FarbeGitter", "Gitterlinien", nullptr},
    {&DesignColorButtons::bb_FarbeSchrift, "bb_FarbeSchrift", "Schrift", nullptr},
    {&DesignColorButtons::bb_FarbeTransparent, "bb_FarbeTransparent", "Transparent",
     "Diese Farbe wird transparent dargestellt"},
};
// Keeps the table and kCalendarColorCount equal, so the index loop in calendarColors cannot run
// past the table.
static_assert(std::size(kCalendarColors) == DesignColorButtons::kCalendarColorCount);

const ColorButtonSpec kNoteColor = {&DesignColorButtons::bb_NotizHG, "bb_NotizHG", "Notiz Hintergrund",
                                    nullptr};

void Create(DesignColorButtons& buttons, const ColorButtonSpec& spec, QWidget* parent) {
    TzimColorButton* button = NewColorButton(parent, spec.name, QString::fromUtf8(spec.caption));
    // Only the transparent colour has a hint; a null hint leaves tool tip and status tip unset.
    if (spec.hint)
        SetHintOf(button, QString::fromUtf8(spec.hint));
    // Writes the new button into the field the spec names on this particular object.
    buttons.*spec.button = button;
}

}  // namespace

void SetHintOf(QWidget* control, const QString& hint) {
    control->setToolTip(hint);
    control->setStatusTip(hint);
}

TzimColorButton* NewColorButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new TzimColorButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

void DesignColorButtons::createCalendarColors(QWidget* parent) {
    for (const ColorButtonSpec& spec : kCalendarColors)
        Create(*this, spec, parent);
}

void DesignColorButtons::createNoteColor(QWidget* parent) {
    Create(*this, kNoteColor, parent);
}

std::array<TzimColorButton*, DesignColorButtons::kCalendarColorCount> DesignColorButtons::calendarColors()
    const {
    // Value-initialised, so every slot is null until it is filled below.
    std::array<TzimColorButton*, kCalendarColorCount> buttons{};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i] = this->*kCalendarColors[i].button;
    return buttons;
}

}  // namespace zim
