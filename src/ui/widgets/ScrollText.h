#pragma once
// The scrolling title: lime text on black moving right to left one step
// every 60 ms while active. The text is drawn once into a pixmap; a step only
// moves it. The timer runs only while the control is active, visible and has
// something to show.

#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QMouseEvent;

class ScrollText : public QWidget {
  Q_OBJECT
 public:
  explicit ScrollText(QWidget* parent = nullptr);

  static constexpr int kIntervalMs = 60;

  void setLines(const QStringList&);  // the lines are joined with a space
  QStringList lines() const;
  void clearLines();
  QString text() const;  // the joined lines

  void setActive(bool);  // scrolling on or off
  bool isActive() const;

  bool isScrolling() const;  // the step timer runs
  int offset() const;        // pixels scrolled so far in the current round

  // Pixels moved per step (default 2).
  void setStep(int);
  int step() const;

  // Moves the text one step; the timer calls this, tests may too.
  void advance();

  QSize sizeHint() const override;

 signals:
  void mousePressed(QMouseEvent*);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  void updateTimer();
  void renderText();
  int period() const;

  QStringList m_lines;
  QString m_text;
  bool m_active = false;
  bool m_shown = false;  // between a show and a hide event (minimising counts as hidden)
  int m_offset = 0;
  int m_step = 2;
  QTimer m_timer;
  QPixmap m_rendered;
  int m_textWidth = 0;
};
