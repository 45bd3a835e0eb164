#pragma once
// A timer with the old desktop semantics the handlers rely on: enabling a
// running timer does not restart its period; a new interval restarts the
// period of a running timer; an interval of 0 never fires.
#include <QObject>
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

 signals:
  void timeout();

 private:
  void sync();
  QTimer timer_;
  int interval_;
  bool enabled_ = false;
};
