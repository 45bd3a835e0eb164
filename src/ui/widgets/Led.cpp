/*
 * Draws a round lamp in the centred square of the widget: an outer glow when lit and large enough,
 * a metal ring, a lens shaded from the lit colour or a fixed dark maroon, and a highlight.
 * Changing the lit state also updates the accessible description.
 */
#include "ui/widgets/Led.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "ui/widgets/Theme.h"

namespace {
const QColor kOffColor(92, 14, 12);  // dark maroon

}  // namespace

Led::Led(QWidget* parent) : QWidget(parent), m_litColor(theme::ledRed()) {
  // Screen readers (and anything driving the window from outside) read the
  // lamp's state from its description.
  setAccessibleDescription(QStringLiteral("off"));
}

void Led::setLitColor(const QColor& c) {
  if (c == m_litColor) return;
  m_litColor = c;
  // The off lamp uses the fixed colour, so only a lit one needs repainting.
  if (m_lit) update();
}

QColor Led::litColor() const { return m_litColor; }

void Led::setLit(bool lit) {
  // No change means no repaint and no description update.
  if (lit == m_lit) return;
  m_lit = lit;
  setAccessibleDescription(lit ? QStringLiteral("on") : QStringLiteral("off"));
  update();
}

bool Led::isLit() const { return m_lit; }

void Led::toggle() { setLit(!m_lit); }

QSize Led::sizeHint() const { return {16, 16}; }

void Led::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  if (side < 3) return;
  const QRectF outer((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  const QPointF c = outer.center();

  // Glow around a lit lamp, kept inside the widget.
  const qreal bezel = qMax<qreal>(1.0, side * 0.12);
  // Lamps under 12 pixels skip the glow; it is drawn within the outer square, so nothing falls
  // outside the widget.
  if (m_lit && side >= 12) {
    QRadialGradient glow(c, side / 2.0);
    QColor g = m_litColor;
    g.setAlpha(90);
    glow.setColorAt(0.55, g);
    g.setAlpha(0);
    glow.setColorAt(1.0, g);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(outer);
  }

  // Metal bezel: light from above, dark below.
  const QRectF ring = outer.adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06);
  QLinearGradient bez(ring.topLeft(), ring.bottomLeft());
  bez.setColorAt(0.0, QColor(20, 20, 22));
  bez.setColorAt(1.0, QColor(120, 124, 130));
  p.setPen(Qt::NoPen);
  p.setBrush(bez);
  p.drawEllipse(ring);

  // Lens body.
  const QRectF lens = ring.adjusted(bezel * 0.8, bezel * 0.8, -bezel * 0.8, -bezel * 0.8);
  const QColor base = m_lit ? m_litColor : kOffColor;
  // The gradient's focus sits up and left of its centre, which itself sits below the lens centre,
  // so the bright spot leans toward the upper left.
  QRadialGradient body(lens.center() + QPointF(0, lens.height() * 0.12), lens.width() * 0.62,
                       lens.center() + QPointF(-lens.width() * 0.08, -lens.height() * 0.05));
  if (m_lit) {
    body.setColorAt(0.0, base.lighter(175));
    body.setColorAt(0.45, base);
    body.setColorAt(1.0, base.darker(230));
  } else {
    body.setColorAt(0.0, base.lighter(125));
    body.setColorAt(0.6, base.darker(150));
    body.setColorAt(1.0, base.darker(320));
  }
  p.setBrush(body);
  p.drawEllipse(lens);

  // Bright highlight on the upper part of the lens.
  const QRectF hl(lens.left() + lens.width() * 0.2, lens.top() + lens.height() * 0.06, lens.width() * 0.6,
                  lens.height() * 0.42);
  QLinearGradient shine(hl.topLeft(), hl.bottomLeft());
  shine.setColorAt(0.0, QColor(255, 255, 255, m_lit ? 200 : 120));
  shine.setColorAt(1.0, QColor(255, 255, 255, 0));
  p.setBrush(shine);
  p.drawEllipse(hl);
}
