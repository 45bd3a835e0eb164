/*
 * Scrolls one line of lime text leftward across a black strip. setLines joins the lines and
 * renders them once into m_rendered. The timer calls advance, which moves m_offset by m_step
 * modulo period(), and paintEvent blits copies spaced one period apart. updateTimer starts or
 * stops the timer whenever activity, visibility or text changes.
 */
#include "ui/widgets/ScrollText.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/widgets/Theme.h"

namespace {
constexpr int kLeftPad = 4;
}

ScrollText::ScrollText(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont f = theme::faceFont();
  f.setPixelSize(13);
  f.setBold(true);
  setFont(f);
  m_timer.setInterval(kIntervalMs);
  connect(&m_timer, &QTimer::timeout, this, &ScrollText::advance);
}

void ScrollText::setLines(const QStringList& lines) {
  if (lines == m_lines) return;  // same title again: keep scrolling smoothly
  m_lines = lines;
  m_text = lines.join(QLatin1Char(' '));
  // The painted text is no widget text: screen readers get it as the description.
  setAccessibleDescription(m_text);
  // New text starts again from the left edge.
  m_offset = 0;
  renderText();
  update();
  updateTimer();
}

QStringList ScrollText::lines() const { return m_lines; }

void ScrollText::clearLines() { setLines({}); }

QString ScrollText::text() const { return m_text; }

void ScrollText::setActive(bool on) {
  if (on == m_active) return;
  m_active = on;
  updateTimer();
}

bool ScrollText::isActive() const { return m_active; }

bool ScrollText::isScrolling() const { return m_timer.isActive(); }

int ScrollText::offset() const { return m_offset; }

// The step is held within 1..50 pixels.
void ScrollText::setStep(int px) { m_step = qBound(1, px, 50); }

int ScrollText::step() const { return m_step; }

QSize ScrollText::sizeHint() const { return {300, fontMetrics().height() + 6}; }

void ScrollText::updateTimer() {
  const bool run = m_active && m_shown && isVisible() && !m_text.isEmpty();
  if (run && !m_timer.isActive())
    m_timer.start();
  else if (!run && m_timer.isActive())
    m_timer.stop();
}

int ScrollText::period() const {
  // Long text comes round again after a gap; short text crosses the whole width.
  const int gap = qMax(40, width() / 3);
  return qMax(m_textWidth + gap, width());
}

void ScrollText::advance() {
  if (m_text.isEmpty()) return;
  m_offset = (m_offset + m_step) % qMax(1, period());
  update();
}

void ScrollText::renderText() {
  m_rendered = QPixmap();
  m_textWidth = 0;
  if (m_text.isEmpty() || height() <= 0) return;
  const QFontMetrics fm(font());
  // Keep a pixmap to a sane size however long the text is.
  QString flat = m_text;
  for (QChar& ch : flat)
    if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\t')) ch = QLatin1Char(' ');
  // Newlines, returns and tabs become spaces so the text draws on one line, and elision caps the
  // pixmap at about 16000 logical pixels wide.
  const QString shown = fm.elidedText(flat, Qt::ElideRight, 16000);
  m_textWidth = fm.horizontalAdvance(shown);
  const qreal dpr = devicePixelRatioF();
  m_rendered = QPixmap((QSizeF(m_textWidth + 2, height()) * dpr).toSize());
  m_rendered.setDevicePixelRatio(dpr);
  // The pixmap is opaque black behind the text, the same as the widget's own fill.
  m_rendered.fill(Qt::black);
  QPainter p(&m_rendered);
  p.setFont(font());
  p.setRenderHint(QPainter::TextAntialiasing);
  // Centres the font's line height vertically in the widget.
  const int baseline = (height() - fm.height()) / 2 + fm.ascent();
  p.setPen(theme::lime());
  p.drawText(0, baseline, shown);
}

void ScrollText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (m_rendered.isNull()) return;
  const int per = period();
  // The first copy starts kLeftPad pixels in, shifted left by the offset, and further copies
  // follow every period, so a new copy enters from the right as the old one leaves. Copies lying
  // wholly left of the widget are skipped.
  for (int x = kLeftPad - m_offset; x < width(); x += per) {
    if (x + m_textWidth + 2 > 0) p.drawPixmap(x, 0, m_rendered);
  }
}

void ScrollText::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  m_shown = true;
  updateTimer();
}

void ScrollText::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  m_shown = false;
  updateTimer();
}

void ScrollText::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The pixmap is as tall as the widget, so only a height change needs a new render. A width
  // change alters period(), so an offset past the new period restarts the round.
  if (e->oldSize().height() != height()) renderText();
  if (m_offset >= period()) m_offset = 0;
}

void ScrollText::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::FontChange) {
    renderText();
    update();
  }
}

void ScrollText::mousePressEvent(QMouseEvent* e) {
  // The signal goes out before the base class handles the press.
  emit mousePressed(e);
  QWidget::mousePressEvent(e);
}
