#pragma once
// A push button that shows a colour with its caption and lets the user pick another one
// in the colour dialog.

#include <QColor>
#include <QPushButton>

#include <array>
#include <optional>

#include "core/colors.h"
#include "core/gfx/qt_color.h"  // QColorOf and TColorOf, used with the button's colours

namespace zim {

// Opens the colour dialog. Tests give the answer in advance with ScriptedColorDialog.
class ColorDialogFacade {
public:
    virtual ~ColorDialogFacade() = default;
    // The sixteen custom colours are offered in the dialog's custom-colour slots 0 to 15.
    // Returns the chosen colour, or nothing when the user cancelled.
    virtual std::optional<QColor> getColor(const QColor& initial, const std::array<QColor, 16>& customColors,
                                           QWidget* parent);
};

class ScriptedColorDialog : public ColorDialogFacade {
public:
    // The next call returns this colour; nothing queued (or nullopt) means cancel.
    void setAnswer(std::optional<QColor> answer) { answer_ = answer; }
    std::optional<QColor> getColor(const QColor& initial, const std::array<QColor, 16>& customColors,
                                   QWidget* parent) override;

    int calls = 0;
    QColor lastInitial;
    std::array<QColor, 16> lastCustomColors;

private:
    std::optional<QColor> answer_;
};

class TzimColorButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    static constexpr int kUserColors = 8;

    explicit TzimColorButton(QWidget* parent = nullptr);
    explicit TzimColorButton(const QString& caption, QWidget* parent = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    // index 1 .. 8; black by default.
    TColor UserColor(int index) const { return userColors_.at(index - 1); }
    void SetUserColor(int index, TColor color) { userColors_.at(index - 1) = color; }

    // The dialog for this button; nullptr falls back to the process default.
    void SetDialogFacade(ColorDialogFacade* facade) { facade_ = facade; }
    // The dialog of all buttons without their own; nullptr means the real QColorDialog.
    static void SetDefaultDialogFacade(ColorDialogFacade* facade);

    // The custom colours offered in the dialog: the eight fixed ones, then UserColor1..8.
    std::array<QColor, 16> CustomColors() const;

    QSize sizeHint() const override;

public slots:
    // The colour pick: OnBeforeDialog, the dialog, on confirm the new Color and
    // OnColorChanged, then always OnAfterDialog.
    void PickColor();

signals:
    void OnBeforeDialog();
    void OnColorChanged();
    void OnAfterDialog();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor color_ = clBtnFace;
    std::array<TColor, kUserColors> userColors_{};
    ColorDialogFacade* facade_ = nullptr;
};

}  // namespace zim
