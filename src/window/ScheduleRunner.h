#pragma once
// The window's scheduled recordings: keeps data/schedule.ini, shows it on the
// SCHEDULE settings page, and runs its entries.
//
// At an entry's start the runner opens the entry's station (what played before
// is remembered), starts the entry's recording once the station plays (RECORD
// STREAM or RECORD GROUP), stops it at the end as its button would, and plays
// the previous station again when one was playing. Each step is said in the
// title area. An entry that came due while the program was closed or the
// computer slept is told as missed, never recorded late. A start that comes
// while another scheduled recording runs waits for it to end, and is dropped
// (told as missed) when its own end has passed by then. The watchdog keeps
// the running recording's station connected; the runner only watches times.
//
// Owned by the window, used on its thread only. Time comes from a clock the
// tests can replace; tick() is called by a one-second timer.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "recording/Schedule.h"

class TZUNO_VORTAK;
class QListWidget;
class QTimer;
class QWidget;

class ScheduleRunner {
 public:
  using Clock = std::function<QDateTime()>;
  explicit ScheduleRunner(TZUNO_VORTAK *window);

  // Loads the file, tells the entries missed since the last run, and starts
  // watching. Called once the window has started.
  void start();
  // Remembers until when the schedule was watched (the file's checked time).
  void stop();
  void tick();
  void setClock(Clock clock) { clock_ = std::move(clock); }

  const std::vector<ScheduleEntry> &entries() const { return schedule_.entries; }
  // Adds or replaces (index >= 0) an entry and saves the file. False, with the
  // reason told, when the entry is incomplete or the file could not be saved;
  // an overlap is accepted and told (the later start waits).
  bool putEntry(const ScheduleEntry &entry, int index = -1);
  bool removeEntry(int index);

  // The running scheduled recording's entry, or -1.
  int runningEntry() const { return running_ ? running_->occurrence.entry : -1; }
  bool waiting() const { return !waiting_.empty(); }
  // The last step said in the title area (also shown under the page's list).
  const QString &status() const { return status_; }

  // The SCHEDULE page for the settings pager (built once).
  QWidget *page();

 private:
  struct Run {
    ScheduleOccurrence occurrence;
    ScheduleEntry entry;
    bool recording = false;  // the recording was started
    QString previousName, previousUrl;
    bool previousPlaying = false;
  };
  QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
  void begin(const ScheduleOccurrence &o);
  void finish();
  void save();
  void refreshList();
  void say(const QString &text);
  void editDialog(int index);
  QString describe(const ScheduleEntry &e) const;

  TZUNO_VORTAK *w_;
  QString path_;
  Schedule schedule_;
  Clock clock_;
  QDateTime watchedUntil_;
  std::optional<Run> running_;
  std::vector<ScheduleOccurrence> waiting_;
  QTimer *timer_ = nullptr;
  QWidget *page_ = nullptr;
  QListWidget *list_ = nullptr;
  class QLabel *statusLabel_ = nullptr;
  QString status_;
  bool started_ = false;
};
