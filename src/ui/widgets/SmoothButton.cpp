/*
 * Draws a push button as a rounded graphite body that holds either a symbol or a caption, which is
 * split into lines at any line-break style. Painting depends on the caption colour, the symbol and
 * the hover flag, plus the base class's down, checked, enabled and focus state. The setters and
 * the enter and leave handlers repaint only when something changes. paintEvent draws in layers:
 * frame, gradient body, gloss, edge, then the content, and last the focus ring. The caption colour
 * is passed through readableInk before drawing.
 */
#include "ui/widgets/SmoothButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "ui/widgets/SymbolPainter.h"
#include "ui/widgets/Theme.h"

namespace {
// Dark caption colours (the list buttons use green 0,128,0 and grey 90,90,90)
// are raised in brightness so they stay readable on the dark graphite body;
// the hue and the difference between them are kept.
QColor readableInk(const QColor& c) {
  // Works in HSV so only brightness changes. Green 0,128,0 has s=255 and v=128, so the floor is
  // 215 and it becomes 0,215,0. Grey 90,90,90 has s=0, so the floor is 150 and it becomes
  // 150,150,150. The default 200,204,208 already has v=208 and is returned as it is.
  int h, s, v, a;
  c.getHsv(&h, &s, &v, &a);
  // Strongly coloured inks are raised further (to 215) than near-grey ones (to 150).
  const int floor = s > 60 ? 215 : 150;
  if (v >= floor) return c;
  QColor out;
  out.setHsv(h, s, floor, a);
  return out;
}
}  // namespace

// Uses the bold face font. TabFocus means a mouse click does not take keyboard focus.
SmoothButton::SmoothButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent), m_captionColor(200, 204, 208) {
  QFont f = theme::faceFont();
  f.setBold(true);
  setFont(f);
  setText(caption);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void SmoothButton::setCaptionColor(const QColor& c) {
  if (c == m_captionColor) return;
  m_captionColor = c;
  update();
}

QColor SmoothButton::captionColor() const { return m_captionColor; }

void SmoothButton::setSymbol(GlassButton::Symbol s) {
  if (s == m_symbol) return;
  m_symbol = s;
  update();
}

GlassButton::Symbol SmoothButton::symbol() const { return m_symbol; }

QStringList SmoothButton::captionLines() const {
  // CRLF is listed first so it counts as one break, not two. Empty text still yields one empty
  // line.
  static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
  return text().split(breaks);
}

// Width is the widest trimmed line plus 20 px; height is line count times font height plus 10.
// Minimums are 40 by 24. For example, a single 30 px line gives a width of 50.
QSize SmoothButton::sizeHint() const {
  const QFontMetrics fm(font());
  int w = 0;
  const QStringList lines = captionLines();
  for (const QString& l : lines) w = qMax(w, fm.horizontalAdvance(l.trimmed()));
  return {qMax(40, w + 20), qMax(24, int(lines.size()) * fm.height() + 10)};
}

void SmoothButton::enterEvent(QEnterEvent* e) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(e);
}

void SmoothButton::leaveEvent(QEvent* e) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void SmoothButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the antialiased outline on pixel centres.
  const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (outer.width() < 4 || outer.height() < 4) return;
  // A checked button draws exactly like a pressed one, so a checkable button shows its state.
  const bool down = isDown() || isChecked();
  const bool enabled = isEnabled();
  // The radius is 7 px or 32% of the height, whichever is smaller. A 20 px widget has an outer
  // height of 19, giving about 6.1.
  const qreal radius = qMin<qreal>(7.0, outer.height() * 0.32);

  // Dark frame.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(6, 7, 8));
  p.drawRoundedRect(outer, radius, radius);

  // Body: graphite gradient.
  const QRectF body = outer.adjusted(1, 1, -1, -1);
  QColor top(74, 79, 87), bottom(24, 26, 30);
  if (m_hover && enabled) {
    top = top.lighter(122);
    bottom = bottom.lighter(125);
  }
  // Pressed overrides hover: the gradient is inverted (dark top, lighter bottom) so the body looks
  // sunk.
  if (down) {
    top = QColor(22, 24, 27);
    bottom = QColor(44, 48, 54);
  }
  QLinearGradient bg(body.topLeft(), body.bottomLeft());
  bg.setColorAt(0.0, top);
  // Stops at 0.5 and 0.52 make a sharp light-to-dark split across the middle of the body.
  bg.setColorAt(0.5, top.darker(135));
  bg.setColorAt(0.52, bottom.lighter(115));
  bg.setColorAt(1.0, bottom);
  p.setBrush(bg);
  p.drawRoundedRect(body, radius - 1, radius - 1);

  // Gloss on the upper half.
  if (!down) {
    const QRectF gl(body.left() + 1, body.top() + 1, body.width() - 2, body.height() * 0.48);
    QLinearGradient gloss(gl.topLeft(), gl.bottomLeft());
    gloss.setColorAt(0.0, QColor(255, 255, 255, 70));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 12));
    p.setBrush(gloss);
    p.drawRoundedRect(gl, radius - 2, radius - 2);
  }

  // Fine light edge on top.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, down ? 14 : 40), 1.0));
  p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), radius - 1.5, radius - 1.5);

  const QColor ink = enabled ? readableInk(m_captionColor) : QColor(96, 100, 106);
  // When pressed, the symbol or caption moves 1 px right and down.
  const qreal shift = down ? 1.0 : 0.0;

  if (m_symbol != GlassButton::Symbol::None) {
    // The symbol box is half the smaller body dimension, centred.
    const qreal s = qMin(body.height() * 0.5, body.width() * 0.5);
    const QRectF box(body.center().x() - s / 2 + shift, body.center().y() - s / 2 + shift, s, s);
    p.save();
    // A black copy is drawn 1 px lower at 60% opacity as a shadow. save and restore keep that
    // opacity from reaching the real symbol.
    p.setOpacity(0.6);
    symbols::paint(p, m_symbol, box.translated(0, 1), QColor(0, 0, 0));
    p.restore();
    symbols::paint(p, m_symbol, box, ink);
  } else if (!text().isEmpty()) {
    QStringList lines = captionLines();
    for (QString& l : lines) l = l.trimmed();
    QFont f = font();
    // Shrink the caption rather than cut it.
    for (;;) {
      const QFontMetricsF fm(f);
      qreal w = 0;
      for (const QString& l : lines) w = qMax(w, fm.horizontalAdvance(l));
      const qreal h = fm.height() * lines.size();
      const int px = f.pixelSize();
      if ((w <= body.width() - 8 && h <= body.height() - 2) || px <= 7) break;
      f.setPixelSize(px - 1);
    }
    p.setFont(f);
    const QFontMetricsF fm(f);
    const qreal lineH = fm.height();
    // Centres the whole block of lines vertically.
    qreal y = body.center().y() - lineH * lines.size() / 2.0 + shift;
    for (const QString& l : lines) {
      // Each line is centred in a full-width strip, with a dark copy 1 px below it.
      const QRectF lr(body.left() + shift, y, body.width(), lineH);
      p.setPen(QColor(0, 0, 0, 190));
      p.drawText(lr.translated(0, 1), Qt::AlignCenter, l);
      p.setPen(ink);
      p.drawText(lr, Qt::AlignCenter, l);
      y += lineH;
    }
  }

  // Keyboard focus: a bright ring inside the edge, clear on the dark face.
  if (hasFocus()) {
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 196, 0), 2.0));
    // The ring sits 1.5 px inside the outer edge, so it stays on the body.
    p.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
  }
}
