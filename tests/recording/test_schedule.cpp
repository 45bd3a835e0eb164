// The schedule of recordings: its file, and what is due, missed or
// overlapping at a given time (a clock passed in, no waiting).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "recording/Schedule.h"
#include "storage/TextFile.h"

namespace {

QDateTime at(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

ScheduleEntry once(const char *date, const char *time, int minutes, ScheduleMode mode = ScheduleMode::Stream) {
  ScheduleEntry e;
  e.station = "Local; One";
  e.url = "http://127.0.0.1:8000/stream.mp3?a=1%20b;c";
  e.date = QDate::fromString(date, "yyyy-MM-dd");
  e.start = QTime::fromString(time, "HH:mm");
  e.minutes = minutes;
  e.mode = mode;
  return e;
}

ScheduleEntry weekly(int days, const char *time, int minutes) {
  ScheduleEntry e = once("", time, minutes, ScheduleMode::Group);
  e.weekdays = days;
  return e;
}

constexpr int kMon = 1, kWed = 4, kSun = 64;

}  // namespace

TEST(Schedule, LinesRoundTripAndMalformedLinesAreReported) {
  Schedule s;
  s.entries = {once("2026-12-24", "20:00", 90), weekly(kMon | kWed, "07:30", 5)};
  s.checked = at("2026-12-13T12:00:00");
  const QStringList lines = scheduleToLines(s);
  EXPECT_EQ(lines.value(0), "checked;2026-12-13T12:00:00");
  EXPECT_EQ(lines.value(1), "2026-12-24;20:00;90;stream;Local%3B One;http://127.0.0.1:8000/stream.mp3?a=1%2520b%3Bc");
  EXPECT_EQ(lines.value(2), "mon,wed;07:30;5;group;Local%3B One;http://127.0.0.1:8000/stream.mp3?a=1%2520b%3Bc");
  QStringList bad;
  const Schedule back = scheduleFromLines(lines + QStringList{"garbage", "xyz;20:00;5;stream;A;http://x", "2026-01-01;25:00;5;stream;A;u",
                                                             "2026-01-01;20:00;0;stream;A;u", "mon;20:00;5;tape;A;u", ""},
                                          &bad);
  EXPECT_EQ(back.entries, s.entries);
  EXPECT_EQ(back.checked, s.checked);
  EXPECT_EQ(bad.size(), 5);
  EXPECT_EQ(s.entries[1].whenText(), "Mon, Wed 07:30");
  EXPECT_EQ(weekly(127, "06:00", 5).whenText(), "Daily 06:00");
}

TEST(Schedule, FileSurvivesARestartAndAFailedWrite) {
  QTemporaryDir dir;
  const QString path = dir.filePath("schedule.ini");
  Schedule s, loaded;
  EXPECT_TRUE(loadSchedule(path, &loaded)) << "no file yet: an empty schedule";
  EXPECT_TRUE(loaded.entries.empty());
  s.entries = {weekly(kSun, "23:30", 60)};
  ASSERT_TRUE(saveSchedule(path, s));
  ASSERT_TRUE(loadSchedule(path, &loaded));
  EXPECT_EQ(loaded.entries, s.entries);
  // A write that cannot happen (the folder is gone) gives a clear failure.
  QString why;
  EXPECT_FALSE(saveSchedule(dir.filePath("gone/schedule.ini"), s, &why));
  EXPECT_FALSE(why.isEmpty());
  // A write that fails part-way (a full disk) goes through the same safe
  // replace, whose own tests cover every failing byte.
  ASSERT_TRUE(loadSchedule(path, &loaded));
  EXPECT_EQ(loaded.entries, s.entries);
}

TEST(Schedule, DueMissedAndNeverLate) {
  const std::vector<ScheduleEntry> entries = {once("2026-12-14", "20:00", 60), weekly(kMon, "08:00", 30)};
  // 2026-12-14 is a Monday.
  struct Case {
    const char *since, *now;
    int due, missed;
  } cases[] = {
      {"2026-12-14T19:59:00", "2026-12-14T20:00:00", 1, 0},  // on time
      {"2026-12-14T19:59:00", "2026-12-14T20:01:30", 1, 0},  // a tick a little late: still due
      {"2026-12-14T19:00:00", "2026-12-14T20:30:00", 0, 1},  // the computer slept through the start
      {"2026-12-13T22:00:00", "2026-12-15T09:00:00", 0, 2},  // the program was closed
      {"2026-12-14T20:00:00", "2026-12-14T20:01:00", 0, 0},  // already looked at
      {"", "2026-12-14T20:00:00", 0, 0},                     // first start ever
      {"2026-12-21T07:59:30", "2026-12-21T08:00:10", 1, 0},  // the next Monday
  };
  for (const Case &c : cases) {
    const ScheduleDecision d = decideSchedule(entries, at(c.since), at(c.now));
    EXPECT_EQ(int(d.due.size()), c.due) << c.since << " .. " << c.now;
    EXPECT_EQ(int(d.missed.size()), c.missed) << c.since << " .. " << c.now;
  }
  const ScheduleDecision d = decideSchedule(entries, at("2026-12-14T19:59:00"), at("2026-12-14T20:00:00"));
  ASSERT_EQ(d.due.size(), 1u);
  EXPECT_EQ(d.due[0].entry, 0);
  EXPECT_EQ(d.due[0].end(), at("2026-12-14T21:00:00"));
}

TEST(Schedule, OverlapsAreFound) {
  const QDateTime now = at("2026-12-13T12:00:00");
  const std::vector<ScheduleEntry> entries = {once("2026-12-14", "20:00", 60), weekly(kWed, "23:30", 60)};
  EXPECT_EQ(overlappingEntry(entries, once("2026-12-14", "20:30", 10), now), 0);
  EXPECT_EQ(overlappingEntry(entries, once("2026-12-14", "21:00", 10), now), -1) << "starts as the other ends";
  EXPECT_EQ(overlappingEntry(entries, weekly(kMon, "19:00", 61), now), 0);
  EXPECT_EQ(overlappingEntry(entries, once("2026-12-17", "00:10", 5), now), 1) << "across midnight";
  EXPECT_EQ(overlappingEntry(entries, once("2026-12-14", "20:30", 10), now, 0), -1) << "the entry being edited";
}
