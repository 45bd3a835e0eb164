// The player session without a window: the opening advances on events
// (connecting, buffering with its fill, playing or failed), a newer opening
// supersedes an older one, and only the current streams' events get through.
// The title of the audible stream is read, decoded in the playing station's
// text mode, cleaned and counted; the advert list turns the volume down after
// the delay (Timer6 fired by hand); the resume flags outlive a lost connection.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "audio/fake/FakeAudio.h"
#include "core/Player.h"
#include "core/Settings.h"
#include "core/StationLists.h"
#include "storage/CodePage.h"

namespace {

using Opening = core::Player::Opening;

struct PlayerTest : ::testing::Test {
  FakeAudio audio;
  void SetUp() override {
    setAudioApi(&audio);
    BASS_Init(-1, 44100, 0, nullptr);
  }
  void TearDown() override { setAudioApi(nullptr); }
  static bool settle(core::Player &p) {
    return QTest::qWaitFor([&p] { return !p.openingBusy(); }, 5000);
  }
};

TEST_F(PlayerTest, OpeningReportsEachStateAndStartsBothStreams) {
  // The buffer fills over three polls: 20 %, 50 %, then 80 % (over three quarters).
  audio.positionScript = {{100000, 20000, 0}, {100000, 50000, 0}, {100000, 80000, 0}};
  core::Player p;
  p.setVolume(0.4f);
  p.setRecordLag(4);
  QList<Opening> states;
  QObject::connect(&p, &core::Player::openingChanged, [&](Opening s) { states << s; });
  QSignalSpy buffering(&p, &core::Player::buffering);
  QSignalSpy opened(&p, &core::Player::opened);

  p.open("http://station/a");
  // open() returns before anything is connected: no nested event loop.
  EXPECT_EQ(p.opening(), Opening::Connecting);
  EXPECT_EQ(p.PlayStream, 0u);
  EXPECT_TRUE(opened.isEmpty());

  ASSERT_TRUE(settle(p));
  EXPECT_EQ(states, (QList<Opening>{Opening::Connecting, Opening::Buffering, Opening::Playing}));
  ASSERT_EQ(buffering.count(), 3);
  EXPECT_EQ(buffering.at(0).at(0).toInt(), 20);
  EXPECT_EQ(buffering.at(2).at(0).toInt(), 80);
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(p.OpenedStationUrl, "http://station/a");

  const auto play = audio.stream(p.PlayStream);
  const auto rec = audio.stream(p.RecStream);
  ASSERT_TRUE(play && rec);
  EXPECT_TRUE(play->playing);
  EXPECT_FLOAT_EQ(play->volume, 0.4f);
  EXPECT_TRUE(play->hasSync(BASS_SYNC_META) && play->hasSync(BASS_SYNC_DOWNLOAD));
  EXPECT_TRUE(rec->playing);
  EXPECT_FLOAT_EQ(rec->volume, 0.0f);
  EXPECT_FLOAT_EQ(rec->encodeLag, 4.0f);
  EXPECT_TRUE(rec->hasSync(BASS_SYNC_META));
}

TEST_F(PlayerTest, BufferWaitEndsWhenTheDownloadEnded) {
  // The end position reads -1 once the server stopped sending: no hang.
  audio.positionScript = {{QWORD(-1), 0, 0}};
  core::Player p;
  QSignalSpy opened(&p, &core::Player::opened);
  p.open("http://station/silent");
  ASSERT_TRUE(settle(p));
  EXPECT_EQ(p.opening(), Opening::Playing);
  EXPECT_EQ(opened.count(), 1);
}

TEST_F(PlayerTest, FailureSaysWhyAndLeavesNoStream) {
  struct Case {
    std::string text;
    QString why;
  };
  for (const Case &c : {Case{"Connection refused", "Connection refused"},
                        Case{"", "the station could not be opened"}}) {
    SCOPED_TRACE(c.text);
    audio.failCreations(1, BASS_ERROR_FILEOPEN, c.text);
    core::Player p;
    QSignalSpy failed(&p, &core::Player::failed);
    QSignalSpy opened(&p, &core::Player::opened);
    p.open("http://station/dead");
    ASSERT_TRUE(settle(p));
    EXPECT_EQ(p.opening(), Opening::Failed);
    ASSERT_EQ(failed.count(), 1);
    if (!c.text.empty()) EXPECT_EQ(failed.at(0).at(0).toString(), c.why);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(p.PlayStream, 0u);
    EXPECT_EQ(p.RecStream, 0u);
  }
}

TEST_F(PlayerTest, NewerOpeningOrCloseSupersedesTheOneUnderWay) {
  audio.createDelay = std::chrono::milliseconds(150);
  core::Player p;
  QSignalSpy opened(&p, &core::Player::opened);
  p.open("http://station/old");
  p.open("http://station/new");  // while the first still connects
  ASSERT_TRUE(settle(p));
  QTest::qWait(400);  // the first connection's result arrives too
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(audio.stream(p.PlayStream)->url, "http://station/new");
  // Every stream of the superseded opening was freed.
  for (HSTREAM h : audio.streamHandles())
    if (audio.stream(h)->url == "http://station/old") EXPECT_TRUE(audio.stream(h)->freed) << h;

  p.open("http://station/third");
  p.close();
  QTest::qWait(400);
  EXPECT_EQ(opened.count(), 1);
  EXPECT_EQ(p.opening(), Opening::Idle);
  EXPECT_EQ(p.PlayStream, 0u);
  for (HSTREAM h : audio.streamHandles()) EXPECT_TRUE(audio.stream(h)->freed) << h;
}

TEST_F(PlayerTest, OnlyTheCurrentStreamsEventsGetThrough) {
  core::Player p;
  QSignalSpy title(&p, &core::Player::playTitleChanged);
  QSignalSpy recTitle(&p, &core::Player::recTitleChanged);
  QSignalSpy ended(&p, &core::Player::downloadEnded);
  p.open("http://station/a");
  ASSERT_TRUE(settle(p));
  const HSTREAM oldPlay = p.PlayStream, oldRec = p.RecStream;
  audio.setMeta(oldPlay, "StreamTitle='One';");
  audio.setMeta(oldRec, "StreamTitle='One';");
  ASSERT_TRUE(QTest::qWaitFor([&] { return title.count() == 1 && recTitle.count() == 1; }, 2000));

  // A late call of the old stream's syncs (an engine thread that was already
  // on its way when the next opening freed it): dropped.
  const FakeStream old = *audio.stream(oldPlay);
  p.open("http://station/b");
  for (const FakeSync &s : old.syncs) s.proc(s.handle, oldPlay, 0, s.user);
  ASSERT_TRUE(settle(p));
  for (const FakeSync &s : old.syncs) s.proc(s.handle, oldPlay, 0, s.user);
  audio.endDownload(p.PlayStream);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() >= 1; }, 2000));
  QTest::qWait(50);
  EXPECT_EQ(ended.count(), 1);
  EXPECT_EQ(title.count(), 1);
  EXPECT_EQ(recTitle.count(), 1);
}

TEST_F(PlayerTest, VolumeFollowsTheWheelOnlyWhilePlaying) {
  core::Player p;
  p.setPlayState("play");
  p.open("http://station/a");
  ASSERT_TRUE(settle(p));
  QSignalSpy changed(&p, &core::Player::stateChanged);
  p.setVolume(0.7f);
  EXPECT_FLOAT_EQ(audio.stream(p.PlayStream)->volume, 0.7f);
  EXPECT_GE(changed.count(), 1);
  p.setPlayState("stop");
  BASS_ChannelSetAttribute(p.PlayStream, BASS_ATTRIB_VOL, 0.0f);  // the stop/play mute
  p.setVolume(0.2f);
  EXPECT_FLOAT_EQ(audio.stream(p.PlayStream)->volume, 0.0f);
  EXPECT_FLOAT_EQ(p.volume(), 0.2f);
}

// ---- The audible stream's title ------------------------------------------------

// A player on an opened station, with settings and station lists: the radio
// list holds one station, selected and playing.
struct TitleTest : PlayerTest {
  core::Settings settings;
  core::StationLists lists;
  core::Player p;
  void SetUp() override {
    PlayerTest::SetUp();
    codepage::setCurrentForTests(codepage::Page::Windows1251);
    lists.alllist.setItems({"Radio: One;http://one"});
    lists.alllist.setSelected(0);
    p.useSettings(&settings);
    p.useStationLists(&lists);
    p.setPlayingRow(1, 0);
    p.open("http://one");
    ASSERT_TRUE(settle(p));
  }
  QString read(const std::string &tag) {
    audio.setMeta(p.PlayStream, tag, false);
    return p.readPlayTitle();
  }
};

TEST_F(TitleTest, TitleIsReadDecodedInTheStationsModeAndCleaned) {
  const QString kino = QString::fromUtf8("Кино - Группа крови");
  const std::string utf8 = "Кино - Группа крови";
  const std::string cp1251 = "\xCA\xE8\xED\xEE - \xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8";
  const QString garbled = codepage::toUnicode(utf8.c_str());  // UTF-8 bytes read in the code page
  struct Case {
    const char *mode;  // the station's fifth field
    bool detect;
    std::string sent;
    QString shown;
  };
  const Case cases[] = {
      {"", true, cp1251, kino},                        // 8-bit text stays in the code page
      {"", true, utf8, kino},                          // UTF-8 detected
      {"", false, utf8, garbled},                      // detection off: read as sent
      {"utf8", false, utf8, kino},                     // the stated mode is obeyed
      {"original", true, utf8, garbled},
      {"original", true, cp1251, kino},
      {"", true, "Song \xC3\x28", QString::fromUtf8("Song Г(")},  // broken UTF-8: the code page
      {"", true, "\x01\x02  Artist - Song \x03\x1F", "Artist - Song"},  // control codes cleaned off
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.detect ? " detect " : " no detect ") + c.sent);
    lists.alllist.setItems({QString("Radio: One;http://one;;;") + c.mode});
    settings.setProgramFlag(programsettings::kDetectUtf8Titles, c.detect);
    QSignalSpy readTitles(&p, &core::Player::playTitleRead);
    EXPECT_EQ(read("StreamTitle='" + c.sent + "';StreamUrl='';"), c.shown);
    EXPECT_EQ(p.titleLine(), c.shown);
    EXPECT_EQ(p.TextMode, c.mode);
    ASSERT_EQ(readTitles.count(), 1);
    EXPECT_EQ(readTitles.at(0).at(0).toString(), c.shown);
  }
  // No playing list: the detection alone decides, TextMode stays.
  p.setPlayingRow(0, 0);
  p.TextMode = "original";
  settings.setProgramFlag(programsettings::kDetectUtf8Titles, true);
  EXPECT_EQ(read("StreamTitle='" + utf8 + "';"), kino);
  EXPECT_EQ(p.TextMode, "original");
}

TEST_F(TitleTest, EveryTitleIsCountedAndKeptInTheTagMemory) {
  p.setPlayCount(41);
  QSignalSpy counted(&p, &core::Player::playCountChanged);
  read("StreamTitle='Artist - Song';StreamUrl='';");
  read("StreamTitle='Artist - Song';StreamUrl='';");  // the same title again counts too
  EXPECT_EQ(p.PlayCount, 43);
  ASSERT_EQ(counted.count(), 2);
  EXPECT_EQ(counted.at(1).at(0).toInt(), 43);
  ASSERT_EQ(p.LMDListBox1.count(), 1);
  EXPECT_EQ(p.LMDListBox1.field(0, 0), "StreamTitle");
  EXPECT_EQ(p.LMDListBox1.field(0, 1), "'Artist - Song';StreamUrl='';") << "the raw text, for CODE";
  // A new opening forgets the tag and the station's name.
  p.setOpenedStationName("Radio: One");
  p.open("http://two");
  EXPECT_EQ(p.LMDListBox1.count(), 0);
  EXPECT_TRUE(p.OpenedStationName.isEmpty());
  ASSERT_TRUE(settle(p));
}

TEST_F(TitleTest, CodeSwitchesThePlayingRowBetweenOriginalAndUtf8) {
  codepage::setCurrentForTests(codepage::Page::Windows1252);
  settings.setProgramFlag(programsettings::kDetectUtf8Titles, false);
  EXPECT_FALSE(p.switchTextMode()) << "no tag read since the opening";
  const QString kino = QString::fromUtf8("Кино - Группа крови");
  EXPECT_NE(read("StreamTitle='Кино - Группа крови';"), kino);
  EXPECT_EQ(p.switchTextMode().value_or(""), kino);
  EXPECT_EQ(p.TextMode, "utf8");
  EXPECT_EQ(lists.alllist.text(0), "Radio: One;http://one;;;utf8");
  EXPECT_EQ(read("StreamTitle='Кино - Группа крови';"), kino) << "the next title in the stored mode";
  EXPECT_NE(p.switchTextMode().value_or(kino), kino);
  EXPECT_EQ(p.TextMode, "original");
  EXPECT_EQ(lists.alllist.field(0, 4), "original");
  // An unknown mode: nothing changes.
  lists.alllist.setField(0, 4, "UTF8");
  read("StreamTitle='x';");
  EXPECT_FALSE(p.switchTextMode());
  EXPECT_EQ(lists.alllist.field(0, 4), "UTF8");
  // No selected station: nothing either.
  lists.alllist.setField(0, 4, "");
  read("StreamTitle='x';");
  lists.alllist.setSelected(-1);
  EXPECT_FALSE(p.switchTextMode());
}

TEST_F(TitleTest, AdvertTurnsTheVolumeDownAfterTheDelayAndBack) {
  lists.reklamalist.setItems({"Advert Jingle"});
  settings.setAdvertVolume(7);
  p.setPlayState("play");
  p.setVolume(0.9f);
  const auto volume = [&] { return audio.stream(p.PlayStream)->volume; };

  read("StreamTitle='ADVERT JINGLE';");
  EXPECT_TRUE(p.AdvertPlaying);
  EXPECT_TRUE(p.Timer6->isEnabled());
  EXPECT_FLOAT_EQ(volume(), 0.9f) << "only after the delay";
  p.Timer6->trigger();
  EXPECT_FLOAT_EQ(volume(), 0.07f);
  EXPECT_FALSE(p.Timer6->isEnabled());

  read("StreamTitle='Song';");
  EXPECT_FALSE(p.AdvertPlaying);
  p.Timer6->trigger();
  EXPECT_FLOAT_EQ(volume(), 0.9f) << "the wheel's volume again";

  // Muted by stop/play: the delayed volume leaves the stream silent.
  read("StreamTitle='Advert Jingle';");
  p.setPlayState("stop");
  BASS_ChannelSetAttribute(p.PlayStream, BASS_ATTRIB_VOL, 0.0f);
  p.Timer6->trigger();
  EXPECT_FLOAT_EQ(volume(), 0.0f);
  EXPECT_FALSE(p.Timer6->isEnabled());
}

TEST_F(TitleTest, ResumeFlagsOutliveTheLostConnectionUntilTheStationReopened) {
  p.setOpenedStationName(" Radio: One\x01");
  EXPECT_EQ(p.stationLine(), "Radio One") << "shown cleaned";
  EXPECT_EQ(p.stationNameForTags(), " Radio: One\x01") << "tagged as the list holds it";
  QSignalSpy ended(&p, &core::Player::downloadEnded);
  audio.endDownload(p.PlayStream);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 2000));
  p.rememberForResume(true, true, false);  // heard, a stream recording ran, no group recording
  p.open("http://one");
  ASSERT_TRUE(settle(p));
  EXPECT_EQ(p.ResumePlayback, "on");
  EXPECT_EQ(p.ResumeStreamRecord, "on");
  EXPECT_EQ(p.ResumeGroupRecord, "off");
  EXPECT_EQ(p.stationNameForTags(), "Radio One") << "no name yet: the station line";
  p.clearResume();
  EXPECT_TRUE(p.ResumePlayback.isEmpty() && p.ResumeStreamRecord.isEmpty() && p.ResumeGroupRecord.isEmpty());
}

}  // namespace
