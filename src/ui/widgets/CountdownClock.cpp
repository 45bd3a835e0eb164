/*
 * Counts whole seconds down from start() with a one-second timer, repainting the seven-segment
 * display after each step and emitting finished once when zero is reached; stop() freezes the
 * count.
 */
#include "ui/widgets/CountdownClock.h"

#include <QPainter>

#include "ui/widgets/SevenSegment.h"

CountdownClock::CountdownClock(QWidget* parent) : QWidget(parent), m_color(255, 168, 0) {
  m_timer.setInterval(1000);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &CountdownClock::tick);
}

QString CountdownClock::format(int seconds) {
  seconds = qMax(0, seconds);
  // 3725 seconds gives 1:02:05 and 65 gives 01:05: minutes and seconds are padded to two digits,
  // hours are not.
  const int h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
  if (h > 0)
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

void CountdownClock::start(int seconds) {
  m_remaining = qMax(0, seconds);
  // Starting from zero stops any running count instead, so finished is not emitted for it.
  if (m_remaining > 0)
    m_timer.start();
  else
    m_timer.stop();
  update();
}

void CountdownClock::stop() { m_timer.stop(); }

bool CountdownClock::running() const { return m_timer.isActive(); }

int CountdownClock::remainingSeconds() const { return m_remaining; }

QString CountdownClock::text() const { return format(m_remaining); }

void CountdownClock::tick() {
  // A direct call on a stopped clock changes nothing, and the count never goes below zero.
  if (!m_timer.isActive() || m_remaining <= 0) return;
  --m_remaining;
  update();
  if (m_remaining == 0) {
    m_timer.stop();
    emit finished();
  }
}

void CountdownClock::setDigitColor(const QColor& c) {
  if (c == m_color) return;
  m_color = c;
  update();
}

QColor CountdownClock::digitColor() const { return m_color; }

QSize CountdownClock::sizeHint() const { return {80, 26}; }

void CountdownClock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF r = QRectF(rect());
  sevenseg::paintWindow(p, r);
  const qreal pad = qMax<qreal>(3.0, r.height() * 0.16);
  sevenseg::paint(p, r.adjusted(pad * 1.4, pad, -pad * 1.4, -pad), text(), m_color);
}
