/*
 * Keeps one QTimer in step with three conditions: enabled, a positive interval, and a shown
 * followed object. Each setter and the show/hide filter call sync(), which starts an idle timer
 * only when all three hold and stops it otherwise.
 */
#include "core/IntervalTimer.h"

#include <QEvent>
#include <QVariant>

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

void IntervalTimer::followVisibilityOf(QObject *w) {
  if (followed_) followed_->removeEventFilter(this);
  followed_ = w;
  // With no object to follow, the timer counts as shown.
  followedShown_ = !w || w->property("visible").toBool();
  if (w) w->installEventFilter(this);
  sync();
}

bool IntervalTimer::eventFilter(QObject *watched, QEvent *e) {
  if (watched == followed_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
    followedShown_ = e->type() == QEvent::Show;
    sync();
  }
  return QObject::eventFilter(watched, e);
}

void IntervalTimer::sync() {
  if (enabled_ && interval_ > 0 && followedShown_) {
    // An active timer is left alone, so re-syncing never restarts a running period.
    if (!timer_.isActive()) timer_.start(interval_);
  } else {
    timer_.stop();
  }
}
