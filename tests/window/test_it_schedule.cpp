// A scheduled stream recording on the local station through the real engine:
// it starts at its time, lives through a 20 s outage of the source (the
// watchdog reconnects and the recording goes on) and stops at its end with
// its CUE sheet. The schedule's clock is the test's; only the outage is real.
#include <gtest/gtest.h>

#include <QDir>

#include "core/StreamRecorder.h"
#include "RealWindow.h"
#include "window/ScheduleRunner.h"

TEST(ScheduledRecordingOnLocalStation, SurvivesAnOutageAndStopsOnTimeWithItsCueSheet) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Show - Opening"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  rw.open("mp3", 1, "Show - Opening");
  QDateTime clock = QDateTime(QDate(2030, 6, 3), QTime(19, 59));
  ScheduleRunner &runner = w.scheduleRunner();
  runner.setClock([&clock] { return clock; });
  runner.tick();
  ScheduleEntry e;
  e.station = "Local";
  e.url = QString::fromStdString(station.url());
  e.date = QDate(2030, 6, 3);
  e.start = QTime(20, 0);
  e.minutes = 60;
  ASSERT_TRUE(runner.putEntry(e));

  clock = QDateTime(QDate(2030, 6, 3), QTime(20, 0, 1));
  runner.tick();
  ASSERT_TRUE(QTest::qWaitFor([&] { runner.tick(); return w.Timer2->isEnabled(); }, 20000));
  EXPECT_EQ(runner.runningEntry(), 0);
  const QString first = w.streamRecorder().StreamRecordName;
  QTest::qWait(2000);

  // The source goes away for 20 seconds; the watchdog brings the station back.
  ASSERT_TRUE(station.stopSource());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.watchdog().Timer5->isEnabled(); }, 20000));
  QTest::qWait(20000);
  ASSERT_TRUE(station.startSource({}, "Show - Back"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (w.watchdog().Timer5->isEnabled()) w.watchdog().Timer5->trigger();
        return w.Timer2->isEnabled() && w.trackRecorder().TrackTitle == "Show - Back";
      },
      60000));
  EXPECT_EQ(runner.runningEntry(), 0);
  const QString second = w.streamRecorder().StreamRecordName;
  QTest::qWait(3000);

  clock = QDateTime(QDate(2030, 6, 3), QTime(21, 0));
  runner.tick();
  EXPECT_EQ(runner.runningEntry(), -1);
  EXPECT_FALSE(w.Timer2->isEnabled()) << "stopped on time";
  w.recorderJobs().waitIdle();
  rw.window.reset();

  // Each part of the recording decodes and has its CUE sheet.
  for (const QString &name : {first, second}) {
    const QString base = rw.appDir() + "record stream/" + name;
    EXPECT_GT(decodedSeconds(base + ".mp3"), 1.0) << name.toStdString();
    const QStringList cue = textfile::readLines(base + ".cue").value_or(QStringList());
    EXPECT_GE(cue.size(), 7) << name.toStdString();
  }
}
