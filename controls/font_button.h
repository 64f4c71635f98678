#pragma once
// A push button that picks a font in the font dialog and shows its caption in that font.

#include <QFont>
#include <QPushButton>

#include <optional>

#include "core/fonts.h"

namespace zim {

// Opens the font dialog. Tests give the answer in advance with ScriptedFontDialog.
class FontDialogFacade {
public:
    virtual ~FontDialogFacade() = default;
    // The chosen font, or nothing when the user cancelled.
    virtual std::optional<QFont> getFont(const QFont& initial, QWidget* parent);
};

// Opens the font dialog on a stored font and returns the choice. A face such as "Arial" is
// often served by a substitute under another family name; the dialog lists only real families
// and, handed "Arial", would fall back to its default family and drop the style. It is shown
// the family that is really drawn, and the stored name stays when the user keeps that family.
std::optional<QFont> PickFontKeepingFace(FontDialogFacade& dialog, const QFont& stored, QWidget* parent);

class ScriptedFontDialog : public FontDialogFacade {
public:
    // The next call returns this font; nothing queued (or nullopt) means cancel.
    void setAnswer(std::optional<QFont> answer) { answer_ = std::move(answer); }
    std::optional<QFont> getFont(const QFont& initial, QWidget* parent) override;

    int calls = 0;
    QFont lastInitial;

private:
    std::optional<QFont> answer_;
};

class TzimFontButton : public QPushButton {
    Q_OBJECT
public:
    explicit TzimFontButton(QWidget* parent = nullptr);
    explicit TzimFontButton(const QString& caption, QWidget* parent = nullptr);

    // The picked font with its colour (the font dialog keeps the colour unchanged).
    const TFontSpec& FontSpec() const { return spec_; }
    void SetFontSpec(const TFontSpec& spec);

    void SetDialogFacade(FontDialogFacade* facade) { facade_ = facade; }
    static void SetDefaultDialogFacade(FontDialogFacade* facade);

    QSize sizeHint() const override;

public slots:
    // Opens the font dialog with the button's font; on confirm the button takes the font
    // and raises OnFontChanged.
    void PickFont();

signals:
    void OnFontChanged();

private:
    TFontSpec spec_;
    FontDialogFacade* facade_ = nullptr;
};

// The widget font of a font spec: face, size in points and style flags; the colour is not part
// of a QFont. The canvas takes CanvasPixelFont instead.
QFont WidgetPointFont(const TFontSpec& spec);
TFontSpec FontSpecOf(const QFont& font, TColor color);

}  // namespace zim
