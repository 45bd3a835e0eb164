#pragma once
// The time of day as HH:MM:SS in seven-segment digits. It ticks once a
// second, on the second, and only while it is visible.

#include <QColor>
#include <QTimer>
#include <QWidget>

class DigitalClock : public QWidget {
  Q_OBJECT
 public:
  explicit DigitalClock(QWidget* parent = nullptr);

  QString text() const;      // what the clock shows, "HH:MM:SS"
  bool isTicking() const;    // its timer runs (only while visible)

  void setDigitColor(const QColor&);
  QColor digitColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void refresh();
  void scheduleNext();

  QTimer m_timer;
  QString m_text;
  QColor m_color;
};
