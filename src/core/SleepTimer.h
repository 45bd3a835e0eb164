#pragma once
// The sleep timer: armed for a number of minutes, it acts once when the wait
// is over (the window mutes, unmutes or starts the station) and disarms.
//
// Promises:
// - armed() is the one fact "the sleep timer is armed"; it changes only
//   through arm(), disarm(), toggle() and the expiry, each announced by
//   armedChanged(armed, seconds) (seconds: the length of the wait, for the
//   count-down; 0 when disarmed);
// - arm(minutes) takes the minutes as typed: a text that is not a whole
//   number of at least 0 is refused with message("Неверное число минут."),
//   more than kMaxMinutes (a wait that would not fit a timer interval) with
//   the too-large message; a refusal changes nothing (Timer4 keeps its
//   interval, nothing is announced). 0 minutes arms a timer that never
//   fires: armed until disarmed;
// - when Timer4 fires, it is switched off first (a tick that comes while the
//   action runs the event loop cannot act a second time), expired() is
//   emitted once while still armed, then the timer disarms;
// - setInterval() (the minutes setting) restarts an armed timer's wait with
//   the new length from that moment, and announces nothing.
//
// Who calls: the window's sleep buttons (toggle), the minutes setting
// (setInterval); the window shows armedChanged() (indicators, count-down
// clocks) and acts on expired(). Tests fire Timer4 by hand.
// Thread: a QObject of the UI thread.
#include <QObject>
#include <QString>
#include <climits>

#include "core/IntervalTimer.h"

namespace core {

class SleepTimer : public QObject {
  Q_OBJECT
 public:
  // The most minutes whose wait in ms still fits a timer interval.
  static constexpr qint64 kMaxMinutes = INT_MAX / 60000;  // kMaxSleepMinutes of the settings

  explicit SleepTimer(QObject *parent = nullptr);

  // The sleep timer's clock (object name "Timer4"); its timeout is the expiry.
  IntervalTimer *const Timer4;

  bool armed() const { return armed_; }
  // Disarms when armed, else arms for the minutes given.
  void toggle(const QString &minutes);
  // Arms for the minutes given (as typed); false, with a message, when refused.
  bool arm(const QString &minutes);
  void disarm();
  // The wait, in ms, for the minutes setting.
  void setInterval(int ms) { Timer4->setInterval(ms); }

 signals:
  void armedChanged(bool armed, int seconds);
  // The wait is over: the one action of this arming.
  void expired();
  // A text for the user (a refused number of minutes).
  void message(const QString &text);

 private:
  void expire();
  bool armed_ = false;
};

}  // namespace core
