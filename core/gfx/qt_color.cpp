/*
 * Converts stored colours to QColor and back by their red, green and blue parts.
 */
#include "core/gfx/qt_color.h"

namespace zim {

QColor QColorOf(TColor color) {
    const uint32_t rgb = ResolveColor(color);
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor TColorOf(const QColor& color) {
    // Alpha is dropped.
    return RGBColor(color.red(), color.green(), color.blue());
}

}  // namespace zim
