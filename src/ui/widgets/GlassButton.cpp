/*
 * Draws a button in layers from its own state on each paint: a recess, a glass body tinted by
 * hover and press, light in the lower glass, a gloss over the upper half, then the symbol or text
 * and an outline. Checked counts as pressed and also lights the symbol and adds a green glow;
 * keyboard focus adds an amber ring. Hover is tracked by the enter and leave handlers.
 */
#include "ui/widgets/GlassButton.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/widgets/SymbolPainter.h"
#include "ui/widgets/Theme.h"

GlassButton::GlassButton(Symbol s, QWidget* parent)
    : QAbstractButton(parent), m_symbol(s), m_symbolColor(225, 230, 236) {
  setFont(theme::faceFont());
  // Clicks do not take focus, so the focus ring appears only after tabbing to the button.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

void GlassButton::setSymbol(Symbol s) {
  if (s == m_symbol) return;
  m_symbol = s;
  update();
}

GlassButton::Symbol GlassButton::symbol() const { return m_symbol; }

void GlassButton::setSymbolColor(const QColor& c) {
  if (c == m_symbolColor) return;
  m_symbolColor = c;
  update();
}

QColor GlassButton::symbolColor() const { return m_symbolColor; }

QSize GlassButton::sizeHint() const {
  if (m_symbol == Symbol::None && !text().isEmpty())
    return {fontMetrics().horizontalAdvance(text()) + 24, 24};
  return {26, 26};
}

void GlassButton::enterEvent(QEnterEvent* e) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(e);
}

void GlassButton::leaveEvent(QEvent* e) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void GlassButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Below 4 pixels there is no room for the rim and body.
  if (all.width() < 4 || all.height() < 4) return;

  // Round when about square, a pill otherwise.
  const bool round = qAbs(width() - height()) <= qMin(width(), height()) / 4;
  QRectF outer = all;
  if (round) {
    const qreal side = qMin(all.width(), all.height());
    // A round button uses the largest centred square, so a slightly oblong one still draws a
    // circle.
    outer = QRectF(all.center().x() - side / 2, all.center().y() - side / 2, side, side);
  }
  auto shape = [&](const QRectF& r) {
    QPainterPath path;
    if (round)
      path.addEllipse(r);
    else
      path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return path;
  };

  // Checked buttons are drawn pressed as well.
  const bool down = isDown() || isChecked();
  const bool enabled = isEnabled();
  const qreal ext = qMin(outer.width(), outer.height());

  // Seat: the recess the button sits in, dark above and lit below.
  QLinearGradient seat(outer.topLeft(), outer.bottomLeft());
  seat.setColorAt(0.0, QColor(4, 4, 6));
  seat.setColorAt(1.0, QColor(96, 100, 108));
  p.setPen(Qt::NoPen);
  p.setBrush(seat);
  p.drawPath(shape(outer));

  // Glass body.
  const qreal rim = qMax<qreal>(1.2, ext * 0.07);
  const QRectF body = outer.adjusted(rim, rim, -rim, -rim);
  QColor top(58, 64, 74), mid(24, 27, 32), bottom(8, 9, 11);
  if (m_hover && enabled) {
    top = top.lighter(130);
    mid = mid.lighter(130);
  }
  // Applied after the hover tint, so a hovered press is lightened and then darkened.
  if (down) {
    top = top.darker(140);
    mid = mid.darker(130);
  }
  QLinearGradient bg(body.topLeft(), body.bottomLeft());
  bg.setColorAt(0.0, top);
  bg.setColorAt(0.5, mid);
  bg.setColorAt(1.0, bottom);
  p.setBrush(bg);
  p.drawPath(shape(body));

  // Light caught in the lower half of the glass.
  QRadialGradient inner(QPointF(body.center().x(), body.bottom()), body.height() * (round ? 0.7 : 0.9));
  inner.setColorAt(0.0, QColor(120, 170, 220, down ? 40 : 70));
  inner.setColorAt(1.0, QColor(120, 170, 220, 0));
  p.setBrush(inner);
  p.drawPath(shape(body));

  // Glossy highlight over the upper half.
  const QRectF hl(body.left() + body.width() * (round ? 0.16 : 0.04), body.top() + body.height() * 0.04,
                  body.width() * (round ? 0.68 : 0.92), body.height() * 0.48);
  QLinearGradient gloss(hl.topLeft(), hl.bottomLeft());
  gloss.setColorAt(0.0, QColor(255, 255, 255, down ? 60 : 105));
  gloss.setColorAt(1.0, QColor(255, 255, 255, 6));
  p.setBrush(gloss);
  p.drawPath(shape(hl));

  // Symbol or text.
  // A checked button shows its symbol lit.
  const QColor ink = !enabled ? QColor(110, 114, 120) : isChecked() ? theme::lime() : m_symbolColor;
  if (isChecked() && enabled) {
    QRadialGradient halo(body.center(), qMin(body.width(), body.height()) * 0.5);
    halo.setColorAt(0.0, QColor(0, 255, 0, 60));
    halo.setColorAt(1.0, QColor(0, 255, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawPath(shape(body));
  }
  // A pressed face moves its content 0.6 pixels down and right.
  const qreal shift = down ? 0.6 : 0.0;
  if (m_symbol != Symbol::None) {
    // The symbol box is 42% of the button's shorter side, about 10.9 pixels on a 26-pixel button.
    const qreal s = ext * 0.42;
    const QRectF box(body.center().x() - s / 2 + shift, body.center().y() - s / 2 + shift, s, s);
    // A soft dark halo keeps the symbol readable on the highlight.
    p.save();
    p.setOpacity(0.55);
    symbols::paint(p, m_symbol, box.translated(0, 1), QColor(0, 0, 0));
    p.restore();
    symbols::paint(p, m_symbol, box, ink);
  } else if (!text().isEmpty()) {
    p.setFont(font());
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(body.translated(shift, shift + 1), Qt::AlignCenter, text());
    p.setPen(ink);
    p.drawText(body.translated(shift, shift), Qt::AlignCenter, text());
  }

  // Thin dark outline to separate from the face.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
  p.drawPath(shape(body));

  // Keyboard focus: a bright ring inside the edge, clear on the dark face.
  if (hasFocus()) {
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 196, 0), 2.0));
    p.drawPath(shape(outer.adjusted(1.5, 1.5, -1.5, -1.5)));
  }
}
