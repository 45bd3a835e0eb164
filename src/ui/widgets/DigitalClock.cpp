/*
 * Shows the current time as HH:mm:ss, read afresh on each tick. A single-shot timer is rearmed
 * after every firing to land just past the next whole second; it is started when the widget is
 * shown and stopped when hidden.
 */
#include "ui/widgets/DigitalClock.h"

#include <QPainter>
#include <QTime>

#include "ui/widgets/SevenSegment.h"
#include "ui/widgets/Theme.h"

DigitalClock::DigitalClock(QWidget* parent) : QWidget(parent), m_color(theme::lime()) {
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    refresh();
    scheduleNext();
  });
  m_text = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

QString DigitalClock::text() const { return m_text; }

bool DigitalClock::isTicking() const { return m_timer.isActive(); }

void DigitalClock::setDigitColor(const QColor& c) {
  if (c == m_color) return;
  m_color = c;
  update();
}

QColor DigitalClock::digitColor() const { return m_color; }

QSize DigitalClock::sizeHint() const { return {100, 26}; }

void DigitalClock::refresh() {
  const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  // Repaints only when the shown second has changed, so an early or doubled firing costs nothing.
  if (now == m_text) return;
  m_text = now;
  update();
}

void DigitalClock::scheduleNext() {
  // Fire just after the next whole second.
  const int ms = QTime::currentTime().msec();
  // At 340 ms past the second this waits 675 ms, firing 15 ms into the next second so the reading
  // has already moved on.
  m_timer.start(1000 - ms + 15);
}

void DigitalClock::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  refresh();
  scheduleNext();
}

void DigitalClock::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  m_timer.stop();
}

void DigitalClock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r = QRectF(rect());
  sevenseg::paintWindow(p, r);
  const qreal pad = qMax<qreal>(3.0, r.height() * 0.16);
  sevenseg::paint(p, r.adjusted(pad * 1.4, pad, -pad * 1.4, -pad), m_text, m_color);
}
