#pragma once
// A rotary volume knob, 0..120 (design value 100). Dragging turns it: round
// the centre when grabbed on its rim, up and down when grabbed near the
// middle. The mouse wheel and the arrow keys turn it in single steps.

#include <QWidget>

class VolumeWheel : public QWidget {
  Q_OBJECT
 public:
  explicit VolumeWheel(QWidget* parent = nullptr);

  int position() const;
  void setPosition(int);  // clamped to 0..120; emits positionChanged only when the value differs
  int minimum() const;
  int maximum() const;

  QSize sizeHint() const override;

 signals:
  void positionChanged(int);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  qreal angleOf(QPointF pt) const;  // degrees clockwise from straight up

  int m_position = 100;
  bool m_dragging = false;
  bool m_circular = false;
  QPointF m_lastPos;
  qreal m_dragRest = 0;  // fraction of a step carried between mouse moves
  int m_wheelRest = 0;   // wheel delta not yet turned into steps
};
