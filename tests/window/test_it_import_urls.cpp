// Imported rows whose URL is not an http(s) stream never play: a playlist
// names a local audio file, a script and a relative path; the real engine
// (null output) is asked to open each and opens none.
#include <gtest/gtest.h>

#include <QTest>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "WindowHarness.h"
#include "audio/engine/RealAudioEngine.h"
#include "window/MainWindow.h"

namespace {

// One second of silence as a WAV file: audio the decoder would play.
void writeWav(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QDataStream s(&f);
  s.setByteOrder(QDataStream::LittleEndian);
  const quint32 data = 44100 * 2 * 2;
  f.write("RIFF");
  s << quint32(36 + data);
  f.write("WAVEfmt ");
  s << quint32(16) << quint16(1) << quint16(2) << quint32(44100) << quint32(44100 * 4) << quint16(4) << quint16(16);
  f.write("data");
  s << data;
  f.write(QByteArray(static_cast<int>(data), '\0'));
}

}  // namespace

TEST(ImportedUrls, OnlyHttpStreamsArePlayed) {
  MessageDialog::setRecording(true);
  MessageDialog::recorded().clear();
  RealAudioEngine engine;
  setAudioApi(&engine);
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("data");
  const QString app = dir.path() + "/";
  writeWav(app + "tone.wav");
  {
    QFile m3u(app + "unsafe.m3u");
    ASSERT_TRUE(m3u.open(QIODevice::WriteOnly));
    m3u.write(("#EXTM3U\r\n#EXTINF:-1,Local file\r\nfile://" + app + "tone.wav\r\n").toUtf8());
    m3u.write("#EXTINF:-1,Script\r\njavascript:alert('http://x')\r\n#EXTINF:-1,Relative\r\ntone.wav\r\n");
  }
  {
    TZUNO_VORTAK w(app);
    ASSERT_TRUE(w.startedOk());
    w.choosePlaylistFile = [&] { return app + "unsafe.m3u"; };
    w.AdvSmoothButton19Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.importRunning(); }, 20000));
    // None of them becomes a station; typed in by hand, none plays either.
    for (const QString &row : w.stationLists().alllist.items()) EXPECT_FALSE(row.contains("tone.wav") || row.contains("javascript"));
    w.stationLists().alllist.setItems({"Local file;file://" + app + "tone.wav", "Script;javascript:alert('http://x')", "Relative;tone.wav"});
    for (int row = 0; row < 3; ++row) {
      w.stationLists().alllist.setSelected(row);
      w.LMDSpeedButton1Click();
      waitOpening(w);
      EXPECT_EQ(w.player().PlayStream, 0u) << w.stationLists().alllist.text(row).toStdString();
      EXPECT_FALSE(w.VrLed11->isLit());
    }
    w.close();
  }
  setApplicationFolderOverride(QString());
}
