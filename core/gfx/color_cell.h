#pragma once
// The face of a colour cell as the colour button shows it: the colour with its caption
// centred in a readable text colour.

#include <QPainter>
#include <QRect>
#include <QString>

#include "core/colors.h"

namespace zim {

// Black when the red, green or blue byte of the resolved colour is above 128, else white.
TColor ContrastTextColor(TColor color);

// Fills rect shrunk by 2 pixels on every side with color and draws caption centred in rect
// in ContrastTextColor(color) on the cell colour, with the painter's font. The painter's
// state is left as it was. A null painter draws nothing.
void DrawColorCell(QPainter* painter, const QRect& rect, const QString& caption, TColor color);

}  // namespace zim
