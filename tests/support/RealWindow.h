#pragma once
// The real window on the real engine, in a temporary application folder whose
// radio list holds one station, "Local", at the given URL; messages to the
// user are recorded instead of shown. For the recorders' integration tests on
// the local station.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "LocalStation.h"
#include "audio/engine/RealAudioEngine.h"
#include "storage/TextFile.h"
#include "window/MainWindow.h"

struct RealWindow {
  // rowTail: what follows the URL in the station's row (";;;utf8" decodes
  // its titles as UTF-8).
  explicit RealWindow(const std::string &url, const QString &rowTail = QString()) {
    MessageDialog::setRecording(true);
    MessageDialog::recorded().clear();
    setAudioApi(&engine);
    QDir(dir.path()).mkpath("data");
    textfile::writeLines(appDir() + "data/alllist.ini",
                         {QStringLiteral("Local;") + QString::fromStdString(url) + rowTail});
    textfile::writeLines(appDir() + "data/waiting.ini", {QStringLiteral("No waiting")});
    window = std::make_unique<TZUNO_VORTAK>(appDir());
  }
  ~RealWindow() {
    window.reset();
    setApplicationFolderOverride(QString());
  }
  TZUNO_VORTAK &w() { return *window; }
  QString appDir() const { return dir.path() + "/"; }
  QString track(const QString &title, const QString &ext = ".mp3") const {
    return appDir() + "record track/Local/" + title + ext;
  }
  // Opens the station and waits until both streams show the station's
  // current title (the opening may come before the first title block).
  void open(const QString &format, int delayMs, const QString &first) {
    w().CheckBox12->setChecked(format == "mp3");
    w().CheckBox13->setChecked(format == "flac");
    w().CheckBox14->setChecked(format == "ogg");
    w().CurvyEdit6->setText(QString::number(delayMs));
    w().stationLists().alllist.setSelected(0);
    w().LMDSpeedButton1Click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().trackRecorder().RecTitleCount >= 1 && w().VrLabel1->text() == "Local"; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().trackRecorder().TrackTitle == first && w().Label58->text() == first; }, 20000))
        << w().trackRecorder().TrackTitle.toStdString();
  }
  // Sets a title at the station and waits until the record stream took it
  // (shown as `cleaned`, the title after the clean-up, when that differs);
  // returns the monotonic time it did.
  qint64 change(LocalStation &station, const QString &title, const QString &cleaned = QString()) {
    const QString shown = cleaned.isNull() ? title : cleaned;
    EXPECT_TRUE(station.setTitle(title.toStdString()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w().trackRecorder().TrackTitle == shown && w().Label58->text() == shown; }, 20000))
        << shown.toStdString() << " / " << w().trackRecorder().TrackTitle.toStdString();
    return clock.elapsed();
  }
  RealAudioEngine engine;
  QTemporaryDir dir;
  std::unique_ptr<TZUNO_VORTAK> window;
  QElapsedTimer clock;
};

// Decodes the whole file with ffmpeg; its duration in seconds, or -1 when it
// does not decode cleanly.
inline double decodedSeconds(const QString &file) {
  QProcess p;
  p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-f", "null", "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0 || !p.readAllStandardError().trimmed().isEmpty()) return -1;
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
  probe.waitForFinished(30000);
  bool ok = false;
  const double d = probe.readAllStandardOutput().trimmed().toDouble(&ok);
  return ok ? d : -1;
}

// One mount whose first title is `first`, with a title slot every half second.
inline LocalStation::Options recordingStationOptions(const std::string &first) {
  LocalStation::Options opt;
  opt.titles = {first};
  opt.metaint = 8000;  // half a second of 128 kbit/s between title slots
  return opt;
}
