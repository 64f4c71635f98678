#include "controls/color_button.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "core/gfx/color_cell.h"

namespace zim {

namespace {

ColorDialogFacade gRealColorDialog;
ColorDialogFacade* gDefaultColorDialog = nullptr;

// The eight fixed custom colours, as stored colour values (red in the low byte).
constexpr std::array<TColor, 8> kFixedCustomColors = {0xA6CAF0, 0xC0DCC0, 0xFFFBF0, 0xA56E3A,
                                                      0x808000, 0xF0CAA6, 0x00CCEE, 0xBBAACC};

// The caption as the user reads it: without the mnemonic markers of a button text.
QString VisibleCaption(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::optional<QColor> ColorDialogFacade::getColor(const QColor& initial,
                                                  const std::array<QColor, 16>& customColors,
                                                  QWidget* parent) {
    for (int i = 0; i < 16; ++i) {
        QColorDialog::setCustomColor(i, customColors[i]);
    }
    const QColor chosen = QColorDialog::getColor(initial, parent);
    if (!chosen.isValid()) {
        return std::nullopt;
    }
    return chosen;
}

std::optional<QColor> ScriptedColorDialog::getColor(const QColor& initial,
                                                    const std::array<QColor, 16>& customColors, QWidget*) {
    ++calls;
    lastInitial = initial;
    lastCustomColors = customColors;
    return std::exchange(answer_, std::nullopt);
}

TzimColorButton::TzimColorButton(QWidget* parent) : TzimColorButton(QString(), parent) {}

TzimColorButton::TzimColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    userColors_.fill(clBlack);
    resize(80, 25);
    // Not a default button of its dialog: Enter elsewhere must not open the picker.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TzimColorButton::PickColor);
}

void TzimColorButton::SetDefaultDialogFacade(ColorDialogFacade* facade) {
    gDefaultColorDialog = facade;
}

void TzimColorButton::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

std::array<QColor, 16> TzimColorButton::CustomColors() const {
    std::array<QColor, 16> colors;
    for (int i = 0; i < 8; ++i) {
        colors[i] = QColorOf(kFixedCustomColors[i]);
        colors[8 + i] = QColorOf(userColors_[i]);
    }
    return colors;
}

void TzimColorButton::PickColor() {
    emit OnBeforeDialog();
    ColorDialogFacade* facade =
        facade_ ? facade_ : (gDefaultColorDialog ? gDefaultColorDialog : &gRealColorDialog);
    const std::optional<QColor> chosen = facade->getColor(QColorOf(color_), CustomColors(), this);
    if (chosen) {
        SetColor(TColorOf(*chosen));
        emit OnColorChanged();
    }
    emit OnAfterDialog();
}

QSize TzimColorButton::sizeHint() const {
    const int captionWidth = fontMetrics().horizontalAdvance(VisibleCaption(text())) + 16;
    return QSize(std::max(80, captionWidth), 25);
}

void TzimColorButton::paintEvent(QPaintEvent*) {
    // The button's own frame and focus as the style draws them, without its text; the
    // colour cell with the caption goes on top.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(font());
    DrawColorCell(&painter, rect().adjusted(2, 2, -2, -2), VisibleCaption(text()), color_);
}

}  // namespace zim
