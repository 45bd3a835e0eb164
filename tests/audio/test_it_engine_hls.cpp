// The real engine on HTTP Live Streaming stations: the local HLS station
// (ffmpeg's live segments with titles in #EXTINF lines or ID3 tags, served
// over loopback) and scripted servers for hostile playlists.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <set>

#include "EngineFixture.h"
#include "LocalHlsStation.h"
#include "ScriptedServer.h"

using namespace enginetest;

namespace {

// Joins titles with " | " between them and none before the first; an empty list gives an empty
// string. Used only in failure messages.
std::string joined(const std::vector<std::string> &titles) {
  std::string all;
  for (auto &t : titles) all += (all.empty() ? "" : " | ") + t;
  return all;
}

// Reads the resident set size in kB from the Linux proc status file; atol skips the spaces after
// the label and stops at " kB". Returns 0 when the file or the line is missing, in which case the
// memory check sees no growth.
long rssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

class HlsTest : public EngineTest {
 protected:
  void SetUp() override {
    KESTROVA_REQUIRE_HLS_STATION();
    EngineTest::SetUp();
  }
  // Titles seen: the current one at creation, then one per title sync.
  static void expectInOrder(const std::vector<std::string> &seen, const std::vector<std::string> &cycle) {
    SCOPED_TRACE("titles: " + joined(seen));
    ASSERT_FALSE(seen.empty());
    // The first title seen may be any point in the station's cycle, so it is looked up and later
    // titles must follow it in cycle order, wrapping: with cycle {A, B, C} and seen {C, A, B}, k =
    // 2 and the checks compare against cycle[2], cycle[0], cycle[1]. If a title repeats in the
    // cycle, its first match sets the start.
    auto at = std::find(cycle.begin(), cycle.end(), seen[0]);
    ASSERT_NE(at, cycle.end()) << seen[0];
    size_t k = size_t(at - cycle.begin());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cycle[(k + i) % cycle.size()]) << "title " << i;
  }
};

// One station flavour: name labels the instance, while kind, titlesIn and codec go to the
// station's options; codec is aac unless given, which only the last instance does.
struct HlsKind {
  const char *name;
  const char *kind;
  const char *titlesIn;
  const char *codec = "aac";
};

class HlsStationTest : public HlsTest, public ::testing::WithParamInterface<HlsKind> {};

TEST_P(HlsStationTest, OpensFromTheMasterPlaylistPlaysAndNamesEachTitleInOrder) {
  LocalHlsStation::Options o;
  o.kind = GetParam().kind;
  o.titlesIn = GetParam().titlesIn;
  o.codec = GetParam().codec;
  o.titleEvery = 2;
  LocalHlsStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.masterUrl());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  // The title at open is taken before play, since the syncs report only later changes; after two
  // syncs, seen holds at least three titles.
  std::string first = titleOf(BASS_ChannelGetTags(h, BASS_TAG_META));
  // The buffer wait of the window works as for an Icecast station.
  EXPECT_NE(BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), QWORD(-1));
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  DWORD level = 0;
  // level is kept so a failure prints both channels' words in hex.
  EXPECT_TRUE(waitUntil([&] { return ((level = BASS_ChannelGetLevel(h)) & 0xffff) > 8000; }, 10)) << std::hex << level;
  ASSERT_TRUE(waitUntil([&] { return rec.snapshot().size() >= 2; }, 20)) << joined(rec.snapshot());
  std::vector<std::string> seen = {first};
  for (auto &t : rec.snapshot()) seen.push_back(t);
  expectInOrder(seen, station.titles());
  EXPECT_TRUE(BASS_StreamFree(h));
}

// The lambda turns each case's name into the test name suffix, so every name must be letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, HlsStationTest,
                         ::testing::Values(HlsKind{"TsWithExtinfTitles", "ts", "extinf"},
                                           HlsKind{"AdtsWithId3Titles", "aac", "id3"},
                                           HlsKind{"Fmp4WithExtinfTitles", "fmp4", "extinf"},
                                           HlsKind{"TsMp3WithBothTitles", "ts", "both", "mp3"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FaultCase {
  const char *name;
  const char *fault;
};

class HlsFaultTest : public HlsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HlsFaultTest, TheStreamGoesOn) {
  LocalHlsStation::Options o;
  o.kind = "ts";
  o.fault = GetParam().fault;
  LocalHlsStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  // The media playlist is opened directly, not the master.
  HSTREAM h = open(station.mediaUrl());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // Ten seconds: at least two faults pass by. A missing segment is audio the
  // station never had (the download catches up with the live end there);
  // otherwise the stream moves on every second.
  QWORD last = 0;
  int moved = 0;
  // The current file position is sampled once a second for ten seconds; moved counts the seconds
  // in which it advanced, and seven of ten are enough so the seconds spent waiting at the live end
  // after a missing segment do not fail the test.
  for (int second = 0; second < 10; ++second) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    QWORD now = BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT);
    if (now > last) ++moved;
    last = now;
  }
  EXPECT_GE(moved, 7);
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 8000; }, 5));
  // A download sync means the stream ended; neither fault may end it.
  EXPECT_EQ(rec.downloadCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, HlsFaultTest,
                         ::testing::Values(FaultCase{"MissingSegments", "missing"},
                                           FaultCase{"Discontinuities", "discontinuity"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HlsTest, AStalledPlaylistEndsTheDownload) {
  LocalHlsStation::Options o;
  o.stallAfter = 1;
  LocalHlsStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.mediaUrl());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // The watchdog takes over from here: the download sync, once.
  ASSERT_TRUE(waitUntil([&] { return rec.downloadCount() >= 1; }, 30));
  // The pause lets a second download sync show up if the engine sent one; the count must stay at
  // one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(rec.downloadCount(), 1);
}

TEST_F(HlsTest, AnMp3TrackRecordingKeepsThePlayedLength) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The encoder folder is the temporary one, and the test looks for the command's relative output
  // name, track.mp3, there.
  engine.SetEncoderFolder(folder.path().toStdString());
  LocalHlsStation::Options o;
  o.kind = "aac";
  o.titlesIn = "both";
  LocalHlsStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.masterUrl());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f);  // like the record stream
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The command is given as UTF-16, hence the BASS_UNICODE flag; BASS_ENCODE_AUTOFREE frees the
  // encoder along with the channel.
  std::u16string line = u16(R"(lame.exe --silent -b 128 -p --noreplaygain - "track.mp3")");
  ASSERT_NE(BASS_Encode_Start(h, line.c_str(), BASS_UNICODE | BASS_ENCODE_AUTOFREE, nullptr, nullptr), 0u)
      << "error " << BASS_ErrorGetCode();
  // Timing starts just after the encoder starts and ends just after it stops, so the file's probed
  // length should match the wall time within a second.
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ASSERT_TRUE(BASS_Encode_Stop(h));
  double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string path = folder.filePath(QStringLiteral("track.mp3")).toStdString();
  EXPECT_NEAR(probeDuration(path), played, 1.0);
  // The channel's volume is 0, yet the file must hold loud audio: a peak above -10 dB.
  EXPECT_GT(peakDb(path), -10.0);
}

// Hostile or broken playlists from a scripted server.
class HlsBadInputTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    // Two seconds of AAC in ADTS framing, made once for the suite; adts_ stays empty if ffmpeg
    // fails, and SetUp skips every test when it holds under 4000 bytes.
    QTemporaryDir dir;
    std::string path = dir.filePath(QStringLiteral("a.aac")).toStdString();
    capture("ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i sine=frequency=440:duration=2 -af volume=4 -ac 2 "
            "-c:a aac -b:a 64k -f adts " + shellQuote(path) + " 2>&1");
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly)) adts_ = f.readAll().toStdString();
  }
  void SetUp() override {
    if (adts_.size() < 4000) GTEST_SKIP() << "ffmpeg could not make AAC test audio";
    EngineTest::SetUp();
  }
  // Takes the request target between the first two spaces: "GET /a.aac HTTP/1.1" gives "/a.aac". A
  // request line with fewer than two spaces gives an empty path, which none of the handlers match.
  static std::string path(const std::string &request) {
    size_t sp = request.find(' '), sp2 = request.find(' ', sp + 1);
    return sp == std::string::npos || sp2 == std::string::npos ? std::string() : request.substr(sp + 1, sp2 - sp - 1);
  }
  // Content-Length and Connection: close both mark where each body ends.
  static void reply(ScriptedServer &s, int fd, const std::string &type, const std::string &body) {
    s.send(fd, "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
  }
  static std::string adts_;
};
std::string HlsBadInputTest::adts_;

// A playlist the engine must refuse, and the error code the refusal must leave.
struct Refusal {
  const char *name;
  const char *playlist;  // served at /list.m3u8
  int error;
};

class HlsRefusalTest : public HlsBadInputTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HlsRefusalTest, FailsCleanlyWithinTheTimeOut) {
  std::mutex m;
  std::vector<std::string> asked;
  // The server's handler and the test thread both touch asked, so each access takes the lock.
  ScriptedServer server([&](int fd, const std::string &request, ScriptedServer &s) {
    std::string p = path(request);
    {
      std::lock_guard lk(m);
      asked.push_back(p);
    }
    // Only the playlist and .aac paths are served; everything else gets an empty 404.
    if (p == "/list.m3u8")
      reply(s, fd, "application/vnd.apple.mpegurl", GetParam().playlist);
    else if (p.find(".aac") != std::string::npos)
      reply(s, fd, "audio/aac", adts_);
    else
      s.send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  auto start = std::chrono::steady_clock::now();
  HSTREAM h = open(server.url("/list.m3u8"));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), GetParam().error);
  // The whole refusal, including any segment fetches, must end before eight seconds.
  EXPECT_LT(took, 8.0);
  std::lock_guard lk(m);
  // Every path this server was asked for is checked: none may name passwd, so the file, ftp and
  // drive-letter segments of the third case must never reach it.
  for (auto &p : asked) EXPECT_EQ(p.find("passwd"), std::string::npos) << p;
}

// An encrypted list must fail as denied; a master that lists itself, a list whose segments are all
// non-HTTP, and unreadable tags must each fail as a bad format.
INSTANTIATE_TEST_SUITE_P(
    Playlists, HlsRefusalTest,
    ::testing::Values(
        Refusal{"Encrypted",
                "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-KEY:METHOD=AES-128,URI=\"k.key\"\n#EXTINF:2,\na.aac\n"
                "#EXTINF:2,\nb.aac\n",
                BASS_ERROR_DENIED},
        Refusal{"MasterNamingItself",
                "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\nlist.m3u8\n", BASS_ERROR_FILEFORM},
        Refusal{"FileAndOtherSchemeSegments",
                "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nfile:///etc/passwd\n#EXTINF:2,\nftp://127.0.0.1/passwd\n"
                "#EXTINF:2,\nC:\\passwd.aac\n#EXT-X-ENDLIST\n",
                BASS_ERROR_FILEFORM},
        Refusal{"Garbage", "#EXTM3U\n#EXT-X-\x01\x02\xff\n#EXTINF:zz\n\n\n#EXT-X-STREAM-INF:\n", BASS_ERROR_FILEFORM}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HlsBadInputTest, AHundredThousandSegmentPlaylistStartsAtTheLiveEdge) {
  std::string list = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
  // 100000 two-second entries with no end tag make a live list of about 55 hours and a few
  // megabytes of text.
  for (int i = 0; i < 100000; ++i) list += "#EXTINF:2.0,\nseg" + std::to_string(i) + ".aac\n";
  std::mutex m;
  std::vector<std::string> segments;
  ScriptedServer server([&](int fd, const std::string &request, ScriptedServer &s) {
    std::string p = path(request);
    // The playlist request returns early and is not logged, so segments holds only segment paths,
    // in request order.
    if (p == "/big.m3u8") return reply(s, fd, "application/vnd.apple.mpegurl", list);
    {
      std::lock_guard lk(m);
      segments.push_back(p);
    }
    reply(s, fd, "audio/aac", adts_);
  });
  HSTREAM h = open(server.url("/big.m3u8"));
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 8000; }, 10));
  std::lock_guard lk(m);
  ASSERT_FALSE(segments.empty());
  // The first segment fetched must be three from the end (99997 of 0 to 99999), so the engine
  // starts near the live edge rather than at the top of the list.
  EXPECT_EQ(segments.front(), "/seg99997.aac");
}

TEST_F(HlsBadInputTest, APlaylistIsKnownByItsFirstBytesWhateverItsTypeSays) {
  ScriptedServer server([&](int fd, const std::string &request, ScriptedServer &s) {
    // Both answers claim octet-stream; only the #EXTM3U start of the first body marks it as a
    // playlist.
    if (path(request) == "/radio")
      return reply(s, fd, "application/octet-stream",
                   "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,Only Song\na.aac\n#EXT-X-ENDLIST\n");
    reply(s, fd, "application/octet-stream", adts_);
  });
  HSTREAM h = open(server.url("/radio"));
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  // The title comes from the text after the comma in the #EXTINF line.
  EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Only Song");
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 8000; }, 10));
  // A finished list played to its end ends the download.
  EXPECT_TRUE(waitUntil([&] { return rec.downloadCount() == 1; }, 10));
}

TEST_F(HlsBadInputTest, ASegmentThatStallsIsPassedOverAfterTheTimeOut) {
  // A 1.5 s time-out bounds the wait on the stalled segment.
  BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1500);
  ScriptedServer server([&](int fd, const std::string &request, ScriptedServer &s) {
    std::string p = path(request);
    if (p == "/list.m3u8")
      return reply(s, fd, "application/vnd.apple.mpegurl",
                   "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\na.aac\n#EXTINF:2,\nstall.aac\n#EXTINF:2,\nb.aac\n"
                   "#EXT-X-ENDLIST\n");
    if (p == "/stall.aac") {
      // Half of the segment, then nothing.
      s.send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(adts_.size()) + "\r\n\r\n" +
                     adts_.substr(0, adts_.size() / 2));
      return s.hold();
    }
    reply(s, fd, "audio/aac", adts_);
  });
  HSTREAM h = open(server.url("/list.m3u8"));
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // The stalled segment gives up after the time-out; the last one still comes, then the end of the list.
  ASSERT_TRUE(waitUntil([&] { return rec.downloadCount() == 1; }, 15));
  // Downloaded bytes: a.aac whole, half of stall.aac, b.aac whole; with a 20000-byte adts_ that is
  // 20000 * 2 + 10000 = 50000.
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD), QWORD(adts_.size() * 2 + adts_.size() / 2));
}

TEST_F(HlsBadInputTest, AGigabyteSegmentPlaysInBoundedMemory) {
  // Atomic because the server thread adds to it while the test thread reads it.
  std::atomic<uint64_t> sent{0};
  ScriptedServer server([&](int fd, const std::string &request, ScriptedServer &s) {
    std::string p = path(request);
    if (p == "/huge.m3u8")
      return reply(s, fd, "application/vnd.apple.mpegurl",
                   "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:9999,\nhuge.aac\n#EXT-X-ENDLIST\n");
    // A failed send means the reader went away, so the handler stops.
    if (!s.send(fd, "HTTP/1.1 200 OK\r\nContent-Type: audio/aac\r\nContent-Length: 1073741824\r\n\r\n")) return;
    // The same audio over and over, as fast as the reader takes it.
    while (!s.stopping() && sent < (1ull << 30)) {
      if (!s.send(fd, adts_)) return;
      sent += adts_.size();
    }
  });
  // Resident memory is read before the open so the check measures only what the stream adds.
  long before = rssKb();
  HSTREAM h = open(server.url("/huge.m3u8"));
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 8000; }, 10));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  // 64 << 20 bytes is 64 MiB, far more than a few seconds of 64 kbps audio; the memory check uses
  // the same limit in kB, 64 * 1024.
  EXPECT_LT(sent.load(), uint64_t(64) << 20) << "the download ran ahead of the audio";
  EXPECT_LT(rssKb() - before, 64 * 1024) << "kB more memory";
  auto start = std::chrono::steady_clock::now();
  // Freeing must return within three seconds even though the server may still be in the middle of
  // sending the gigabyte.
  EXPECT_TRUE(BASS_StreamFree(h));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
}

}  // namespace
