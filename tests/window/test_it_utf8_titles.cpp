// UTF-8 titles on the project's local station, through the real window, the
// real engine and the real encoders: a station without a text mode that sends
// Cyrillic UTF-8 titles gets a kept track named and tagged by the title as
// sent and a CUE sheet that holds it; with "Detect UTF-8 titles" off, the
// 8-bit reading names and tags them as before.
#include <gtest/gtest.h>

#include "core/StreamRecorder.h"
#include "RealWindow.h"
#include "TagProbe.h"
#include "storage/CodePage.h"
#include "window/DesktopComforts.h"

TEST(Utf8TitlesOnLocalStation, KeptTrackAndCueSheetFollowTheShownTitle) {
  KESTROVA_REQUIRE_STATION();
  codepage::setCurrentForTests(codepage::Page::Windows1251);
  struct Case {
    bool detect;
    QString named, artist, title;
  };
  const Case cases[] = {
      {true, "Кино - Группа крови", "Кино", "Группа крови"},
      // The UTF-8 bytes read as Windows-1251.
      {false, "РљРёРЅРѕ - Р“СЂСѓРїРїР° РєСЂРѕРІРё", "РљРёРЅРѕ", "Р“СЂСѓРїРїР° РєСЂРѕРІРё"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.detect ? "detection on" : "detection off");
    LocalStation station(recordingStationOptions("Intro - Joined"));
    ASSERT_TRUE(station.ok()) << station.error();
    RealWindow rw(station.url());  // the row has no text mode
    TZUNO_VORTAK &w = rw.w();
    w.desktopComforts->detectUtf8Box->setChecked(c.detect);
    rw.clock.start();
    rw.open("mp3", 1, "Intro - Joined");
    w.LMDSpeedButton4Click();  // RECORD STREAM
    const QString stream = w.streamRecorder().StreamRecordName;

    rw.change(station, "Кино - Группа крови", c.named);
    EXPECT_EQ(w.Label59->text(), "(Local) " + c.named);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(rw.track(c.named)); }, 10000));
    w.LMDSpeedButton1Click9();  // RECORD TRACK
    QTest::qWait(3000);
    rw.change(station, "Next - Song");
    QTest::qWait(1500);
    w.LMDSpeedButton4Click();  // stop the stream recording
    rw.window.reset();

    const QMap<QString, QString> tags = probedTags(rw.track(c.named));
    EXPECT_EQ(tags.value("artist"), c.artist);
    EXPECT_EQ(tags.value("title"), c.title);
    EXPECT_GT(decodedSeconds(rw.track(c.named)), 2.0);

    const QString cueFile = rw.appDir() + "record stream/" + stream + ".cue";
    QFile f(cueFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    EXPECT_FALSE(bytes.contains('?'));
    const QStringList cue = textfile::readLines(cueFile).value_or(QStringList());
    EXPECT_TRUE(cue.contains("    TITLE \"" + c.named + "\"")) << cue.join("|").toStdString();
    EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
  }
}
