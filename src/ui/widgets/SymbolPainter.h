#pragma once
// Draws the button symbols shared by the round glass buttons and the smooth buttons.

#include <QColor>
#include <QRectF>

#include "ui/widgets/GlassButton.h"

class QPainter;

namespace symbols {

// Paints `s` centred in `box` (a square is best) in `color`.
void paint(QPainter& p, GlassButton::Symbol s, const QRectF& box, const QColor& color);

// The colour a symbol is drawn in when the caller's colour is `normal`.
QColor colorFor(GlassButton::Symbol s, const QColor& normal);

}  // namespace symbols
