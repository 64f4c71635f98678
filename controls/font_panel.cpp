/*
 * Shows the digits in a font spec's face and colour on a chosen background, and draws them
 * outlined when the two colours contrast too little. Each setter stores its value and calls
 * refresh, which puts the font and both colours into the label's palette. paintEvent asks Outlined
 * on every paint, so a change of either colour takes effect at the next repaint. A left-button
 * release inside the panel runs OnClick when it is set.
 */
#include "controls/font_panel.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "controls/color_button.h"
#include "controls/font_button.h"

namespace zim {

namespace {

// Relative luminance as the web's contrast rules define it.
double Luminance(const QColor& c) {
    // Linearises one 0–255 channel; e.g. 128 gives s of about 0.502 and a linear value of about
    // 0.216.
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // Ranges from 1 for equal colours to 21 for black against white; the order of the arguments
    // does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Below this ratio large digits are hard to make out.
constexpr double kReadableContrast = 2.0;

}  // namespace

// refresh runs here so the default spec and the teal background show at once.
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

bool TzimFontPanel::Outlined() const {
    // E.g. a font colour equal to the background gives a ratio of 1 and an outline; black on teal
    // (luminance about 0.17) gives about 4.4 and none.
    return ContrastRatio(QColorOf(spec_.color), QColorOf(back_)) < kReadableContrast;
}

void TzimFontPanel::paintEvent(QPaintEvent* event) {
    if (!Outlined()) {
        QLabel::paintEvent(event);
        return;
    }
    // The frame and background as a label draws them, the digits as an outlined path.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QFontMetricsF fm(font());
    const QRectF box = contentsRect();
    // Centres the text horizontally in the contents rectangle by its measured advance.
    const double x = box.left() + (box.width() - fm.horizontalAdvance(text())) / 2;
    // Centres the line height vertically, then adds the ascent to reach the baseline that addText
    // expects.
    const double baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
    QPainterPath path;
    path.addText(QPointF(x, baseline), font(), text());
    const QColor fill = QColorOf(spec_.color);
    // A light fill gets a black outline and a dark one a white outline; e.g. teal (luminance about
    // 0.17) gets white.
    const QColor outline = Luminance(fill) > 0.4 ? Qt::black : Qt::white;
    // At least 2 pixels wide and growing with a twelfth of the line height; the stroke comes
    // before the fill so the fill covers the inner half of the stroke.
    painter.strokePath(
        path, QPen(outline, std::max(2.0, fm.height() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, fill);
}

void TzimFontPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Acting on release and only inside the panel lets a press dragged off the panel do nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
        OnClick();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace zim
