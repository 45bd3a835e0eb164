// "Cut tracks at the silence between songs" on the local station, through the
// real window, the real engine and the real flac encoder. The station plays a
// chain of songs (each a tone of its own pitch) whose titles change exactly
// at the links, and the songs meet in 0.4 s of silence placed from 3 s
// before to 3 s after each title change. With the option on, every kept
// track of a group recording begins and ends within 50 ms of a silence's
// middle; with it off, a track begins at its title change as before.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <cmath>

#include "DecodedPcm.h"
#include "RealWindow.h"
#include "window/DesktopComforts.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSong = 8.0;                                  // seconds between title changes
const double kOffsets[] = {3.0, -3.0, 1.5, -1.5, 0.0};  // the silence's middle from each title change
constexpr int kSongs = 5;

// Makes the chain: song k (title "Song k", artist "Cut") starts at title
// change k; the silence of change k sits at kOffsets[k] from it, so the
// links on both sides hold their part of it. Empty on failure.
QString makeChain(const QTemporaryDir &dir) {
  QByteArray chain;
  for (int k = 0; k < kSongs; ++k) {
    // Silences within this link's time: the one of its own change and the
    // one of the next change (the last link's next is the first: the feed
    // starts over).
    const double own = kOffsets[k], next = kSong + kOffsets[(k + 1) % kSongs];
    const QString gate = QStringLiteral("gt(abs(t-%1),0.2)*gt(abs(t-%2),0.2)").arg(own).arg(next);
    const QString expr = QStringLiteral("0.5*sin(2*PI*%1*t)*%2").arg(330 + 110 * k).arg(gate);
    const QString part = dir.filePath(QStringLiteral("song%1.ogg").arg(k));
    QProcess ff;
    ff.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                        QStringLiteral("aevalsrc=exprs='%1':s=%2:d=%3:c=stereo").arg(expr).arg(kRate).arg(kSong),
                        "-c:a", "libvorbis", "-b:a", "128k", "-metadata", "artist=Cut", "-metadata",
                        QStringLiteral("title=Song %1").arg(k), "-f", "ogg", part});
    if (!ff.waitForFinished(60000) || ff.exitCode() != 0) {
      ADD_FAILURE() << "ffmpeg: " << ff.readAllStandardError().toStdString();
      return {};
    }
    QFile in(part);
    if (!in.open(QIODevice::ReadOnly)) return {};
    chain += in.readAll();
  }
  const QString path = dir.filePath("chain.ogg");
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(chain) != chain.size()) return {};
  return path;
}

// Seconds of silence at the start and at the end of a recorded file (5 ms
// blocks whose peak stays under -24 dBFS); -1 when it does not decode.
struct Edges {
  double lead = -1, trail = -1, length = 0;
};
Edges silentEdges(const QString &file) {
  const QByteArray raw = decodedPcm(file);
  if (raw.isEmpty()) return {};
  const auto *s = reinterpret_cast<const int16_t *>(raw.constData());
  const size_t frames = size_t(raw.size()) / 4, block = kRate / 200;
  std::vector<bool> loud;
  for (size_t at = 0; at + block <= frames; at += block) {
    int peak = 0;
    for (size_t i = 2 * at; i < 2 * (at + block); ++i) peak = std::max(peak, std::abs(int(s[i])));
    loud.push_back(peak > 2000);
  }
  Edges e;
  e.length = double(frames) / kRate;
  size_t first = 0, last = loud.size();
  while (first < loud.size() && !loud[first]) ++first;
  while (last > first && !loud[last - 1]) --last;
  e.lead = double(first * block) / kRate;
  e.trail = double(frames - last * block) / kRate;
  return e;
}

// The kept tracks, by song number.
std::map<int, QString> keptSongs(const RealWindow &rw) {
  std::map<int, QString> songs;
  const QDir folder(rw.appDir() + "record track/Local");
  static const QRegularExpression number(QStringLiteral("Song (\\d)\\.flac$"));
  for (const QString &name : folder.entryList({"*.flac"}, QDir::Files)) {
    const auto m = number.match(name);
    if (m.hasMatch()) songs[m.captured(1).toInt()] = folder.filePath(name);
  }
  return songs;
}

// Opens the station with flac track recording, a 1 ms delay and the option
// as given, turns group recording on, and lets `cuts` runs of the track
// recorder pass (each cut given time to land).
void recordGroup(RealWindow &rw, bool cutAtSilence, int cuts) {
  TZUNO_VORTAK &w = rw.w();
  w.desktopComforts->cutAtSilenceBox->setChecked(cutAtSilence);
  w.CheckBox12->setChecked(false);
  w.CheckBox13->setChecked(true);
  w.CheckBox14->setChecked(false);
  w.CurvyEdit6->setText("1");
  w.stationLists().alllist.setSelected(0);
  w.LMDSpeedButton1Click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.trackRecorder().RecTitleCount >= 1 && w.VrLabel1->text() == "Local"; }, 20000));
  w.LMDSpeedButton19Click();  // RECORD GROUP (the song joined midway is queued, with a message)
  const quint64 first = w.trackRecorder().trackRun;
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.trackRecorder().trackRun >= first + quint64(cuts); }, int(kSong * 1000) * (cuts + 2)));
  QTest::qWait(6000);  // the last cut waits 4 s for the audio after it
}

}  // namespace

TEST(SilenceCut, KeptTracksBeginAndEndInTheSilencesMiddle) {
  KESTROVA_REQUIRE_STATION();
  QTemporaryDir dir;
  const QString chain = makeChain(dir);
  ASSERT_FALSE(chain.isEmpty());
  LocalStation::Options o;
  o.format = "ogg";
  o.feed = chain.toStdString();
  LocalStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();

  {
    SCOPED_TRACE("option off: cut at the title change");
    RealWindow rw(station.url());
    recordGroup(rw, false, 3);
    const auto songs = keptSongs(rw);
    rw.window.reset();
    ASSERT_GE(songs.size(), 2u);
    int checked = 0;
    for (const auto &[k, file] : songs) {
      if (std::abs(kOffsets[k]) < 1) continue;
      const Edges e = silentEdges(file);
      if (e.length < kSong - 1) continue;  // the last, cut off at the exit
      // Its silence lies 1.5 s or more away from the title change: the
      // track begins with the song of one side or the other.
      EXPECT_LT(e.lead, 0.1) << file.toStdString();
      ++checked;
    }
    EXPECT_GE(checked, 1);
  }
  {
    SCOPED_TRACE("option on: cut at the silence");
    RealWindow rw(station.url());
    recordGroup(rw, true, kSongs + 1);
    rw.window.reset();
    const auto songs = keptSongs(rw);
    EXPECT_EQ(int(songs.size()), kSongs);
    for (const auto &[k, file] : songs) {
      SCOPED_TRACE(file.toStdString());
      const Edges e = silentEdges(file);
      // Half of the 0.4 s silence at each end, and the song's length between.
      EXPECT_NEAR(e.lead, 0.2, 0.05);
      EXPECT_NEAR(e.trail, 0.2, 0.05);
      EXPECT_NEAR(e.length, kSong + kOffsets[(k + 1) % kSongs] - kOffsets[k], 0.1);
    }
    QStringList messages = MessageDialog::recorded();
    messages.removeAll(QStringLiteral("Трек играет не с начала. Ставим в очередь."));  // RECORD GROUP mid-song
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  }
}
