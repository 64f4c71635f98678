/*
 * Converts between the program's font spec and a Qt font, and drives a push button that lets the
 * user pick a font through a replaceable dialog. PickFont takes the button's own facade first,
 * then the shared default set by SetDefaultDialogFacade, then the built-in one that opens
 * QFontDialog. PickFontKeepingFace opens that dialog on the family that is really drawn. A
 * confirmed choice goes through FontSpecOf into SetFontSpec, which also sets the button's own
 * font, and the colour is carried over unchanged because a QFont holds none.
 */
#include "controls/font_button.h"

#include <QFontDialog>
#include <QFontInfo>

#include <cmath>

namespace zim {

namespace {

// The fallback dialog, used when neither the button nor SetDefaultDialogFacade supplies one; as a
// namespace-scope object it lasts as long as the program.
FontDialogFacade gRealFontDialog;
// Shared by every button. Null means the real dialog; the pointer does not own the facade.
FontDialogFacade* gDefaultFontDialog = nullptr;

}  // namespace

QFont WidgetPointFont(const TFontSpec& spec) {
    QFont font(QString::fromStdString(spec.name));
    // A size of zero or less keeps the family's default point size.
    if (spec.size > 0) {
        font.setPointSize(spec.size);
    }
    // Each style flag is tested on its own, so any combination of the four bits maps onto the font
    // and other bits are ignored.
    font.setBold(spec.style & kFontBold);
    font.setItalic(spec.style & kFontItalic);
    font.setUnderline(spec.style & kFontUnderline);
    font.setStrikeOut(spec.style & kFontStrikeOut);
    return font;
}

TFontSpec FontSpecOf(const QFont& font, TColor color) {
    TFontSpec spec;
    spec.name = font.family().toStdString();
    // When pointSize() is not positive the fractional size is rounded instead, e.g. 10.5 gives 11.
    spec.size = font.pointSize() > 0 ? font.pointSize() : static_cast<int>(std::lround(font.pointSizeF()));
    spec.style = (font.bold() ? kFontBold : 0) | (font.italic() ? kFontItalic : 0) |
                 (font.underline() ? kFontUnderline : 0) | (font.strikeOut() ? kFontStrikeOut : 0);
    spec.color = color;
    return spec;
}

std::optional<QFont> FontDialogFacade::getFont(const QFont& initial, QWidget* parent) {
    bool ok = false;
    // ok stays false on cancel, and the font returned then is dropped.
    const QFont chosen = QFontDialog::getFont(&ok, initial, parent);
    if (!ok) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<QFont> ScriptedFontDialog::getFont(const QFont& initial, QWidget*) {
    // Counts the calls and keeps the font the dialog was opened with, so a test can check what was
    // shown.
    ++calls;
    lastInitial = initial;
    // exchange empties the queued answer, so each answer is used once and a later call without
    // setAnswer reports cancel.
    return std::exchange(answer_, std::nullopt);
}

TzimFontButton::TzimFontButton(QWidget* parent) : TzimFontButton(QString(), parent) {}

TzimFontButton::TzimFontButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Starts from the inherited widget font in black, so FontSpec is filled before any
    // SetFontSpec.
    spec_ = FontSpecOf(font(), clBlack);
    resize(80, 25);
    // Not a default button of its dialog: Enter elsewhere must not open the picker.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TzimFontButton::PickFont);
}

void TzimFontButton::SetDefaultDialogFacade(FontDialogFacade* facade) {
    gDefaultFontDialog = facade;
}

void TzimFontButton::SetFontSpec(const TFontSpec& spec) {
    spec_ = spec;
    setFont(WidgetPointFont(spec));
}

std::optional<QFont> PickFontKeepingFace(FontDialogFacade& dialog, const QFont& stored, QWidget* parent) {
    const QString drawn = QFontInfo(stored).family();
    QFont shown = stored;
    shown.setFamily(drawn);
    std::optional<QFont> chosen = dialog.getFont(shown, parent);
    if (chosen && chosen->family().compare(drawn, Qt::CaseInsensitive) == 0)
        chosen->setFamily(stored.family());
    return chosen;
}

void TzimFontButton::PickFont() {
    FontDialogFacade* facade =
        facade_ ? facade_ : (gDefaultFontDialog ? gDefaultFontDialog : &gRealFontDialog);
    const std::optional<QFont> chosen = PickFontKeepingFace(*facade, WidgetPointFont(spec_), this);
    if (!chosen) {
        return;
    }
    // The stored colour is kept because the chosen font has none.
    SetFontSpec(FontSpecOf(*chosen, spec_.color));
    emit OnFontChanged();
}

QSize TzimFontButton::sizeHint() const {
    // Never smaller than the 80 by 25 the constructor sets.
    return QPushButton::sizeHint().expandedTo(QSize(80, 25));
}

}  // namespace zim
