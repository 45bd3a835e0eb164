#pragma once
// A countdown in seven-segment digits: MM:SS, or H:MM:SS from an hour up.
// It keeps counting while hidden (so it is right when shown again) and
// repaints only while visible.

#include <QColor>
#include <QTimer>
#include <QWidget>

class CountdownClock : public QWidget {
  Q_OBJECT
 public:
  explicit CountdownClock(QWidget* parent = nullptr);

  void start(int seconds);  // negative counts as 0; 0 shows 00:00 and does not run
  void stop();              // freezes the display where it is
  bool running() const;
  int remainingSeconds() const;

  QString text() const;  // what the clock shows

  // One second passes. The clock's own timer calls this every second while
  // running; tests may call it directly.
  void tick();

  void setDigitColor(const QColor&);
  QColor digitColor() const;

  static QString format(int seconds);

  QSize sizeHint() const override;

 signals:
  void finished();  // reached 00:00

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QTimer m_timer;
  int m_remaining = 0;
  QColor m_color;
};
