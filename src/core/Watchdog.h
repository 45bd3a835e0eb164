#pragma once
// The reconnect watchdog: after a download end or a failed opening it asks,
// at every tick of Timer5, whether the lost station can be reached, and once
// it can, it stops and asks for that station to be opened again.
//
// Promises:
// - armed (arm()), Timer5 ticks every interval (30000 ms until setInterval();
//   an interval of 0 never fires); arming an armed watchdog does not restart
//   its period;
// - a tick while the online check says no changes nothing: the watchdog stays
//   armed and asks again at the next tick, without limit;
// - a tick while it says yes disarms first, then emits reopen(url, name) of
//   the station opened last (stationOpened()), or play() when none was opened
//   yet: one request per such tick. The online check is asked about the
//   station to reopen, or, when none was opened, about the station Play would
//   open (setPlayUrlSource());
// - a failed reopening is reported back with arm(), so a station that keeps
//   failing is retried at every interval.
//
// Who calls: the window arms it when a download ends or an opening fails,
// tells it every station it opens (stationOpened), sets the interval from the
// reconnect delay setting, and connects reopen()/play() to Play. Tests fire
// Timer5 by hand (trigger()) with a fake online check.
// Thread: a QObject of the UI thread; the online check runs on that thread.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

#include "core/IntervalTimer.h"

namespace core {

class Watchdog : public QObject {
  Q_OBJECT
 public:
  // True when a station at this URL may be reached now.
  using OnlineCheck = std::function<bool(const QString &stationUrl)>;

  explicit Watchdog(QObject *parent = nullptr);

  // The watchdog's clock (object name "Timer5"); its timeout is tick().
  IntervalTimer *const Timer5;

  void arm() { Timer5->setEnabled(true); }
  void disarm() { Timer5->setEnabled(false); }
  bool armed() const { return Timer5->isEnabled(); }
  // The wait between two checks, in ms (0: never checks).
  void setInterval(int ms) { Timer5->setInterval(ms); }
  int interval() const { return Timer5->interval(); }

  // The station opened last (its URL as handed to the engine, and its name):
  // what a reconnect reopens, whatever is selected meanwhile.
  void stationOpened(const QByteArray &url, const QString &name);
  const QByteArray &lastOpenedUrl() const { return lastOpenedUrl_; }
  const QString &lastOpenedName() const { return lastOpenedName_; }

  // The online check; an empty function restores the program's own
  // (IsInternetConnected: the system reports a connection, cannot tell, or
  // the station is on this machine).
  void setOnlineCheck(OnlineCheck check);
  // The URL Play would open now, asked only while no station was opened yet.
  void setPlayUrlSource(std::function<QString()> source) { playUrl_ = std::move(source); }

  // One check, as a tick of Timer5 runs it.
  void tick();

 signals:
  // Online again: open this station (the one lost).
  void reopen(const QByteArray &url, const QString &name);
  // Online again, and no station was opened yet: Play.
  void play();

 private:
  QByteArray lastOpenedUrl_;
  QString lastOpenedName_;
  OnlineCheck online_;
  std::function<QString()> playUrl_;
};

}  // namespace core
