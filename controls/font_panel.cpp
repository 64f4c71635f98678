#include "controls/font_panel.h"

#include <QMouseEvent>

#include "controls/color_button.h"
#include "controls/font_button.h"

namespace zim {

TzimFontPanel::TzimFontPanel(QWidget* parent) : QLabel(QStringLiteral("99"), parent) {
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setMinimumSize(60, 40);
    setCursor(Qt::PointingHandCursor);
    refresh();
}

void TzimFontPanel::SetFontSpec(const TFontSpec& spec) {
    spec_ = spec;
    refresh();
}

void TzimFontPanel::SetBackColor(TColor color) {
    back_ = color;
    refresh();
}

void TzimFontPanel::refresh() {
    setFont(WidgetPointFont(spec_));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColorOf(back_));
    p.setColor(QPalette::WindowText, QColorOf(spec_.color));
    setPalette(p);
}

void TzimFontPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
        OnClick();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace zim
