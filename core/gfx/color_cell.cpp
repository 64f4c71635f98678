/*
 * Paints a colour cell: DrawColorCell fills the cell inset by 2 pixels, then centres the caption
 * on a box of the cell colour, with the pen black or white as ContrastTextColor picks from the
 * resolved colour.
 */
#include "core/gfx/color_cell.h"

#include <QFontMetrics>

#include "core/gfx/qt_color.h"

namespace zim {

TColor ContrastTextColor(TColor color) {
    const uint32_t rgb = ResolveColor(color);
    // Any one channel above 128 is enough: 0x309020 has green 144 and gets black, while 0x808080,
    // with every channel exactly 128, gets white.
    if (RedOf(rgb) > 128 || GreenOf(rgb) > 128 || BlueOf(rgb) > 128) {
        return clBlack;
    }
    return clWhite;
}

void DrawColorCell(QPainter* painter, const QRect& rect, const QString& caption, TColor color) {
    if (!painter) {
        return;
    }
    painter->save();
    const QColor cell = QColorOf(color);
    painter->fillRect(rect.adjusted(2, 2, -2, -2), cell);

    const QFontMetrics metrics(painter->font());
    const int textWidth = metrics.horizontalAdvance(caption);
    const int textHeight = metrics.height();
    const int boxWidth = textWidth + 4;
    const int boxHeight = textHeight + 4;
    // Integer division truncates towards zero, so a caption wider than the cell is
    // still centred on it.
    const int boxLeft = rect.left() + (rect.width() - boxWidth) / 2;
    const int boxTop = rect.top() + (rect.height() - boxHeight) / 2;

    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(cell);
    painter->setPen(QColorOf(ContrastTextColor(color)));
    const QRect textRect(boxLeft + 2, boxTop + 2, textWidth, textHeight);
    // Covers the text area again, since a caption wider than the inset fill reaches over its
    // 2-pixel border.
    painter->fillRect(textRect, cell);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    painter->restore();
}

}  // namespace zim
