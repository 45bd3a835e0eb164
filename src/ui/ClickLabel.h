#pragma once
// A label that reports clicks and mouse presses (pictures, drag labels).
#include <QLabel>

class QMouseEvent;

class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();                  // a press and release inside the label
  void mouseDown(QMouseEvent *);   // every press, before the label handles it

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
};
