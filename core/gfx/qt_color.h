#pragma once
// Stored colours as Qt colours, for the canvas and the widgets alike.

#include <QColor>

#include "core/colors.h"

namespace zim {

// QColor <-> stored colour (system colours are resolved).
QColor QColorOf(TColor color);
TColor TColorOf(const QColor& color);

}  // namespace zim
