// The real window, the real audio engine (null output) and the project's own
// local station: a user double-clicks a station and watches it play.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "WindowHarness.h"
#include "LocalStation.h"
#include "audio/engine/RealAudioEngine.h"
#include "storage/TextFile.h"
#include "window/MainWindow.h"

namespace {

// Owns the real engine, a temporary application folder and the window. Members are destroyed in
// reverse order, so the window goes before the folder and the engine. Each test builds its own
// window into it only after writing the list files.
struct RealWindow {
  // Recording is cleared first, so the final check only sees dialogs raised by this test.
  RealWindow() {
    MessageDialog::setRecording(true);
    MessageDialog::recorded().clear();
    setAudioApi(&engine);
    QDir(dir.path()).mkpath("data");
  }
  ~RealWindow() {
    // The window is reset before the folder override is cleared, so its shutdown still sees the
    // temporary folder.
    window.reset();
    setApplicationFolderOverride(QString());
  }
  QString appDir() const { return dir.path() + "/"; }
  RealAudioEngine engine;
  QTemporaryDir dir;
  std::unique_ptr<TZUNO_VORTAK> window;
};

// The single click selects the row first, then the double click on the same point opens it.
void doubleClickRow(RowsView *view, int row) {
  const QRect r = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

TEST(WindowOnLocalStation, DoubleClickPlaysShowsTitlesMutesAndSteps) {
  KESTROVA_REQUIRE_STATION();
  LocalStation::Options opt;
  opt.mounts = {"demo.mp3", "other.mp3"};
  opt.titles = {"Кино - Группа крови"};
  LocalStation station(opt);
  ASSERT_TRUE(station.ok()) << station.error();

  RealWindow rw;
  // The second row's fourth field (0-based) is "utf8", its text mode, which Label1 shows later;
  // the first row has none. The first row's name has a colon, which the window shows without it as
  // "Demo Station".
  ASSERT_TRUE(textfile::writeLines(rw.appDir() + "data/alllist.ini",
                                   {QStringLiteral("Demo: Station;") + QString::fromStdString(station.url("demo.mp3")),
                                    QStringLiteral("Other;") + QString::fromStdString(station.url("other.mp3")) +
                                        QStringLiteral(";;;utf8")}));
  rw.window = std::make_unique<TZUNO_VORTAK>(rw.appDir());
  TZUNO_VORTAK &w = *rw.window;
  ASSERT_TRUE(w.startedOk());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  // Watch the station label while the opening runs.
  QStringList labels;
  // Polling every 5 ms and keeping only changed texts catches the short "buffering... " label
  // before the station name replaces it.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (labels.isEmpty() || labels.last() != w.VrLabel1->text()) labels << w.VrLabel1->text();
  });
  watch.start(5);
  doubleClickRow(w.LMDListBox2, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.VrLabel1->text() == "Demo Station"; }, 15000)) << labels.join(" | ").toStdString();
  watch.stop();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QString &t) { return t.startsWith("buffering... "); }))
      << labels.join(" | ").toStdString();
  // One play and one recorded title so far: the first title arms the track recorder once.
  EXPECT_NE(w.player().PlayStream, 0u);
  EXPECT_TRUE(w.VrLed11->isLit());
  EXPECT_TRUE(w.Timer1->isEnabled());
  EXPECT_EQ(w.player().PlayCount, 1);
  EXPECT_EQ(w.trackRecorder().RecTitleCount, 1);
  // The station sent UTF-8 and this station has no text mode: the first title is shown as read in
  // the 8-bit code page. Titles change as the station sends them.
  for (const char *next : {"Artist Two - Song Two", "Artist Three - Song Three"}) {
    // Counts taken before each new title, so each round expects exactly one more play and one more
    // recorded title.
    const int plays = w.player().PlayCount, recs = w.trackRecorder().RecTitleCount;
    ASSERT_TRUE(station.setTitle(next));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Label58->text() == next && w.trackRecorder().RecTitleCount > recs; }, 20000))
        << next << " shown: " << w.Label58->text().toStdString();
    EXPECT_EQ(w.player().PlayCount, plays + 1);
    EXPECT_EQ(w.trackRecorder().RecTitleCount, recs + 1);
    // The titles here are plain ASCII, so the Latin-1 form equals the text sent.
    EXPECT_EQ(w.VrScrollText1->lines(), QStringList{QString::fromLatin1(next)});
    EXPECT_EQ(w.Label59->text(), QStringLiteral("(Demo Station) ") + next);
    EXPECT_EQ(w.trackRecorder().TrackTitle, next);
  }
  EXPECT_TRUE(w.trackRecorder().Timer3->isEnabled() || w.trackRecorder().RecTitleCount >= 2);

  // The meters move while the station is audible.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.VrMeter1->value() > 0; }, 5000));
  // Muting stops playback and drops the meter to 0 at once, with no wait; a second press plays
  // again.
  w.LMDSpeedButton2Click();  // mute
  EXPECT_EQ(w.player().PlayState, "stop");
  EXPECT_EQ(w.VrMeter1->value(), 0);
  w.LMDSpeedButton2Click();  // unmute
  EXPECT_EQ(w.player().PlayState, "play");
  EXPECT_TRUE(w.VrLed11->isLit());

  // Next station: a UTF-8 station whose title reads correctly.
  const int plays = w.player().PlayCount;
  // The next-station button moves the selection from row 0 to row 1 and opens it, adding one play.
  w.LMDSpeedButton11Click();
  waitOpening(w);
  EXPECT_EQ(w.VrLabel1->text(), "Other");
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);
  EXPECT_EQ(w.player().PlayCount, plays + 1);
  ASSERT_TRUE(station.setTitle("Ария - Штиль", "other.mp3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Label58->text() == QString::fromUtf8("Ария - Штиль"); }, 20000))
      << w.Label58->text().toStdString();
  // Label1 shows this row's text mode, so the UTF-8 title reads correctly.
  EXPECT_EQ(w.Label1->text(), "utf8");
  EXPECT_TRUE(MessageDialog::recorded().isEmpty());
  w.close();
}
