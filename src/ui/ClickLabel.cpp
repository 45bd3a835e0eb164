#include "ui/ClickLabel.h"

#include <QMouseEvent>

void ClickLabel::mousePressEvent(QMouseEvent *e) {
  emit mouseDown(e);
  QLabel::mousePressEvent(e);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *e) {
  if (rect().contains(e->position().toPoint())) emit clicked();
  QLabel::mouseReleaseEvent(e);
}
