// The real engine against the project's local station (icecast2 + ffmpeg on
// loopback), on the null output.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "EngineFixture.h"
#include "LocalStation.h"

using namespace enginetest;

namespace {

class StationTest : public EngineTest {
 protected:
  void SetUp() override {
    KESTROVA_REQUIRE_STATION();
    EngineTest::SetUp();
  }
};

// The stream has played `seconds` of audio (by the decoder's byte count at 128 kbit/s).
void playFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

TEST_F(StationTest, OpensPlaysAndChangesTitlesWithTheAudio) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // The title current at connection time is there at once or soon after.
  ASSERT_TRUE(waitUntil([&] { return titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)) == "Artist 1 - Song 1"; }));
  // The station's tone is at half scale on both sides.
  DWORD level = 0;
  ASSERT_TRUE(waitUntil([&] { return ((level = BASS_ChannelGetLevel(h)) & 0xffff) > 8000; })) << (level & 0xffff);
  EXPECT_GT(level >> 16, 8000u);
  EXPECT_LE(level & 0xffff, 32768u);
  EXPECT_LE(level >> 16, 32768u);
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f);
  EXPECT_TRUE(waitUntil([&] { return BASS_ChannelGetLevel(h) == 0; }));
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1.0f);

  const std::vector<std::string> sent = {"Second - Title", "It's My Life; x", "Ünïcödé – ダ"};
  for (auto &t : sent) {
    ASSERT_TRUE(station.setTitle(t));
    ASSERT_TRUE(waitUntil([&] { return rec.saw(t); })) << t;
    EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), t);
  }
  playFor(1.5);  // no late or repeated calls
  auto seen = rec.snapshot();
  // Whatever the burst at connection replayed comes first; then exactly the titles sent, once each.
  ASSERT_GE(seen.size(), sent.size());
  std::vector<std::string> tail(seen.end() - long(sent.size()), seen.end());
  EXPECT_EQ(tail, sent);
  for (size_t i = 0; i + sent.size() < seen.size(); ++i) EXPECT_EQ(seen[i], "Artist 1 - Song 1");
  EXPECT_EQ(rec.lastChannel, h);
}

TEST_F(StationTest, FilePositionsFillTheBufferBeforePlayAndAdvanceWhilePlaying) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u);
  QWORD end = BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
  // 5000 ms at the announced 128 kbit/s.
  EXPECT_EQ(end, 5000u * 128 / 8);
  auto share = [&] {
    QWORD e = BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    int64_t d = int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD));
    int64_t c = int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT));
    EXPECT_LE(c, d);
    EXPECT_LE(d - c, int64_t(e));
    return (d - c) * 100 / int64_t(uint32_t(e));
  };
  ASSERT_TRUE(waitUntil([&] { return share() > 75; })) << "the buffer wait would never end";
  // Not playing: nothing is decoded, the buffer stays full and bounded.
  QWORD c0 = BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT);
  playFor(1.0);
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT), c0);
  EXPECT_GT(share(), 75);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  ASSERT_TRUE(waitUntil([&] { return BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT) > c0 + 16000; }));
  EXPECT_EQ(BASS_StreamGetFilePosition(h, 99), QWORD(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(StationTest, DownloadSyncFiresOnceWhenTheSourceStops) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u);
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  playFor(1.0);
  EXPECT_EQ(rec.downloadCount(), 0);
  ASSERT_TRUE(station.stopSource());
  ASSERT_TRUE(waitUntil([&] { return rec.downloadCount() > 0; }));
  playFor(1.0);
  EXPECT_EQ(rec.downloadCount(), 1);
  EXPECT_EQ(rec.lastChannel, h);
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), QWORD(-1));  // a buffer wait now ends at once
  // A listener attached after the end still hears about it.
  SyncRecorder late;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &late), 0u);
  EXPECT_TRUE(waitUntil([&] { return late.downloadCount() == 1; }));
  EXPECT_TRUE(BASS_StreamFree(h));
  EXPECT_FALSE(BASS_StreamFree(h));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(StationTest, TwoConnectionsToOneUrlPlaySideBySide) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM play = open(station.url());
  HSTREAM rec = open(station.url());
  ASSERT_NE(play, 0u);
  ASSERT_NE(rec, 0u);
  ASSERT_NE(play, rec);
  SyncRecorder a, b;
  BASS_ChannelSetSync(play, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &a);
  BASS_ChannelSetSync(rec, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &b);
  BASS_ChannelSetAttribute(play, BASS_ATTRIB_VOL, 1.0f);
  BASS_ChannelPlay(play, 0);
  BASS_ChannelSetAttribute(rec, BASS_ATTRIB_VOL, 0.0f);
  BASS_ChannelPlay(rec, 0);
  ASSERT_TRUE(station.setTitle("Both - Hear This"));
  EXPECT_TRUE(waitUntil([&] { return a.saw("Both - Hear This") && b.saw("Both - Hear This"); }));
  EXPECT_NE(BASS_ChannelGetLevel(play), 0u);
  EXPECT_EQ(BASS_ChannelGetLevel(rec), 0u);  // muted: consumed but silent
  EXPECT_GT(BASS_StreamGetFilePosition(rec, BASS_FILEPOS_CURRENT), 0u);
}

TEST_F(StationTest, PlaylistUrlLeadsToTheStream) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  // icecast serves <mount>.m3u naming the stream.
  HSTREAM h = open(station.url() + ".m3u");
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  BASS_StreamFree(h);
  BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 0);
  EXPECT_EQ(open(station.url() + ".m3u"), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
}

TEST_F(StationTest, OggStationTitlesComeFromTheStreamItself) {
  LocalStation::Options o;
  o.format = "ogg";
  LocalStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec);
  BASS_ChannelPlay(h, 0);
  ASSERT_TRUE(station.setTitle("Vorbis - Comment"));
  EXPECT_TRUE(waitUntil([&] { return rec.saw("Vorbis - Comment"); }));
  EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Vorbis - Comment");
  EXPECT_EQ(BASS_ChannelGetTags(h, BASS_TAG_WMA), nullptr);
}

TEST_F(StationTest, AacStationPlays) {
  LocalStation::Options o;
  o.format = "aac";
  LocalStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  BASS_ChannelPlay(h, 0);
  EXPECT_TRUE(waitUntil([&] { return BASS_ChannelGetLevel(h) > 0; }));
}
