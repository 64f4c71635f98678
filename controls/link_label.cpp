/*
 * Draws a label as a blue, underlined link with a hand cursor; a left double click runs
 * OnDoubleClick when it is set, and every other double click goes to QLabel.
 */
#include "controls/link_label.h"

#include <QMouseEvent>

namespace zim {

TzimLinkLabel::TzimLinkLabel(QWidget* parent) : QLabel(parent) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

void TzimLinkLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

}  // namespace zim
