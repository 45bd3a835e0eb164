#pragma once
// A horizontal slider drawn for the dark face: a recessed groove, a lit fill
// up to the value and a small glossy thumb. Clicking the groove moves the
// thumb there.

#include <QSlider>

class TrackBar : public QSlider {
  Q_OBJECT
 public:
  explicit TrackBar(int minimum, int maximum, int position, QWidget* parent = nullptr);

  int position() const { return value(); }
  void setPosition(int v) { setValue(v); }  // valueChanged only when it differs

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QRectF grooveRect() const;
  QRectF thumbRect() const;
  int valueAt(qreal x) const;

  bool m_hover = false;
};
