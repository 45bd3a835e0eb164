#pragma once
// A timer with the old desktop semantics the handlers rely on: enabling a
// running timer does not restart its period; a new interval restarts the
// period of a running timer; an interval of 0 never fires.
//
// A timer whose handler only shows something in one widget can follow that
// widget (any QObject that gets show and hide events): it then ticks only
// while the widget is shown (not on a hidden page, not in a minimised
// window), and isEnabled() stays as the handlers set it.
// Created and used on the UI thread; QtCore only, so the core's classes own
// their timers too.
#include <QObject>
#include <QPointer>
#include <QTimer>

class IntervalTimer : public QObject {
  Q_OBJECT
 public:
  explicit IntervalTimer(int intervalMs, QObject *parent = nullptr);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on);
  int interval() const { return interval_; }
  void setInterval(int ms);
  // Runs the handler now, as if the period had elapsed (tests fire timers by hand).
  void trigger() { emit timeout(); }
  bool isTicking() const { return timer_.isActive(); }
  // Ticks only while w is shown (between its show and hide events, the
  // window system's for minimising included); w's "visible" property says
  // whether it is shown now.
  void followVisibilityOf(QObject *w);

 signals:
  void timeout();

 protected:
  bool eventFilter(QObject *watched, QEvent *e) override;

 private:
  void sync();
  QTimer timer_;
  int interval_;
  bool enabled_ = false;
  QPointer<QObject> followed_;
  bool followedShown_ = true;
};
