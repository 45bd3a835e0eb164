// Keeping a station going through the faults a listener meets: the real
// window, the real audio engine (null output) and the project's local
// station or a loopback server that never answers.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "WindowHarness.h"
#include "core/StreamRecorder.h"
#include "../audio/ScriptedServer.h"
#include "LocalStation.h"
#include "audio/engine/RealAudioEngine.h"
#include "storage/TextFile.h"
#include "window/MainWindow.h"

namespace {

struct RealWindow {
  explicit RealWindow(const std::string &url) {
    MessageDialog::setRecording(true);
    MessageDialog::recorded().clear();
    setAudioApi(&engine);
    QDir(dir.path()).mkpath("data");
    textfile::writeLines(dir.path() + "/data/alllist.ini", {QStringLiteral("Test Station;") + QString::fromStdString(url)});
    window = std::make_unique<TZUNO_VORTAK>(dir.path() + "/");
  }
  ~RealWindow() {
    window.reset();
    setApplicationFolderOverride(QString());
  }
  TZUNO_VORTAK &w() { return *window; }
  bool playing() { return w().VrLed11->isLit() && w().VrLabel1->text() == QLatin1String("Test Station"); }
  // Waits until the opening that started after `generation` has failed and
  // the watchdog is armed again.
  bool failedRetry(quint64 generation, int timeoutMs) {
    return QTest::qWaitFor(
        [&] { return w().player().openingGeneration >= generation && w().watchdog().Timer5->isEnabled() && w().player().PlayStream == 0; },
        timeoutMs);
  }
  RealAudioEngine engine;
  QTemporaryDir dir;
  std::unique_ptr<TZUNO_VORTAK> window;
};

// What the process holds: threads, open file descriptors, resident memory.
struct Usage {
  long threads = 0, fds = 0, rssKb = 0;
};

Usage usage() {
  Usage u;
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray &line : status.readAll().split('\n')) {
      if (line.startsWith("Threads:")) u.threads = line.mid(8).trimmed().toLong();
      if (line.startsWith("VmRSS:")) u.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
  }
  u.fds = static_cast<long>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
  return u;
}

}  // namespace

TEST(Reconnect, SourceStopsAndComesBackTwentySecondsLater) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  w.show();  // the level meters move while they are shown
  ASSERT_TRUE(w.startedOk());
  const int intervalS = 4;
  w.CurvyEdit7->setText(QString::number(intervalS));
  ASSERT_EQ(w.watchdog().Timer5->interval(), intervalS * 1000);

  w.LMDSpeedButton1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rw.playing(); }, 20000)) << w.VrLabel1->text().toStdString();

  // A stream recording and a group recording run (as the user started them,
  // or as their indicators say where the recorder leaves them dark).
  w.LMDSpeedButton4Click();   // RECORD STREAM
  w.LMDSpeedButton19Click();  // RECORD GROUP
  const bool recorderWorks = w.streamRecorder().Timer8->isEnabled();
  w.Timer2->setEnabled(false);  // hold the blinking indicators still for the sample
  w.VrLed1->setLit(true);
  w.trackRecorder().setGroupRecording(true);

  // The source goes away: the download ends and the watchdog is armed.
  ASSERT_TRUE(station.stopSource());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.watchdog().Timer5->isEnabled(); }, 30000)) << "the download end was not noticed";
  EXPECT_EQ(w.player().ResumeStreamRecord, "on");
  EXPECT_EQ(w.player().ResumeGroupRecord, "on");
  EXPECT_EQ(w.player().ResumePlayback, "on");
  EXPECT_FALSE(w.VrLed11->isLit());

  // Twenty seconds without a source: every tick retries and fails, and the
  // resume flags survive the failures.
  const quint64 before = w.player().openingGeneration;
  QTest::qWait(20000);
  const quint64 retries = w.player().openingGeneration - before;
  EXPECT_GE(retries, 3u) << "one retry per watchdog interval";
  EXPECT_LE(retries, 20000u / (intervalS * 1000) + 1);
  EXPECT_EQ(w.player().ResumeStreamRecord, "on");
  EXPECT_EQ(w.player().ResumeGroupRecord, "on");

  // The source is back: the next tick reconnects, within one interval
  // plus the time an opening takes.
  ASSERT_TRUE(station.startSource({}, "Back - Again"));
  QElapsedTimer back;
  back.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rw.playing(); }, intervalS * 1000 + 20000))
      << "not back after " << back.elapsed() << " ms: " << w.VrLabel1->text().toStdString();
  const qint64 reconnectMs = back.elapsed();
  RecordProperty("reconnect_ms_after_source_back", static_cast<int>(reconnectMs));
  std::printf("reconnected %lld ms after the source came back (watchdog interval %d s)\n",
              static_cast<long long>(reconnectMs), intervalS);
  EXPECT_FALSE(w.watchdog().Timer5->isEnabled());
  EXPECT_EQ(w.player().PlayState, "play");
  // The resume flags were applied (the recorders' buttons were clicked) and emptied.
  EXPECT_TRUE(w.player().ResumeStreamRecord.isEmpty());
  EXPECT_TRUE(w.player().ResumeGroupRecord.isEmpty());
  EXPECT_TRUE(w.player().ResumePlayback.isEmpty());
  if (recorderWorks) {
    EXPECT_TRUE(w.streamRecorder().Timer8->isEnabled()) << "the stream recording runs again";
    EXPECT_TRUE(w.CheckBox2->isChecked()) << "the group recording runs again";
  }
  // And the sound flows again, with the new title.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.VrMeter1->value() > 0; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Label58->text() == QLatin1String("Back - Again"); }, 10000))
      << w.Label58->text().toStdString();
  w.close();
}

TEST(Reconnect, ServerGoneRetriesEveryIntervalWithoutPilingUp) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  ASSERT_TRUE(w.startedOk());
  w.CurvyEdit7->setText("1");
  w.LMDSpeedButton1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rw.playing(); }, 20000));

  station.stop();  // the port closes
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.watchdog().Timer5->isEnabled(); }, 30000));
  const quint64 start = w.player().openingGeneration;
  ASSERT_TRUE(rw.failedRetry(start + 1, 30000));
  QTest::qWait(200);  // the connecting thread of that retry ends
  const Usage one = usage();
  ASSERT_TRUE(rw.failedRetry(start + 11, 120000)) << "retries: " << w.player().openingGeneration - start;
  QTest::qWait(200);
  const Usage eleven = usage();
  std::printf("after 1 failed retry: %ld threads, %ld fds, %ld kB; after 11: %ld threads, %ld fds, %ld kB\n",
              one.threads, one.fds, one.rssKb, eleven.threads, eleven.fds, eleven.rssKb);
  EXPECT_LE(eleven.threads, one.threads + 1) << "threads pile up";
  EXPECT_LE(eleven.fds, one.fds + 1) << "connections or files pile up";
  EXPECT_LE(eleven.rssKb, one.rssKb + 4096) << "memory grows with every retry";
  EXPECT_EQ(w.VrLabel1->text(), "not playing");
  EXPECT_TRUE(MessageDialog::recorded().isEmpty());
  w.close();
}

TEST(Reconnect, ServerThatAcceptsAndSendsNothingFailsWithinTheTimeOut) {
  enginetest::ScriptedServer silent([](int, const std::string &, enginetest::ScriptedServer &s) { s.hold(); });
  RealWindow rw(silent.url("/live"));
  TZUNO_VORTAK &w = rw.w();
  ASSERT_TRUE(w.startedOk());
  w.CurvyEdit7->setText("1");

  // The window keeps answering while the opening waits.
  int ticks = 0;
  QTimer alive;
  QObject::connect(&alive, &QTimer::timeout, [&] { ++ticks; });
  alive.start(100);
  QElapsedTimer opening;
  opening.start();
  w.LMDSpeedButton1Click();
  waitOpening(w, 20000);
  const qint64 failedMs = opening.elapsed();
  std::printf("the silent server's opening failed after %lld ms\n", static_cast<long long>(failedMs));
  EXPECT_EQ(w.player().PlayStream, 0u);
  EXPECT_EQ(w.VrLabel1->text(), "not playing");
  EXPECT_TRUE(w.watchdog().Timer5->isEnabled()) << "the watchdog takes over";
  EXPECT_GT(ticks, static_cast<int>(failedMs / 100) / 2) << "the window stalled during the opening";
  // The engine's network time-out is 5 s: one wait, not one per connection.
  EXPECT_LT(failedMs, 9000);

  // The watchdog's next tick tries again.
  const int connections = silent.connections();
  EXPECT_TRUE(QTest::qWaitFor([&] { return silent.connections() > connections; }, 15000));
  w.close();
}
