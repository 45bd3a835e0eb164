/*
 * Draws each GlassButton::Symbol into the largest square centred in the caller's box, with all
 * geometry given as fractions of that square's side. Filled shapes use the brush with no pen. Line
 * symbols (Close, Compact, Expand, Timer) set their own pens. colorFor replaces the caller's
 * colour for Record only. paint saves and restores the painter, so the caller's pen, brush and
 * hints are unchanged afterwards.
 */
#include "ui/widgets/SymbolPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace symbols {
namespace {

using Symbol = GlassButton::Symbol;

// A closed three-point path, filled by whatever brush is current.
QPainterPath triangle(QPointF a, QPointF b, QPointF c) {
  QPainterPath path;
  path.moveTo(a);
  path.lineTo(b);
  path.lineTo(c);
  path.closeSubpath();
  return path;
}

// An eight-tooth outline: the outer radius is half the width and the root is at 74% of it, with a
// round hole cut out of the centre.
QPainterPath gear(const QRectF& r) {
  const QPointF c = r.center();
  const qreal ro = r.width() * 0.5;
  const qreal ri = ro * 0.74;
  const int teeth = 8;
  QPainterPath path;
  for (int i = 0; i < teeth; ++i) {
    // Each tooth covers 45°, starting half a step early. For tooth 0 the four corners lie at
    // -18.9°, -9.9°, 3.6° and 12.6°.
    const qreal a0 = (i * 360.0 / teeth) - 360.0 / teeth * 0.5;
    const qreal step = 360.0 / teeth;
    // A tooth: rise, flat top, fall, flat root.
    const qreal angles[4] = {a0 + step * 0.08, a0 + step * 0.28, a0 + step * 0.58, a0 + step * 0.78};
    const qreal radii[4] = {ri, ro, ro, ri};
    for (int k = 0; k < 4; ++k) {
      const qreal rad = qDegreesToRadians(angles[k]);
      const QPointF pt(c.x() + radii[k] * qCos(rad), c.y() + radii[k] * qSin(rad));
      // The first corner starts the path and every later one extends it, so all teeth form one
      // outline.
      if (i == 0 && k == 0)
        path.moveTo(pt);
      else
        path.lineTo(pt);
    }
  }
  path.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, ro * 0.34, ro * 0.34);
  // The hole radius is 34% of the outer radius. Subtracting it leaves a ring-shaped gear.
  return path.subtracted(hole);
}

}  // namespace

// Record is always drawn in a fixed red, whatever colour is passed in. Every other symbol uses the
// given colour.
QColor colorFor(Symbol s, const QColor& normal) {
  if (s == Symbol::Record) return QColor(236, 38, 32);
  return normal;
}

void paint(QPainter& p, Symbol s, const QRectF& box, const QColor& color) {
  // None, or a box narrower than 2 px, draws nothing.
  if (s == Symbol::None || box.width() < 2) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(box.width(), box.height());
  // A non-square box gets a centred square of its smaller side, so symbols keep their proportions.
  const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
  const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
  const QPointF c = r.center();
  const QColor col = colorFor(s, color);
  p.setPen(Qt::NoPen);
  p.setBrush(col);
  // The stroke is 14% of the side, but never under 1.4 px. A 20 px side gives 2.8; an 8 px side
  // gives 1.4 instead of 1.12.
  QPen stroke(col, qMax<qreal>(1.4, side * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

  switch (s) {
    case Symbol::None:
      break;
    case Symbol::Play: {
      // Optical centre: shift right a little.
      const qreal dx = w * 0.08;
      p.drawPath(triangle({x + w * 0.16 + dx, y + h * 0.06}, {x + w * 0.16 + dx, y + h * 0.94},
                          {x + w * 0.92, y + h * 0.5}));
      break;
    }
    case Symbol::Pause:
      p.drawRoundedRect(QRectF(x + w * 0.14, y + h * 0.08, w * 0.26, h * 0.84), w * 0.04, w * 0.04);
      p.drawRoundedRect(QRectF(x + w * 0.60, y + h * 0.08, w * 0.26, h * 0.84), w * 0.04, w * 0.04);
      break;
    case Symbol::Stop:
      p.drawRoundedRect(QRectF(x + w * 0.12, y + h * 0.12, w * 0.76, h * 0.76), w * 0.08, w * 0.08);
      break;
    case Symbol::Backward:
      // The second triangle's tip (0.48) overlaps the first one's base (0.5), so the pair reads as
      // one mark.
      p.drawPath(triangle({x + w * 0.02, c.y()}, {x + w * 0.5, y + h * 0.14}, {x + w * 0.5, y + h * 0.86}));
      p.drawPath(triangle({x + w * 0.48, c.y()}, {x + w * 0.96, y + h * 0.14}, {x + w * 0.96, y + h * 0.86}));
      break;
    case Symbol::Forward:
      p.drawPath(triangle({x + w * 0.98, c.y()}, {x + w * 0.5, y + h * 0.14}, {x + w * 0.5, y + h * 0.86}));
      p.drawPath(triangle({x + w * 0.52, c.y()}, {x + w * 0.04, y + h * 0.14}, {x + w * 0.04, y + h * 0.86}));
      break;
    case Symbol::Record: {
      // The gradient centre is offset up and left, giving a highlight on the red disc.
      QRadialGradient g(c - QPointF(w * 0.12, h * 0.14), w * 0.55);
      g.setColorAt(0.0, col.lighter(160));
      g.setColorAt(0.6, col);
      g.setColorAt(1.0, col.darker(160));
      p.setBrush(g);
      p.drawEllipse(c, w * 0.42, h * 0.42);
      break;
    }
    case Symbol::Close:
      p.setPen(stroke);
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(x + w * 0.18, y + h * 0.18), QPointF(x + w * 0.82, y + h * 0.82));
      p.drawLine(QPointF(x + w * 0.82, y + h * 0.18), QPointF(x + w * 0.18, y + h * 0.82));
      break;
    case Symbol::Settings:
      // The gear is inset 2% on each side of the square.
      p.drawPath(gear(r.adjusted(w * 0.02, h * 0.02, -w * 0.02, -h * 0.02)));
      break;
    case Symbol::Compact: {
      // Shrink to the bar: a chevron pointing down onto a flat bar.
      p.drawRoundedRect(QRectF(x + w * 0.1, y + h * 0.78, w * 0.8, h * 0.16), h * 0.04, h * 0.04);
      p.setPen(stroke);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(x + w * 0.22, y + h * 0.2), QPointF(c.x(), y + h * 0.56),
                                QPointF(x + w * 0.78, y + h * 0.2)}));
      break;
    }
    case Symbol::Expand: {
      // Back to the full face: a window outline with a heavy title edge.
      const QRectF frame(x + w * 0.12, y + h * 0.16, w * 0.76, h * 0.68);
      // Square caps and miter joins keep the window corners sharp.
      QPen thin(col, qMax<qreal>(1.2, side * 0.1), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
      p.setPen(thin);
      p.setBrush(Qt::NoBrush);
      p.drawRect(frame);
      p.setPen(Qt::NoPen);
      p.setBrush(col);
      // A solid band, 18% of the side tall, across the frame top.
      p.drawRect(QRectF(frame.left(), frame.top(), frame.width(), h * 0.18));
      break;
    }
    case Symbol::Timer: {
      // A stopwatch: dial, crown and one hand.
      const QPointF dial(c.x(), c.y() + h * 0.08);
      const qreal rad = w * 0.38;
      QPen ring(col, qMax<qreal>(1.2, side * 0.11));
      p.setPen(ring);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(dial, rad, rad);
      p.setPen(Qt::NoPen);
      p.setBrush(col);
      p.drawRoundedRect(QRectF(c.x() - w * 0.1, y - h * 0.02, w * 0.2, h * 0.12), 1, 1);
      QPen hand(col, qMax<qreal>(1.2, side * 0.1), Qt::SolidLine, Qt::RoundCap);
      p.setPen(hand);
      // Two strokes from the dial centre: one straight up to 72% of the radius, one to the right
      // at half the radius.
      p.drawLine(dial, QPointF(dial.x(), dial.y() - rad * 0.72));
      p.drawLine(dial, QPointF(dial.x() + rad * 0.5, dial.y() + rad * 0.1));
      break;
    }
    case Symbol::ArrowUp:
      // Arrows are filled isosceles triangles; ArrowDown is ArrowUp mirrored vertically.
      p.drawPath(triangle({c.x(), y + h * 0.16}, {x + w * 0.94, y + h * 0.8}, {x + w * 0.06, y + h * 0.8}));
      break;
    case Symbol::ArrowDown:
      p.drawPath(triangle({c.x(), y + h * 0.84}, {x + w * 0.94, y + h * 0.2}, {x + w * 0.06, y + h * 0.2}));
      break;
  }
  p.restore();
}

}  // namespace symbols
