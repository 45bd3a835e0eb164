#pragma once
// Seven-segment digits for the digital clocks, and the dark display window
// they sit in.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace sevenseg {

// Paints `text` (digits, ':' and spaces; anything else is blank) centred in
// `area`, lit segments in `on`, unlit ones faintly in `on` as well.
void paint(QPainter& p, const QRectF& area, const QString& text, const QColor& on);

// The recessed black window behind the digits, filling `r`.
void paintWindow(QPainter& p, const QRectF& r);

// Width / height of `text` in the same units paint() lays it out in.
qreal aspect(const QString& text);

}  // namespace sevenseg
