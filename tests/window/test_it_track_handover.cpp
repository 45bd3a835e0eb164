// The track recorder hands the record stream from one track's encoders to the
// next at one decoded frame: the kept tracks of a group recording, decoded and
// joined, are exactly the stream's audio over the same span.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "DecodedPcm.h"
#include "RealWindow.h"

TEST(TrackHandOver, KeptTracksJoinedEqualTheWholeStream) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  rw.open("flac", 1, "Intro - Joined");

  // A copy of everything the record stream decodes, through every cut.
  const std::u16string whole = u"flac.exe -s --ignore-chunk-sizes -5 - -o \"whole.flac\"";
  ASSERT_NE(BASS_Encode_Start(w.player().RecStream, whole.c_str(), BASS_UNICODE | BASS_ENCODE_UNCUT, nullptr, nullptr), 0u);

  const QStringList titles = {"Group - One", "Group - Two", "Group - Three", "Group - Four"};
  rw.change(station, titles[0]);
  w.LMDSpeedButton19Click();  // RECORD GROUP
  for (int i = 1; i < titles.size(); ++i) {
    QTest::qWait(2500);
    rw.change(station, titles[i]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track(titles[i], ".flac")); }, 10000));
  }
  QTest::qWait(1000);
  rw.window.reset();  // the exit ends the whole-stream copy with its stream

  QByteArray joined;
  for (int i = 0; i < 3; ++i) {
    const QByteArray pcm = decodedPcm(rw.track(titles[i], ".flac"));
    EXPECT_GT(pcm.size(), 44100 * 4) << titles[i].toStdString() << ": more than a second";
    joined += pcm;
  }
  const QByteArray all = decodedPcm(rw.appDir() + "whole.flac");
  ASSERT_GT(all.size(), joined.size());
  // The tracks' span sits somewhere in the whole stream (aligned to a frame).
  const QByteArray head = joined.left(16384);
  bool found = false;
  for (qsizetype at = all.indexOf(head); at >= 0 && !found; at = all.indexOf(head, at + 1))
    found = at % 4 == 0 && all.mid(at, joined.size()) == joined;
  EXPECT_TRUE(found) << "the joined tracks (" << joined.size() / 4 << " frames) are not a span of the stream ("
                     << all.size() / 4 << " frames)";
  EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
}
