// Tags of kept recordings on the project's local station, through the real
// window, the real engine and the real encoders: every kept track reads back
// (with ffprobe) by the title the station sent, split into artist and title,
// with the station as album; a deleted track leaves nothing behind; a file
// that cannot be tagged still plays and the user is told.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDate>
#include <QDir>

#include "core/StreamRecorder.h"
#include "RealWindow.h"
#include "TagProbe.h"

namespace {

const QString kUtf8Row = QStringLiteral(";;;utf8");

// The folder's files, hidden ones too (a copy left by the tagger would show).
QStringList trackFolder(const RealWindow &rw) {
  return QDir(rw.appDir() + "record track/Local").entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST(RecordingTagsOnLocalStation, KeptTracksReadBackByArtistTitleAndStation) {
  KESTROVA_REQUIRE_STATION();
  struct Case {
    QString format;
    QString sent;     // the title as the station sends it
    QString named;    // the file's name: the title after the clean-up
    QString artist, title;
    bool group;       // kept by RECORD GROUP, else by RECORD TRACK
  };
  const Case cases[] = {
      {"mp3", "Кино - Группа крови", "Кино - Группа крови", "Кино", "Группа крови", false},
      {"flac", "Mr. Big - To Be - With You", "Mr_ Big - To Be - With You", "Mr. Big", "To Be - With You", false},
      {"ogg", "Bon Jovi - It's My Life", "Bon Jovi - Its My Life", "Bon Jovi", "It's My Life", true},
  };
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  QString playing = "Intro - Joined";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format.toStdString());
    const QString ext = "." + c.format;
    RealWindow rw(station.url(), kUtf8Row);
    TZUNO_VORTAK &w = rw.w();
    rw.clock.start();
    rw.open(c.format, 1, playing);
    const QDate day = QDate::currentDate();

    rw.change(station, c.sent, c.named);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track(c.named, ext)); }, 10000));
    if (c.group)
      w.LMDSpeedButton19Click();  // RECORD GROUP
    else
      w.LMDSpeedButton1Click9();  // RECORD TRACK
    QTest::qWait(3000);
    // An unmarked track after it is deleted, never tagged (group recording
    // ends while it plays, so the group case keeps only the one track too).
    const QString dropped = "Dropped - " + c.format;
    rw.change(station, dropped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track(dropped, ext)); }, 10000));
    if (c.group) w.LMDSpeedButton19Click();
    QTest::qWait(2000);
    playing = "Next - " + c.format;
    rw.change(station, playing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(rw.track(dropped, ext)); }, 10000));
    rw.window.reset();  // waits for the tags; the running recording is cut off

    EXPECT_EQ(trackFolder(rw), QStringList{c.named + ext});
    const QMap<QString, QString> tags = probedTags(rw.track(c.named, ext));
    EXPECT_EQ(tags.value("title"), c.title);
    EXPECT_EQ(tags.value("artist"), c.artist);
    EXPECT_EQ(tags.value("album"), "Local");
    EXPECT_TRUE(tags.value("date") == day.toString(Qt::ISODate) ||
                tags.value("date") == QDate::currentDate().toString(Qt::ISODate))
        << tags.value("date").toStdString();
    EXPECT_EQ(tags.value("comment"), "Recorded by Kestrova from " + QString::fromStdString(station.url()));
    if (c.format == "mp3") EXPECT_EQ(id3v2Version(rw.track(c.named, ext)), 4);
    EXPECT_GT(decodedSeconds(rw.track(c.named, ext)), 2.0);
    EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
  }
}

TEST(RecordingTagsOnLocalStation, ReadOnlyTrackStillPlaysAndTheUserIsTold) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Intro - Joined"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  rw.clock.start();
  rw.open("mp3", 1, "Intro - Joined");
  rw.change(station, "Locked - Song");
  const QString file = rw.track("Locked - Song");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 10000));
  w.LMDSpeedButton1Click9();
  // The encoder writes on through the file it opened; the finished file is
  // read-only when its tags come.
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
  QTest::qWait(3000);
  rw.change(station, "After - Song");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !MessageDialog::recorded().isEmpty(); }, 15000));
  rw.change(station, "Later - Song");
  QTest::qWait(1000);
  rw.window.reset();

  ASSERT_EQ(MessageDialog::recorded().size(), 1) << MessageDialog::recorded().join("|").toStdString();
  const QString told = MessageDialog::recorded().first();
  EXPECT_TRUE(told.contains("Locked - Song.mp3")) << told.toStdString();
  EXPECT_TRUE(told.contains("read-only")) << told.toStdString();
  EXPECT_GT(decodedSeconds(file), 2.0);
  EXPECT_FALSE(probedTags(file).contains("title"));
  EXPECT_EQ(trackFolder(rw), QStringList{"Locked - Song.mp3"});
}

TEST(RecordingTagsOnLocalStation, StreamRecordingCarriesItsCueSheetInFlac) {
  KESTROVA_REQUIRE_STATION();
  LocalStation station(recordingStationOptions("Stream - First"));
  ASSERT_TRUE(station.ok()) << station.error();
  RealWindow rw(station.url());
  TZUNO_VORTAK &w = rw.w();
  rw.clock.start();
  rw.open("flac", 1, "Stream - First");
  w.LMDSpeedButton4Click();  // RECORD STREAM
  const QString name = w.streamRecorder().StreamRecordName;
  const QDate day = QDate::currentDate();
  QTest::qWait(2500);
  rw.change(station, "Stream - Second");
  QTest::qWait(2500);
  w.LMDSpeedButton4Click();  // stop
  rw.window.reset();

  const QString base = name.section('/', -1);
  const QString file = rw.appDir() + "record stream/" + name + ".flac";
  const QMap<QString, QString> tags = probedTags(file);
  EXPECT_EQ(tags.value("title"), base);
  EXPECT_EQ(tags.value("artist"), "Local");
  EXPECT_EQ(tags.value("album"), "Local");
  EXPECT_EQ(tags.value("date"), day.toString(Qt::ISODate));
  const QString cue = tags.value("cuesheet");
  EXPECT_TRUE(cue.contains("FILE \"" + base + ".flac\" WAVE")) << cue.toStdString();
  EXPECT_TRUE(cue.contains("TITLE \"Stream - First\"")) << cue.toStdString();
  EXPECT_TRUE(cue.contains("TRACK 02 AUDIO\r\n    TITLE \"Stream - Second\"")) << cue.toStdString();
  EXPECT_GT(decodedSeconds(file), 3.0);
  EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
}
