/*
 * A plain-text QLabel that reports presses and in-bounds releases as signals, and can draw its
 * text on one line. With fitting on, paintEvent takes its font size and text from shown(): a
 * centred label shrinks its font down to kMinFitPixels to show the whole text; if no size fits, or
 * the label is not centred, the base size is used and the text is elided at the right.
 */
#include "ui/ClickLabel.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>

ClickLabel::ClickLabel(const QString &text, QWidget *parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(text);
}

void ClickLabel::setFitText(bool on) {
  fit_ = on;
  update();
}

ClickLabel::Shown ClickLabel::shown() const {
  ensurePolished();  // the style sheet's font and padding count
  Shown s;
  const QString t = text();
  QFont f = font();
  // A font set in points has pixelSize -1, so the size is taken from QFontInfo.
  const int base = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
  s.pixelSize = base;
  s.text = t;
  const int room = contentsRect().width() - 2 * margin();
  if (alignment() & Qt::AlignHCenter) {
    for (int px = base; px >= kMinFitPixels; --px) {
      f.setPixelSize(px);
      if (QFontMetrics(f).horizontalAdvance(t) <= room) {
        s.pixelSize = px;
        s.centred = true;
        return s;
      }
    }
  }
  f.setPixelSize(base);
  const QFontMetrics fm(f);
  if (fm.horizontalAdvance(t) > room) {
    s.text = fm.elidedText(t, Qt::ElideRight, room);
    s.whole = false;
  }
  return s;
}

void ClickLabel::paintEvent(QPaintEvent *e) {
  if (!fit_) {
    QLabel::paintEvent(e);
    return;
  }
  QFrame::paintEvent(e);  // frame; the style sheet's background is already drawn
  const Shown s = shown();
  QPainter p(this);
  QFont f = font();
  f.setPixelSize(s.pixelSize);
  p.setFont(f);
  p.setPen(palette().color(foregroundRole()));
  const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  const Qt::Alignment v = alignment() & Qt::AlignVertical_Mask;
  p.drawText(r, int((s.centred ? Qt::AlignHCenter : Qt::AlignLeft) | (v ? v : Qt::AlignVCenter)) | Qt::TextSingleLine,
             s.text);
}

void ClickLabel::mousePressEvent(QMouseEvent *e) {
  emit mouseDown(e);
  QLabel::mousePressEvent(e);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *e) {
  // A release outside the label, after dragging off it, emits no click.
  if (rect().contains(e->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(e);
}
