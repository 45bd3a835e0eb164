#pragma once
// An analog VU-style needle meter for a level of 0..32768. The scale, face and
// glass are drawn once per size; a new value repaints only when the needle
// would move on screen, and only the strip the needle leaves and enters.

#include <QPixmap>
#include <QWidget>

class NeedleMeter : public QWidget {
  Q_OBJECT
 public:
  explicit NeedleMeter(QWidget* parent = nullptr);

  static constexpr int kMaximum = 32768;

  void setValue(int);  // clamped to 0..32768
  int value() const;

  // The needle position currently drawn, in steps along the scale (changes
  // only when the needle moves visibly).
  int drawnStep() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  struct Geometry {
    QPointF pivot;
    qreal radius = 0;  // of the main scale arc
  };
  Geometry geometry() const;
  int stepFor(int value) const;
  QRect needleBounds(int step) const;  // what the needle at `step` paints, shadow included
  void rebuildCache();

  int m_value = 0;
  int m_step = 0;
  int m_steps = 400;
  QPixmap m_face;   // everything under the needle
  QPixmap m_glass;  // shroud and glass over the needle
};
