// Scheduled recordings through the real window with the audio test double and
// a clock the test moves: an entry opens its station, records, lives through
// a lost connection and ends on time; missed and overlapping entries.
#include <gtest/gtest.h>

#include "WindowHarness.h"
#include "recording/Schedule.h"
#include "window/ScheduleRunner.h"

namespace {

// Builds a window over two stations, One at row 0 and Two at row 1, with empty favourite and
// waiting lists. Optional schedule lines are written before start, so the runner reads them at
// start-up. The test clock is handed to the runner only after start, so only later ticks read it.
struct Window : WindowHarness {
  explicit Window(const QStringList &schedule = {}) {
    writeLines("data/alllist.ini", {"One;http://one.example/live", "Two;http://two.example/live"});
    writeLines("data/favlist.ini", {"No favorites"});
    writeLines("data/waiting.ini", {"No waiting"});
    if (!schedule.isEmpty()) writeLines("data/schedule.ini", schedule);
    // First title the audio double reports for each stream it opens.
    audio.nextMeta = "StreamTitle='Artist - First';StreamUrl='';";
    start();
    pumpEvents();
    w().scheduleRunner().setClock([this] { return clock; });
  }
  ScheduleRunner &runner() { return w().scheduleRunner(); }
  // Moves the clock and lets the runner look.
  void at(const char *iso) {
    clock = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    // The first tick may begin opening a station. Waiting for that opening and draining events
    // before the second tick lets the runner act on what the opening left, such as starting the
    // recording once the station plays.
    runner().tick();
    waitOpening(w());
    pumpEvents();
    runner().tick();
    pumpEvents();
  }
  // Empty when PlayStream is 0; otherwise the URL the audio double holds for the playing stream.
  QString playing() { return w().player().PlayStream ? QString::fromStdString(audio.stream(w().player().PlayStream)->url) : QString(); }
  // Starting time of every Window. It is on the same day that entry() gives each entry, an hour
  // before the 20:00 entries the tests add.
  QDateTime clock = QDateTime::fromString("2026-12-14T19:00:00", Qt::ISODate);
};

// Makes an entry on that fixed day. The time is parsed as "HH:mm", so "20:00" with 30 minutes runs
// until 20:30.
ScheduleEntry entry(const char *station, const char *url, const char *time, int minutes, ScheduleMode mode) {
  ScheduleEntry e;
  e.station = station;
  e.url = url;
  e.date = QDate(2026, 12, 14);
  e.start = QTime::fromString(time, "HH:mm");
  e.minutes = minutes;
  e.mode = mode;
  return e;
}

}  // namespace

TEST(ScheduledRecording, StartsSurvivesALostConnectionAndEndsOnTimeThenThePreviousStationPlays) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  w.CheckBox12->setChecked(true);  // MP3
  h.w().stationLists().alllist.setSelected(1);
  w.LMDSpeedButton1Click();  // Two plays
  waitOpening(w);
  pumpEvents();
  ASSERT_EQ(h.playing(), "http://two.example/live");
  // The entry is added two minutes before it is due, so adding it must not start it.
  h.at("2026-12-14T19:58:00");
  ASSERT_TRUE(h.runner().putEntry(entry("One", "http://one.example/live", "20:00", 30, ScheduleMode::Stream)));
  pumpEvents();
  EXPECT_TRUE(h.messages().isEmpty()) << h.messages().join("|").toStdString();

  // One second before 20:00 nothing runs. One second after, entry 0 has opened One and started the
  // stream recording, whose encoder start is logged against the new play stream.
  h.at("2026-12-14T19:59:59");
  EXPECT_EQ(h.runner().runningEntry(), -1);
  h.at("2026-12-14T20:00:01");
  EXPECT_EQ(h.runner().runningEntry(), 0);
  EXPECT_EQ(h.playing(), "http://one.example/live");
  EXPECT_TRUE(w.Timer2->isEnabled()) << "the stream recording runs";
  w.recorderJobs().waitIdle();
  EXPECT_TRUE(h.audio.logged("EncodeStart " + std::to_string(w.player().PlayStream)));
  EXPECT_TRUE(h.runner().status().startsWith("Scheduled recording until 20:30")) << h.runner().status().toStdString();

  // The connection is lost; the watchdog brings the station back.
  h.audio.endDownload(w.player().PlayStream);
  pumpEvents();
  ASSERT_TRUE(w.watchdog().Timer5->isEnabled());
  // Triggering the watchdog by hand stands for its interval passing. The reopened station must
  // carry the running entry on, with the recording timer on again at the 20:10 look.
  w.watchdog().Timer5->trigger();
  waitOpening(w);
  pumpEvents();
  h.at("2026-12-14T20:10:00");
  EXPECT_EQ(h.playing(), "http://one.example/live");
  EXPECT_EQ(h.runner().runningEntry(), 0);
  EXPECT_TRUE(w.Timer2->isEnabled()) << "the recording resumed after the reconnect";

  // The end is start plus minutes: 20:00 + 30 gives 20:30, so 20:29:59 still runs and 20:30:00
  // ends it. Two, which played before the entry, is then reopened.
  h.at("2026-12-14T20:29:59");
  EXPECT_EQ(h.runner().runningEntry(), 0);
  h.at("2026-12-14T20:30:00");
  EXPECT_EQ(h.runner().runningEntry(), -1);
  EXPECT_FALSE(w.Timer2->isEnabled()) << "stopped as by its button";
  EXPECT_TRUE(h.runner().status().startsWith("Scheduled recording ended"));
  pumpEvents();
  EXPECT_EQ(h.playing(), "http://two.example/live") << "what played before plays again";
}

TEST(ScheduledRecording, MissedEntriesAreToldAtTheNextStartAndNeverRecordedLate) {
  // Closed for forty days: a daily recording and one the day before were missed.
  const QDate today = QDate::currentDate();
  // The "checked" line says the schedule was last watched forty days ago. A dated entry for
  // yesterday at 23:59 and a daily group entry at 00:01 fall in that gap, so start-up reports them
  // together in one message.
  Window h({"checked;" + QDateTime(today.addDays(-40), QTime(0, 0)).toString(Qt::ISODate),
            today.addDays(-1).toString("yyyy-MM-dd") + ";23:59;30;stream;One;http://one.example/live",
            "mon,tue,wed,thu,fri,sat,sun;00:01;30;group;Two;http://two.example/live"});
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages()[0].contains("missed")) << h.messages()[0].toStdString();
  EXPECT_TRUE(h.messages()[0].contains("One " + today.addDays(-1).toString("yyyy-MM-dd") + " 23:59"));
  // Forty days of a daily entry would give about forty lines. The message stays under 15 lines and
  // sums up the rest with "more".
  EXPECT_TRUE(h.messages()[0].contains("more")) << "a long absence is summed up";
  EXPECT_LT(h.messages()[0].count('\n'), 15);
  EXPECT_EQ(h.w().player().PlayStream, 0u) << "nothing is recorded late";
  // The file now says until when the schedule was watched, and keeps its entries.
  const QStringList lines = h.readLines("data/schedule.ini");
  EXPECT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines.value(0).startsWith("checked;" + today.toString("yyyy-MM-dd"))) << lines.value(0).toStdString();

  // The computer sleeps through a start while the program runs.
  h.runner().putEntry(entry("One", "http://one.example/live", "20:00", 30, ScheduleMode::Group));
  // Jumping from 19:59 to 20:10 skips a tick at 20:00, as a sleeping machine would. The 20:00
  // entry is then reported as missed instead of being started ten minutes late. Clearing the
  // recorded messages in between leaves only what the 20:10 look said.
  h.at("2026-12-14T19:59:00");  // (the Monday morning's recording is missed on the way)
  MessageDialog::recorded().clear();
  h.at("2026-12-14T20:10:00");
  EXPECT_EQ(h.runner().runningEntry(), -1);
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages()[0].contains("missed"));
}

TEST(ScheduledRecording, AnOverlapIsToldAndTheLaterStartWaits) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  h.at("2026-12-14T19:00:00");
  // One runs 20:00–20:30 and Two runs 20:20–20:50. Both putEntry calls succeed and both entries
  // are kept, but a single overlap message is shown.
  ASSERT_TRUE(h.runner().putEntry(entry("One", "http://one.example/live", "20:00", 30, ScheduleMode::Group)));
  ASSERT_TRUE(h.runner().putEntry(entry("Two", "http://two.example/live", "20:20", 30, ScheduleMode::Stream)));
  pumpEvents();
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages()[0].contains("overlaps")) << h.messages()[0].toStdString();
  EXPECT_EQ(h.runner().entries().size(), 2u);
  // An entry with neither station nor URL is refused.
  EXPECT_FALSE(h.runner().putEntry(entry("", "", "20:20", 30, ScheduleMode::Stream))) << "no URL";

  h.at("2026-12-14T20:00:00");
  EXPECT_EQ(h.runner().runningEntry(), 0);
  EXPECT_TRUE(w.CheckBox2->isChecked()) << "group recording on";
  // Two's start comes while One still runs. One keeps going and Two is marked as waiting.
  h.at("2026-12-14T20:20:00");
  EXPECT_EQ(h.runner().runningEntry(), 0);
  EXPECT_TRUE(h.runner().waiting());
  // At 20:30 One ends, its group box is cleared and Two starts late. Two still ends at its own
  // end, 20:20 + 30 = 20:50, not thirty minutes after it began.
  h.at("2026-12-14T20:30:00");
  EXPECT_FALSE(w.CheckBox2->isChecked());
  EXPECT_EQ(h.runner().runningEntry(), 1);
  EXPECT_EQ(h.playing(), "http://two.example/live");
  EXPECT_TRUE(w.Timer2->isEnabled());
  h.at("2026-12-14T20:50:00");
  EXPECT_EQ(h.runner().runningEntry(), -1);
  EXPECT_FALSE(w.Timer2->isEnabled());

  // The schedule survives a restart.
  h.stop();
  // Stopping writes the schedule file, and parsing it back gives both entries.
  EXPECT_EQ(scheduleFromLines(h.readLines("data/schedule.ini")).entries.size(), 2u);
}
