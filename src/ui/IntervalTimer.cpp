#include "ui/IntervalTimer.h"

IntervalTimer::IntervalTimer(int intervalMs, QObject *parent) : QObject(parent), interval_(intervalMs) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &IntervalTimer::timeout);
}

void IntervalTimer::setEnabled(bool on) {
  if (on == enabled_) return;  // enabling a running timer keeps its period
  enabled_ = on;
  sync();
}

void IntervalTimer::setInterval(int ms) {
  if (ms < 0) ms = 0;
  interval_ = ms;
  timer_.stop();  // a new interval restarts the period
  sync();
}

void IntervalTimer::sync() {
  if (enabled_ && interval_ > 0) {
    if (!timer_.isActive()) timer_.start(interval_);
  } else {
    timer_.stop();
  }
}
