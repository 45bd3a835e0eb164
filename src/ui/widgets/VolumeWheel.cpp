/*
 * A rotary volume knob holding an integer from 0 to 120 across a 270° arc, with straight up as the
 * middle. Every change goes through setPosition, which clamps the value, ignores repeats, repaints
 * and emits positionChanged. Left-drag works in two ways: turning around the centre if the press
 * started away from it, or moving up and down if it started near it. Mouse wheel and keys also
 * change the value. Fractions of a step from drags and wheel ticks are stored in m_dragRest and
 * m_wheelRest until they add up to whole steps. paintEvent draws the dot scale, the well, a ridged
 * skirt that turns with the value, a cap and a lit indicator.
 */
#include "ui/widgets/VolumeWheel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <QtMath>
#include <cmath>

#include "ui/widgets/Theme.h"

namespace {
constexpr int kMin = 0;
constexpr int kMax = 120;
constexpr qreal kSweep = 270.0;                           // degrees from 0 to 120
// 270° / 120 = 2.25° per step.
constexpr qreal kDegPerStep = kSweep / (kMax - kMin);     // when turned round the centre
constexpr qreal kPixelsPerStep = 2.0;                     // when dragged up and down

// 0 maps to -135°, 60 to 0° (straight up) and 120 to +135°.
qreal angleForPosition(int pos) { return -kSweep / 2 + kSweep * (pos - kMin) / (kMax - kMin); }

// 0° points up and angles grow clockwise on screen, because y runs downward. 90° lands directly
// right of the centre.
QPointF polar(QPointF c, qreal r, qreal deg) {
  const qreal a = qDegreesToRadians(deg);
  return {c.x() + r * qSin(a), c.y() - r * qCos(a)};
}
}  // namespace

VolumeWheel::VolumeWheel(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::PointingHandCursor);
}

int VolumeWheel::position() const { return m_position; }
int VolumeWheel::minimum() const { return kMin; }
int VolumeWheel::maximum() const { return kMax; }

QSize VolumeWheel::sizeHint() const { return {90, 90}; }

void VolumeWheel::setPosition(int v) {
  v = qBound(kMin, v, kMax);
  if (v == m_position) return;
  m_position = v;
  update();
  emit positionChanged(v);
}

qreal VolumeWheel::angleOf(QPointF pt) const {
  const QPointF d = pt - QPointF(width() / 2.0, height() / 2.0);
  // Uses the same convention as polar: a point straight above the centre gives 0°, and one to its
  // right gives 90°.
  return qRadiansToDegrees(std::atan2(d.x(), -d.y()));
}

void VolumeWheel::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(e);
    return;
  }
  const QPointF d = e->position() - QPointF(width() / 2.0, height() / 2.0);
  const qreal radius = qMin(width(), height()) / 2.0;
  m_dragging = true;
  // Presses farther than 35% of the half-size from the centre turn the knob; presses nearer drag
  // vertically. In a 90 px widget the threshold is 15.75 px.
  m_circular = std::hypot(d.x(), d.y()) > radius * 0.35;
  m_lastPos = e->position();
  // Each drag starts with no leftover travel.
  m_dragRest = 0;
  e->accept();
}

void VolumeWheel::mouseMoveEvent(QMouseEvent* e) {
  if (!m_dragging) return;
  const QPointF pos = e->position();
  qreal steps = 0;
  if (m_circular) {
    const QPointF d = pos - QPointF(width() / 2.0, height() / 2.0);
    if (std::hypot(d.x(), d.y()) < 3.0) return;  // too near the centre to tell a direction
    qreal delta = angleOf(pos) - angleOf(m_lastPos);
    // Wraps the change into -180..180, so crossing the bottom gives a small change. Going from
    // 170° to -175° gives -345°, which wraps to +15°.
    if (delta > 180) delta -= 360;
    if (delta < -180) delta += 360;
    // 15° divided by 2.25 is about 6.67 steps.
    steps = delta / kDegPerStep;
  } else {
    // Moving up raises the value, one step per 2 px.
    steps = (m_lastPos.y() - pos.y()) / kPixelsPerStep;
  }
  m_lastPos = pos;
  m_dragRest += steps;
  // For example, a rest of 2.7 applies 2 steps and keeps 0.7; a rest of -1.4 applies -1 and keeps
  // -0.4.
  const int whole = int(m_dragRest);  // toward zero
  if (whole == 0) return;
  m_dragRest -= whole;
  const int before = m_position;
  setPosition(m_position + whole);
  // Dropping the leftover at a limit makes reversing direction respond at once.
  if (m_position == before) m_dragRest = 0;  // pinned at an end: don't store travel
  e->accept();
}

void VolumeWheel::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) m_dragging = false;
  e->accept();
}

void VolumeWheel::wheelEvent(QWheelEvent* e) {
  const QPoint d = e->angleDelta();
  // The vertical delta is used unless the horizontal one is larger, in which case the horizontal
  // delta is used with its sign reversed. Deltas add up across events, so small high-resolution
  // ticks still add up to whole steps.
  m_wheelRest += qAbs(d.y()) >= qAbs(d.x()) ? d.y() : -d.x();
  // Each 120 units is one step; integer division truncates toward zero, so negative totals behave
  // the same way.
  const int steps = m_wheelRest / 120;
  if (steps != 0) {
    m_wheelRest -= steps * 120;
    setPosition(m_position + steps);
  }
  e->accept();
}

void VolumeWheel::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: setPosition(m_position + 1); break;
    case Qt::Key_Down:
    case Qt::Key_Left: setPosition(m_position - 1); break;
    case Qt::Key_PageUp: setPosition(m_position + 10); break;
    case Qt::Key_PageDown: setPosition(m_position - 10); break;
    case Qt::Key_Home: setPosition(kMin); break;
    case Qt::Key_End: setPosition(kMax); break;
    // Other keys go to QWidget and are not accepted here.
    default: QWidget::keyPressEvent(e); return;
  }
  e->accept();
}

void VolumeWheel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = qMin(width(), height());
  // Below 16 px nothing is drawn.
  if (side < 16) return;
  const QPointF c(width() / 2.0, height() / 2.0);
  const qreal R = side / 2.0 - 1.0;

  // Scale: a ring of dots, lit up to the current position.
  const qreal dotR = qMax<qreal>(1.0, R * 0.035);
  const qreal dotRing = R - dotR - 1.0;
  const QColor litDot = theme::lime();
  // A dot every 5 units gives 25 dots; those on multiples of 10 are 1.35 times larger.
  for (int v = kMin; v <= kMax; v += 5) {
    const bool major = v % 10 == 0;
    // At 0 no dot is lit, not even the one at 0.
    const bool lit = v <= m_position && m_position > kMin;
    const QPointF at = polar(c, dotRing, angleForPosition(v));
    const qreal rr = major ? dotR * 1.35 : dotR;
    if (lit) {
      // The halo is 2.6 times the dot radius and fades to transparent.
      QRadialGradient glow(at, rr * 2.6);
      QColor g = litDot;
      g.setAlpha(110);
      glow.setColorAt(0.0, g);
      g.setAlpha(0);
      glow.setColorAt(1.0, g);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(at, rr * 2.6, rr * 2.6);
      p.setBrush(QColor(190, 255, 170));
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(52, 58, 52));
    }
    p.drawEllipse(at, rr, rr);
  }

  // Well the knob sits in.
  const qreal wellR = dotRing - dotR * 3.2;
  QLinearGradient well(QPointF(c.x(), c.y() - wellR), QPointF(c.x(), c.y() + wellR));
  well.setColorAt(0.0, QColor(2, 2, 3));
  well.setColorAt(1.0, QColor(78, 82, 88));
  p.setBrush(well);
  p.drawEllipse(c, wellR, wellR);

  // Drop shadow under the knob.
  const qreal knobR = wellR - qMax<qreal>(2.0, R * 0.05);
  QRadialGradient shadow(c + QPointF(0, knobR * 0.08), knobR * 1.04);
  shadow.setColorAt(0.85, QColor(0, 0, 0, 200));
  shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
  p.setBrush(shadow);
  p.drawEllipse(c + QPointF(0, knobR * 0.08), knobR * 1.04, knobR * 1.04);

  // Knurled skirt: dark metal with ridges that turn with the knob.
  const qreal angle = angleForPosition(m_position);
  QLinearGradient skirt(QPointF(c.x(), c.y() - knobR), QPointF(c.x(), c.y() + knobR));
  skirt.setColorAt(0.0, QColor(118, 122, 130));
  skirt.setColorAt(0.5, QColor(46, 48, 52));
  skirt.setColorAt(1.0, QColor(18, 19, 21));
  p.setBrush(skirt);
  p.drawEllipse(c, knobR, knobR);
  // The ridge count grows with the knob radius, within 24 to 72; a radius of 30 gives 39.
  const int ridges = qBound(24, int(knobR * 1.3), 72);
  const qreal capR = knobR * 0.80;
  for (int i = 0; i < ridges; ++i) {
    // Adding the value angle makes the ridges turn with the knob.
    const qreal a = angle + i * 360.0 / ridges;
    const qreal rad = qDegreesToRadians(a);
    // Ridges facing the light (upper left) are bright, the others dark.
    const qreal lightness = 0.5 + 0.5 * std::cos(rad + qDegreesToRadians(30.0));
    p.setPen(QPen(QColor(0, 0, 0, 150), qMax<qreal>(0.8, knobR * 0.03)));
    p.drawLine(polar(c, capR + 0.5, a), polar(c, knobR - 0.5, a));
    p.setPen(QPen(QColor(255, 255, 255, int(20 + 90 * lightness)), qMax<qreal>(0.6, knobR * 0.02)));
    // The light line sits halfway between two dark ones.
    p.drawLine(polar(c, capR + 0.5, a + 180.0 / ridges), polar(c, knobR - 0.8, a + 180.0 / ridges));
  }
  p.setPen(QPen(QColor(0, 0, 0, 200), 1.0));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, knobR, knobR);

  // Cap: spun aluminium, darkened to sit on the face.
  QConicalGradient spun(c, 90);
  const QColor hi(176, 180, 188), lo(70, 73, 79), midc(118, 122, 128);
  spun.setColorAt(0.00, midc);
  spun.setColorAt(0.12, hi);
  spun.setColorAt(0.25, lo);
  spun.setColorAt(0.38, midc);
  spun.setColorAt(0.50, midc);
  spun.setColorAt(0.62, hi);
  spun.setColorAt(0.75, lo);
  spun.setColorAt(0.88, midc);
  spun.setColorAt(1.00, midc);
  p.setPen(QPen(QColor(20, 20, 22), 1.0));
  p.setBrush(spun);
  p.drawEllipse(c, capR, capR);
  // Dome shading over the cap.
  QRadialGradient dome(c + QPointF(-capR * 0.3, -capR * 0.4), capR * 1.4);
  dome.setColorAt(0.0, QColor(255, 255, 255, 50));
  dome.setColorAt(0.6, QColor(0, 0, 0, 0));
  dome.setColorAt(1.0, QColor(0, 0, 0, 110));
  p.setPen(Qt::NoPen);
  p.setBrush(dome);
  p.drawEllipse(c, capR, capR);
  // Concentric turning marks.
  for (qreal k = 0.25; k < 0.95; k += 0.14) {
    p.setPen(QPen(QColor(255, 255, 255, 14), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, capR * k, capR * k);
  }

  // Indicator: an engraved groove with a lime lamp at its tip.
  const QPointF g0 = polar(c, capR * 0.38, angle);
  const QPointF g1 = polar(c, capR * 0.86, angle);
  p.setPen(QPen(QColor(10, 10, 12), qMax<qreal>(2.0, capR * 0.12), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(g0, g1);
  p.setPen(QPen(QColor(255, 255, 255, 60), qMax<qreal>(0.8, capR * 0.03), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(g0 + QPointF(0.8, 0.8), g1 + QPointF(0.8, 0.8));
  // The lamp sits at 74% of the cap radius on the same angle.
  const QPointF lamp = polar(c, capR * 0.74, angle);
  const qreal lampR = qMax<qreal>(1.5, capR * 0.075);
  QRadialGradient lampGlow(lamp, lampR * 2.2);
  lampGlow.setColorAt(0.0, QColor(210, 255, 190));
  lampGlow.setColorAt(0.45, QColor(0, 255, 0, 220));
  lampGlow.setColorAt(1.0, QColor(0, 255, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(lampGlow);
  p.drawEllipse(lamp, lampR * 2.2, lampR * 2.2);

  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 255, 0, 70), 1.0));
    // The focus ring traces the well's edge.
    p.drawEllipse(c, wellR, wellR);
  }
}
