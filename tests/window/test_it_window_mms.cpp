// The window on a Windows Media station at an mms:// address through the
// real engine: it is a WMA stream for the window (IsWmaStream, the WMA title
// sync) and shows the header's title.
#include <gtest/gtest.h>

#include "../audio/MmsStation.h"
#include "RealWindow.h"

using namespace enginetest;

TEST(WindowOnMmsStation, PlaysAsAWmaStationAndShowsItsTitle) {
  AsfParts asf;
  if (!makeAsf("Window Title", &asf)) GTEST_SKIP() << "ffmpeg could not make WMA test audio (wmav2)";
  MmsStation station(asf);
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  ASSERT_TRUE(w.startedOk());
  w.stationLists().alllist.setSelected(0);
  w.LMDSpeedButton1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.VrLabel1->text() == "Local"; }, 20000));
  EXPECT_TRUE(w.player().IsWmaStream);
  // The shown title (a WMA station never arms the track recorder).
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Label58->text() == "Mms Artist - Window Title"; }, 10000))
      << w.Label58->text().toStdString();
  EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
}
