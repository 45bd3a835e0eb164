// The window on the local HLS station through the real engine: it plays,
// shows each title of the station's #EXTINF lines and ID3 tags, and RECORD
// TRACK keeps a whole track as for an Icecast station.
#include <gtest/gtest.h>

#include <QDir>

#include "LocalHlsStation.h"
#include "RealWindow.h"

TEST(WindowOnHlsStation, PlaysShowsTitlesAndKeepsAWholeTrack) {
  KESTROVA_REQUIRE_HLS_STATION();
  LocalHlsStation::Options o;
  o.kind = "aac";
  o.titlesIn = "both";
  o.titleEvery = 6;
  LocalHlsStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.masterUrl());
  TZUNO_VORTAK &w = rw.w();
  ASSERT_TRUE(w.startedOk());
  w.CheckBox12->setChecked(true);  // tracks as MP3
  w.CurvyEdit6->setText("1");
  w.stationLists().alllist.setSelected(0);
  w.LMDSpeedButton1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.trackRecorder().RecTitleCount >= 1 && w.VrLabel1->text() == "Local"; }, 20000));
  auto titles = station.titles();
  auto shown = [&](const QString &t) { return w.trackRecorder().TrackTitle == t && w.Label58->text() == t; };
  // The title that follows the one playing now, in the station's order.
  auto following = [&](const QString &t) {
    auto at = std::find(titles.begin(), titles.end(), t.toStdString());
    EXPECT_NE(at, titles.end()) << t.toStdString();
    return at == titles.end() ? QString() : QString::fromStdString(titles[size_t(at - titles.begin() + 1) % titles.size()]);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.trackRecorder().TrackTitle.isEmpty(); }, 10000));
  const QString kept = following(w.trackRecorder().TrackTitle);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(kept); }, 15000)) << w.trackRecorder().TrackTitle.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track(kept)); }, 10000));
  w.LMDSpeedButton1Click9();  // RECORD TRACK
  EXPECT_TRUE(w.trackRecorder().SavingTrack);
  const QString next = following(kept);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(next); }, 15000)) << w.trackRecorder().TrackTitle.toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track(next)); }, 10000));
  QTest::qWait(1000);
  EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
  w.close();
  rw.window.reset();
  // The kept track is the title's whole audio: six seconds of the station's segments.
  EXPECT_NEAR(decodedSeconds(rw.track(kept)), 6.0, 1.0);
}
