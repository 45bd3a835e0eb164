// The recorders on the project's local station through the real engine and
// the real encoders (lame, flac, oggenc): files that decode, with the length
// of their track, CUE sheets that match the title changes.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <csignal>
#include <sys/types.h>

#include "core/StreamRecorder.h"
#include "RealWindow.h"
#include "TagProbe.h"

TEST(RecordingOnLocalStation, RecordTrackKeepsExactlyThatTrackWithItsLength) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  ASSERT_TRUE(w.startedOk());
  rw.clock.start();
  rw.open("mp3", 1, "Intro - Joined");

  const qint64 kept = rw.change(station, "Artist - Kept");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track("Artist - Kept")); }, 10000));
  w.LMDSpeedButton1Click9();  // RECORD TRACK
  EXPECT_TRUE(w.trackRecorder().SavingTrack);
  QTest::qWait(7000);
  const qint64 dropped = rw.change(station, "Artist - Dropped");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track("Artist - Dropped")); }, 10000));
  QTest::qWait(3000);
  rw.change(station, "Artist - Next");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track("Artist - Next")); }, 10000));
  EXPECT_FALSE(QFile::exists(rw.track("Artist - Dropped"))) << "an unmarked track leaves no file";
  EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
  w.close();  // the running recording is cut off by the exit
  rw.window.reset();

  EXPECT_EQ(QDir(rw.appDir() + "record track/Local").entryList(QDir::Files), QStringList{"Artist - Kept.mp3"});
  const double seconds = decodedSeconds(rw.track("Artist - Kept"));
  const double expected = (dropped - kept) / 1000.0;
  EXPECT_NEAR(seconds, expected, 1.0) << "decoded " << seconds << " s, titles " << expected << " s apart";
  EXPECT_EQ(textfile::readLines(rw.appDir() + "zuno.ini").value_or(QStringList()).value(11), "countrec;1");
}

TEST(RecordingOnLocalStation, GroupRecordingInFlacAndOggDecodes) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  QString playing = "Intro - Joined";
  for (const QString ext : {"flac", "ogg"}) {
    RealWindow rw(station.url());
    TZUNO_VORTAK &w = rw.w();
    rw.clock.start();
    rw.open(ext, 1, playing);
    const qint64 a = rw.change(station, "Group - One " + ext);
    w.LMDSpeedButton19Click();  // RECORD GROUP
    QTest::qWait(4000);
    const qint64 b = rw.change(station, "Group - Two " + ext);
    QTest::qWait(2500);
    playing = "Group - Three " + ext;
    rw.change(station, playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track("Group - Three " + ext, "." + ext)); }, 10000));
    rw.window.reset();
    const double one = decodedSeconds(rw.track("Group - One " + ext, "." + ext));
    EXPECT_NEAR(one, (b - a) / 1000.0, 1.0) << ext.toStdString();
    EXPECT_GT(decodedSeconds(rw.track("Group - Two " + ext, "." + ext)), 1.5) << ext.toStdString();
    EXPECT_FALSE(QFile::exists(rw.track("Group - Three " + ext, "." + ext))) << "cut off by the exit, queued";
    EXPECT_TRUE(textfile::readLines(rw.appDir() + "data/waiting.ini").value_or(QStringList()).contains("Group - Three " + ext));
  }
}

TEST(RecordingOnLocalStation, QueuedTitleIsRecordedWhenItPlaysAgain) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Wanted - Song"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  rw.clock.start();
  rw.open("mp3", 1, "Wanted - Song");
  ASSERT_EQ(w.trackRecorder().RecTitleCount, 1) << "the station must be joined during its first title";
  w.LMDSpeedButton1Click9();
  EXPECT_EQ(MessageDialog::recorded(), QStringList{"Запись трека не начата. Ставим в очередь."});
  Rows::waitForBackgroundSaves();
  EXPECT_EQ(textfile::readLines(rw.appDir() + "data/waiting.ini").value_or(QStringList()), QStringList{"Wanted - Song"});
  rw.change(station, "Other - Song");
  QTest::qWait(2000);
  rw.change(station, "Wanted - Song");
  EXPECT_EQ(w.trackRecorder().TrackState, TrackStateKind::Wait);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Label37->text() == "SAVE WAITING"; }, 10000));
  QTest::qWait(3000);
  rw.change(station, "After - Song");
  QTest::qWait(1500);
  rw.window.reset();
  EXPECT_GT(decodedSeconds(rw.track("Wanted - Song")), 2.0);
  // Kept from the waiting list, it carries its tags like any kept track.
  const QMap<QString, QString> tags = probedTags(rw.track("Wanted - Song"));
  EXPECT_EQ(tags.value("artist"), "Wanted");
  EXPECT_EQ(tags.value("title"), "Song");
  EXPECT_EQ(tags.value("album"), "Local");
  EXPECT_FALSE(QFile::exists(rw.track("Other - Song")));
  EXPECT_EQ(textfile::readLines(rw.appDir() + "data/waiting.ini").value_or(QStringList()), QStringList{"No waiting"});
}

TEST(RecordingOnLocalStation, StreamRecordingWithCueSheet) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Stream - First"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  rw.clock.start();
  rw.open("mp3", 1, "Stream - First");  // 1 ms delay: index times are the seconds themselves
  w.LMDSpeedButton4Click();
  const qint64 start = rw.clock.elapsed();
  const QString name = w.streamRecorder().StreamRecordName;
  QTest::qWait(3000);
  const qint64 second = rw.change(station, "Stream - Second");
  QTest::qWait(4000);
  const qint64 third = rw.change(station, "Stream - Third");
  QTest::qWait(2500);
  w.LMDSpeedButton4Click();  // stop
  const qint64 stop = rw.clock.elapsed();
  rw.window.reset();

  const QString base = rw.appDir() + "record stream/" + name;
  const double seconds = decodedSeconds(base + ".mp3");
  // The file holds what was heard between the clicks; on a loaded machine the
  // null output's clock may fall behind the wall clock, never ahead of it.
  const double wall = (stop - start) / 1000.0;
  EXPECT_GT(seconds, 0.8 * wall) << wall;
  EXPECT_LT(seconds, wall + 1.0) << wall;
  const QStringList cue = textfile::readLines(base + ".cue").value_or(QStringList());
  ASSERT_EQ(cue.size(), 7 + 2 * 4) << cue.join("|").toStdString();
  EXPECT_EQ(cue[3], "  TRACK 01 AUDIO");
  EXPECT_EQ(cue[4], "    TITLE \"Stream - First\"");
  auto indexSeconds = [](const QString &line) {
    const QStringList p = line.trimmed().section(' ', 2).split(':');
    return p.value(0).toInt() * 60 + p.value(1).toInt();
  };
  EXPECT_EQ(cue[8], "    TITLE \"Stream - Second\"");
  EXPECT_NEAR(indexSeconds(cue[10]), (second - start) / 1000.0, 1.0) << cue[10].toStdString();
  EXPECT_EQ(cue[12], "    TITLE \"Stream - Third\"");
  EXPECT_NEAR(indexSeconds(cue[14]), (third - start) / 1000.0, 1.0) << cue[14].toStdString();
}

TEST(RecordingOnLocalStation, MissingEncoderProgramIsToldOnce) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  const QByteArray path = qgetenv("PATH");
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  rw.clock.start();
  rw.open("ogg", 1, "Intro - Joined");
  // A search path with every program of this system but the encoders.
  QTemporaryDir bin;
  for (const QString &folder : QString::fromLocal8Bit(path).split(':'))
    for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
      if (!QStringList{"lame", "flac", "oggenc", "oggenc2"}.contains(f.fileName()))
        QFile::link(f.absoluteFilePath(), bin.filePath(f.fileName()));
  qputenv("PATH", bin.path().toUtf8());
  rw.change(station, "No - Encoder");
  const bool told = QTest::qWaitFor([&] { return !MessageDialog::recorded().isEmpty(); }, 10000);
  rw.change(station, "No - Encoder Again");
  QTest::qWait(1500);
  qputenv("PATH", path);
  ASSERT_TRUE(told);
  EXPECT_EQ(MessageDialog::recorded(), QStringList{"Не удалось начать запись OGG (oggenc2.exe): программа кодера не найдена."});
  EXPECT_EQ(w.trackRecorder().RecTrackCount, 0);
  EXPECT_FALSE(QFile::exists(rw.track("No - Encoder", ".ogg")));
}

namespace {

QString programPath() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../kestrova"); }

QProcessEnvironment programEnv() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KESTROVA_AUDIO", "null");
  return env;
}

}  // namespace

// The real program is killed (SIGKILL) while it records a title wanted from
// the waiting list; the next start on the same folder removes the partial
// file, so the title is not taken for recorded, and it still waits.
TEST(RecordingOnLocalStation, KilledWhileRecordingLeavesNoPartialFileAfterTheNextStart) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  QTemporaryDir dir;
  const QString app = dir.path() + "/";
  QDir().mkpath(app + "data");
  const QString url = QString::fromStdString(station.url());
  ASSERT_TRUE(textfile::writeLines(app + "data/alllist.ini", {"Local;" + url}));
  ASSERT_TRUE(textfile::writeLines(app + "data/waiting.ini", {"Wanted - Song"}));
  // MP3, a short delay (the extended rows are read from a file of more than ten rows).
  QStringList settings{"recordset;1", "timerwait;200"};
  while (settings.size() < 11) settings << "unused;0";
  ASSERT_TRUE(textfile::writeLines(app + "zuno.ini", settings));
  const QString partial = app + "record track/Local/Wanted - Song.mp3";

  QProcess first;
  first.setProcessEnvironment(programEnv());
  first.start(programPath(), {"--appdir", app, url});
  ASSERT_TRUE(first.waitForStarted(5000));
  QTest::qWait(4000);  // opened, joined during the intro
  ASSERT_TRUE(station.setTitle("Wanted - Song"));
  const bool recording = QTest::qWaitFor([&] { return QFileInfo(partial).size() > 20000; }, 30000);
  ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
  ASSERT_TRUE(first.waitForFinished(10000));
  ASSERT_TRUE(recording) << "the wanted title never started recording";
  EXPECT_TRUE(QFile::exists(partial)) << "what the crash leaves";
  EXPECT_TRUE(QFile::exists(app + "data/recording.journal"));

  QProcess second;
  second.setProcessEnvironment(programEnv());
  second.start(programPath(), {"--appdir", app});
  ASSERT_TRUE(second.waitForStarted(5000));
  QTest::qWait(2500);
  second.terminate();  // the desktop's way: the normal shut-down
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_FALSE(QFile::exists(partial));
  EXPECT_FALSE(QFile::exists(app + "data/recording.journal"));
  EXPECT_EQ(textfile::readLines(app + "data/waiting.ini").value_or(QStringList()), QStringList{"Wanted - Song"});
}

// A record folder on a small filesystem fills while a wanted track and the
// whole stream record: both encoders (the real lame) die; the track is a
// cut-off one (gone, not counted, queued again) and the stream recording
// stops at the failure. Needs a tmpfs this process may mount.
TEST(RecordingOnLocalStation, FullDiskCutsOffTheWantedTrackAndQueuesIt) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  QStringList mounts;
  for (const char *folder : {"record track", "record stream"}) {
    const QString m = rw.appDir() + folder;
    QDir().mkpath(m);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=400k", "tmpfs", m}) != 0) break;
    mounts << m;
  }
  auto unmount = qScopeGuard([&] {
    rw.window.reset();
    for (const QString &m : mounts) QProcess::execute("umount", {"-l", m});
  });
  if (mounts.size() != 2) GTEST_SKIP() << "no tmpfs can be mounted here";
  rw.clock.start();
  rw.open("mp3", 1, "Intro - Joined");
  rw.change(station, "Full - Disk");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track("Full - Disk")); }, 10000));
  w.LMDSpeedButton1Click9();  // RECORD TRACK
  w.LMDSpeedButton4Click();   // RECORD STREAM
  ASSERT_TRUE(w.Timer2->isEnabled());
  // 256 kbit/s into 400 KB: full within seconds; the watch notices.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.Timer2->isEnabled(); }, 30000)) << "the stream recording stops";
  rw.change(station, "After - Full");
  QTest::qWait(1500);
  EXPECT_FALSE(QFile::exists(rw.track("Full - Disk")));
  EXPECT_EQ(w.trackRecorder().RecTrackCount - (w.trackRecorder().trackRecordings.writing() ? 1 : 0), 0);
  Rows::waitForBackgroundSaves();
  EXPECT_TRUE(textfile::readLines(rw.appDir() + "data/waiting.ini").value_or(QStringList()).contains("Full - Disk"));
  EXPECT_FALSE(MessageDialog::recorded().isEmpty()) << "the user is told";
}

// The source stops while a wanted track records and the user clicks another
// row; when it is back, the watchdog reopens the lost station (not the
// selected one), the partial file is gone and the title waits on the list.
TEST(RecordingOnLocalStation, LostConnectionQueuesTheWantedTrackAndReopensTheLostStation) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  w.stationLists().alllist.add("Other;http://127.0.0.1:9/other");
  w.CurvyEdit7->setText("2");
  rw.clock.start();
  rw.open("mp3", 1, "Intro - Joined");
  rw.change(station, "Lost - Wanted");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track("Lost - Wanted")); }, 10000));
  w.LMDSpeedButton1Click9();  // RECORD TRACK
  ASSERT_TRUE(w.trackRecorder().SavingTrack);
  ASSERT_TRUE(station.stopSource());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.watchdog().Timer5->isEnabled(); }, 30000)) << "the loss was not noticed";
  w.stationLists().alllist.setSelected(1);
  ASSERT_TRUE(station.startSource({}, "Back - Again"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.VrLed11->isLit() && w.VrLabel1->text() == "Local"; }, 40000))
      << w.VrLabel1->text().toStdString();
  EXPECT_EQ(w.player().OpenedStationUrl, QString::fromStdString(station.url()));
  EXPECT_FALSE(QFile::exists(rw.track("Lost - Wanted")));
  Rows::waitForBackgroundSaves();
  EXPECT_TRUE(textfile::readLines(rw.appDir() + "data/waiting.ini").value_or(QStringList()).contains("Lost - Wanted"));
}
