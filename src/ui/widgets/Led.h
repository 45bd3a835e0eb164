#pragma once
// A round painted LED: dark maroon when off, its lit colour when on.

#include <QColor>
#include <QWidget>

class Led : public QWidget {
  Q_OBJECT
 public:
  explicit Led(QWidget* parent = nullptr);

  void setLitColor(const QColor&);
  QColor litColor() const;

  void setLit(bool);
  bool isLit() const;
  void toggle();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QColor m_litColor;
  bool m_lit = false;
};
