/*
 * Turns QSlider into a dark-face horizontal track bar with its own geometry and painting.
 * grooveRect, thumbRect and valueAt share one mapping between value and x position, so a click
 * lands where the thumb is drawn. The mouse handlers replace QSlider's: a left press jumps
 * straight to the clicked value, and dragging follows the pointer until release. Keyboard and
 * wheel input stay with QSlider. The page step is one tenth of the range.
 */
#include "ui/widgets/TrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/widgets/Theme.h"

namespace {
// The groove is inset by half the thumb width at each end, so the thumb centre can reach both ends
// without leaving the widget.
constexpr qreal kThumbW = 10.0;
}

TrackBar::TrackBar(int minimum, int maximum, int position, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(minimum, maximum);
  setValue(position);
  // A range of 0 to 100 gives a page step of 10; ranges under 10 use 1.
  setPageStep(qMax(1, (maximum - minimum) / 10));
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::PointingHandCursor);
}

QSize TrackBar::sizeHint() const { return {120, 20}; }
QSize TrackBar::minimumSizeHint() const { return {30, 14}; }

QRectF TrackBar::grooveRect() const {
  // Groove height is 26% of the widget height, clamped to 4 to 6 px; at 20 px high it is 5.2.
  const qreal h = qBound<qreal>(4.0, height() * 0.26, 6.0);
  return QRectF(kThumbW / 2, (height() - h) / 2.0, width() - kThumbW, h);
}

QRectF TrackBar::thumbRect() const {
  const QRectF g = grooveRect();
  const int span = maximum() - minimum();
  // An empty range puts the thumb at the left edge and avoids dividing by zero.
  const qreal f = span > 0 ? qreal(value() - minimum()) / span : 0.0;
  const qreal cx = g.left() + f * g.width();
  // The thumb is 2 px shorter than the widget, up to 16 px.
  const qreal th = qMin<qreal>(height() - 2.0, 16.0);
  return QRectF(cx - kThumbW / 2, (height() - th) / 2.0, kThumbW, th);
}

int TrackBar::valueAt(qreal x) const {
  const QRectF g = grooveRect();
  // The fraction is clamped to 0 to 1, so clicks past the ends give the minimum or maximum. At 120
  // px wide the groove starts at 5 and spans 110; x=60 gives 0.5, which is 50 on a 0 to 100 range.
  const qreal f = g.width() > 0 ? qBound<qreal>(0.0, (x - g.left()) / g.width(), 1.0) : 0.0;
  return minimum() + int(std::lround(f * (maximum() - minimum())));
}

void TrackBar::mousePressEvent(QMouseEvent* e) {
  // Other buttons, and a range with no span, fall back to QSlider's handling.
  if (e->button() != Qt::LeftButton || maximum() == minimum()) {
    QSlider::mousePressEvent(e);
    return;
  }
  // Marks the slider as held before setting the value. This drives drag tracking in mouseMoveEvent
  // and the bright thumb.
  setSliderDown(true);
  setValue(valueAt(e->position().x()));
  e->accept();
}

void TrackBar::mouseMoveEvent(QMouseEvent* e) {
  // A move counts only during a drag that this widget's press started.
  if (!isSliderDown()) return;
  setValue(valueAt(e->position().x()));
  e->accept();
}

void TrackBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && isSliderDown()) setSliderDown(false);
  e->accept();
}

void TrackBar::enterEvent(QEnterEvent* e) {
  m_hover = true;
  update();
  QSlider::enterEvent(e);
}

void TrackBar::leaveEvent(QEvent* e) {
  m_hover = false;
  update();
  QSlider::leaveEvent(e);
}

void TrackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF g = grooveRect();
  const qreal r = g.height() / 2;

  // Groove: cut into the face, lit lip below.
  p.setPen(Qt::NoPen);
  QLinearGradient lip(g.topLeft(), g.bottomLeft() + QPointF(0, 1));
  lip.setColorAt(0.0, QColor(0, 0, 0));
  lip.setColorAt(1.0, QColor(90, 94, 100));
  p.setBrush(lip);
  p.drawRoundedRect(g.adjusted(-1, -1, 1, 1), r + 1, r + 1);
  p.setBrush(QColor(8, 9, 10));
  p.drawRoundedRect(g, r, r);

  // Fill from the start up to the thumb.
  const QRectF t = thumbRect();
  // The lit fill runs from the groove start to the thumb centre.
  const QRectF fill(g.left(), g.top(), t.center().x() - g.left(), g.height());
  if (fill.width() > 0.5 && isEnabled()) {
    QLinearGradient lit(fill.topLeft(), fill.bottomLeft());
    lit.setColorAt(0.0, QColor(140, 255, 120));
    lit.setColorAt(0.5, QColor(20, 200, 40));
    lit.setColorAt(1.0, QColor(8, 110, 20));
    p.setBrush(lit);
    p.drawRoundedRect(fill, r, r);
  }

  // Thumb: small glossy metal cap with a grip line.
  QLinearGradient body(t.topLeft(), t.bottomLeft());
  const bool hot = (m_hover || isSliderDown()) && isEnabled();
  body.setColorAt(0.0, hot ? QColor(236, 240, 244) : QColor(206, 210, 216));
  body.setColorAt(0.5, hot ? QColor(150, 156, 164) : QColor(128, 133, 140));
  body.setColorAt(1.0, QColor(56, 60, 66));
  p.setPen(QPen(QColor(0, 0, 0, 210), 1.0));
  p.setBrush(body);
  p.drawRoundedRect(t.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  p.setPen(QPen(QColor(30, 32, 36), 1.0));
  p.drawLine(QPointF(t.center().x(), t.top() + 4), QPointF(t.center().x(), t.bottom() - 4));
  p.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
  p.drawLine(QPointF(t.center().x() + 1, t.top() + 4), QPointF(t.center().x() + 1, t.bottom() - 4));

  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 255, 0, 90), 1.0));
    p.drawRoundedRect(t.adjusted(-1, -1, 1, 1), 4, 4);
  }
}
