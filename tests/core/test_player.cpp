// The player session without a window: the opening advances on events
// (connecting, buffering with its fill, playing or failed), a newer opening
// supersedes an older one, and only the current streams' events get through.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "audio/fake/FakeAudio.h"
#include "core/Player.h"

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

}  // namespace
