#pragma once
// Scheduled recordings: the entries of data/schedule.ini and the decisions
// made from them given a clock. Pure logic, no timers and no widgets.
//
// An entry records one station (its name and URL) for a number of minutes,
// as a stream recording or as a group recording into tracks, either once (a
// date and a time) or every week on a set of weekdays at a time. Times are
// local times of the computer.
//
// The file has one line per entry:
//   when;HH:mm;minutes;mode;station;url
// where `when` is a date (yyyy-MM-dd) or weekdays (mon,tue,wed,thu,fri,sat,sun
// joined by commas) and `mode` is stream or group; '%' and ';' inside the
// station and the URL are written as %25 and %3B. A line "checked;<ISO time>"
// remembers until when the program was watching the schedule, so entries that
// came due while it was closed are found as missed at the next start.
// Malformed lines are reported and kept out of the entries.
//
// Called on the window's thread; no state besides the values passed in.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

enum class ScheduleMode { Stream, Group };

struct ScheduleEntry {
  QString station;
  QString url;
  QDate date;           // a single recording when valid
  int weekdays = 0;     // otherwise every week: bit (d - 1) for Qt's day d (1 Monday .. 7 Sunday)
  QTime start;
  int minutes = 60;     // 1 .. 1440
  ScheduleMode mode = ScheduleMode::Stream;

  bool repeats() const { return !date.isValid(); }
  bool valid() const;
  // "Mon, Wed 20:00" / "2026-12-24 20:00", for lists.
  QString whenText() const;
  bool operator==(const ScheduleEntry &o) const = default;
};

// One start of an entry.
struct ScheduleOccurrence {
  int entry = -1;  // index into the entries
  QDateTime start;
  QDateTime end() const;
  int minutes = 0;
};

struct Schedule {
  std::vector<ScheduleEntry> entries;
  QDateTime checked;  // until when the program watched the schedule; invalid: never
};

// File lines and back. *bad receives the malformed lines (may be null).
QStringList scheduleToLines(const Schedule &schedule);
Schedule scheduleFromLines(const QStringList &lines, QStringList *bad = nullptr);

// data/schedule.ini through the project's safe text files. A missing file is
// an empty schedule; false (and the reason in *why) when it exists but cannot
// be read, or cannot be written (the old file then stays as it was).
bool loadSchedule(const QString &path, Schedule *out, QString *why = nullptr);
bool saveSchedule(const QString &path, const Schedule &schedule, QString *why = nullptr);

// The starts of every entry in (from, to], oldest first.
std::vector<ScheduleOccurrence> occurrencesBetween(const std::vector<ScheduleEntry> &entries, const QDateTime &from,
                                                   const QDateTime &to);

// What the schedule asks at `now`, the last look having been at `since`.
// A start in (since, now] is due when it is at most `graceSeconds` old (the
// recording then starts now and still ends on time), and missed when it is
// older: the program was closed or the computer slept. Never recorded late.
struct ScheduleDecision {
  std::vector<ScheduleOccurrence> due;
  std::vector<ScheduleOccurrence> missed;
};
ScheduleDecision decideSchedule(const std::vector<ScheduleEntry> &entries, const QDateTime &since,
                                const QDateTime &now, int graceSeconds = 120);

// The first entry (other than `ignore`) whose recordings overlap the
// candidate's in the weeks ahead of `now`, or -1. Used when an entry is added
// or edited: the later start would wait for the earlier recording to end.
int overlappingEntry(const std::vector<ScheduleEntry> &entries, const ScheduleEntry &candidate, const QDateTime &now,
                     int ignore = -1);
