// The real engine on Ogg stations whose source starts a new Ogg link per song
// (the usual way Opus and FLAC stations change titles): a chain made of
// per-song files with their own comments, fed to the local station at
// real-time pace, played on the null output.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "EngineFixture.h"
#include "LocalStation.h"
#include "ScriptedServer.h"

using namespace enginetest;

namespace {

struct Link {
  std::string title;
  int channels = 2;
  double seconds = 2.5;
  std::string source = "sine=frequency=440:sample_rate=44100";  // an ffmpeg lavfi source
  std::string filter = "volume=2";                              // the tone at a quarter of full scale
  std::string codec;                                            // ffmpeg encoder options; empty: the kind's
};

// ffmpeg encoder options giving an Ogg file of the kind.
std::string codecOptions(const std::string &kind) {
  if (kind == "opus") return "-c:a libopus -b:a 64k";
  if (kind == "flac") return "-c:a flac";
  if (kind == "vorbis") return "-c:a libvorbis -b:a 96k";
  ADD_FAILURE() << "no codec " << kind;
  return {};
}

// Makes one Ogg file per link (artist "Chain", the link's title) and
// concatenates them: complete Ogg files one after the other are a chained
// Ogg stream. Returns the chain's path, empty on failure.
std::string makeChain(const QTemporaryDir &dir, const std::string &kind, const std::vector<Link> &links) {
  std::string chain = dir.filePath(QStringLiteral("chain.ogg")).toStdString();
  std::ofstream out(chain, std::ios::binary);
  for (size_t i = 0; i < links.size(); ++i) {
    const Link &l = links[i];
    std::string part = dir.filePath(QStringLiteral("link%1.ogg").arg(i)).toStdString();
    std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i " +
                      shellQuote(l.source + ":duration=" + std::to_string(l.seconds)) + " -af " + shellQuote(l.filter) +
                      " -ac " + std::to_string(l.channels) + " " + (l.codec.empty() ? codecOptions(kind) : l.codec) +
                      " -metadata artist=Chain -metadata title=" + shellQuote(l.title) + " -f ogg " + shellQuote(part) +
                      " 2>&1";
    std::string errors = capture(cmd);
    std::ifstream in(part, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "ffmpeg made no " << kind << " file: " << errors;
      return {};
    }
    out << in.rdbuf();
  }
  return out.good() ? chain : std::string();
}

class OggChainTest : public EngineTest {
 protected:
  void SetUp() override {
    KESTROVA_REQUIRE_STATION();
    if (capture("command -v perl").empty()) GTEST_SKIP() << "perl is needed to feed the station (run scripts/deps)";
    EngineTest::SetUp();
  }
  // Starts a station feeding the chain; null when it cannot.
  std::unique_ptr<LocalStation> feedStation(const std::string &chain) {
    LocalStation::Options o;
    o.format = "ogg";
    o.feed = chain;
    auto station = std::make_unique<LocalStation>(o);
    if (!station->ok()) ADD_FAILURE() << station->error();
    return station->ok() ? std::move(station) : nullptr;
  }
  QTemporaryDir dir;
};

std::string joined(const std::vector<std::string> &titles) {
  std::string all;
  for (auto &t : titles) all += (all.empty() ? "" : " | ") + t;
  return all;
}

// Peak of each `window` frames of interleaved stereo 16-bit PCM decoded from a file.
std::vector<int> windowPeaks(const std::string &path, size_t window) {
  std::string raw = capture("ffmpeg -hide_banner -loglevel error -nostdin -i " + shellQuote(path) +
                            " -f s16le -ac 2 -ar 44100 - 2>/dev/null");
  std::vector<int> peaks;
  const auto *s = reinterpret_cast<const int16_t *>(raw.data());
  size_t samples = raw.size() / 2;
  for (size_t at = 0; at + 2 * window <= samples; at += 2 * window) {
    int p = 0;
    for (size_t i = 0; i < 2 * window; ++i) p = std::max(p, std::abs(int(s[at + i])));
    peaks.push_back(p);
  }
  return peaks;
}

class ChainTitles : public OggChainTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(ChainTitles, EachLinkNamesItsSongExactlyOnce) {
  const std::string kind = GetParam();
  const std::vector<std::string> songs = {kind + " Song 1", kind + " Song 2", kind + " Song 3"};
  // As on a real station, the songs differ in layout and sample rate.
  std::vector<Link> links = {{songs[0], 2}, {songs[1], 1}, {songs[2], 2}};
  links[2].source = "sine=frequency=440:sample_rate=48000";
  std::string chain = makeChain(dir, QString::fromStdString(kind).toLower().toStdString(), links);
  ASSERT_FALSE(chain.empty());
  auto station = feedStation(chain);
  ASSERT_TRUE(station);
  HSTREAM h = open(station->url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  std::string first = titleOf(BASS_ChannelGetTags(h, BASS_TAG_META));
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // Every song of the chain comes round, then the first again (the feed starts over).
  auto expected = [&](int i) { return "Chain - " + songs[size_t(i) % songs.size()]; };
  auto seen = [&] {
    std::vector<std::string> all = {first};
    for (auto &t : rec.snapshot()) all.push_back(t);
    return all;
  };
  EXPECT_TRUE(waitUntil([&] { return seen().size() >= 4; }, 15));
  auto titles = seen();
  SCOPED_TRACE("titles: " + joined(titles));
  ASSERT_GE(titles.size(), 2u) << "the title never changed";
  // Each title is one song's "ARTIST - TITLE" (nothing piled up from earlier
  // links), and each follows the one before it: every song shown once.
  auto at = std::find(songs.begin(), songs.end(), titles[0].substr(std::min(titles[0].size(), size_t(8))));
  ASSERT_EQ(titles[0].rfind("Chain - ", 0), 0u) << titles[0];
  ASSERT_NE(at, songs.end()) << titles[0];
  int start = int(at - songs.begin());
  for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(titles[i], expected(start + int(i))) << "title " << i;
}

INSTANTIATE_TEST_SUITE_P(ThreeKinds, ChainTitles, ::testing::Values("Opus", "FLAC", "Vorbis"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(OggChainTest, NoBurstWhereAMonoLinkMeetsAStereoOne) {
  // Opus: stereo, mono, stereo, the same tone throughout.
  std::vector<Link> links = {{"Stereo A", 2}, {"Mono", 1}, {"Stereo B", 2}};
  std::string chain = makeChain(dir, "opus", links);
  ASSERT_FALSE(chain.empty());
  auto station = feedStation(chain);
  ASSERT_TRUE(station);
  engine.SetEncoderFolder(dir.path().toStdString());
  HSTREAM h = open(station->url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // Everything decoded from here on, as PCM in a FLAC file.
  std::u16string line = u16(R"(flac.exe -s --ignore-chunk-sizes -5 - -o "decoded.flac")");
  ASSERT_NE(BASS_Encode_Start(h, line.c_str(), BASS_UNICODE, nullptr, nullptr), 0u) << BASS_ErrorGetCode();
  // Two link changes pass by: one of them into or out of the mono link.
  ASSERT_TRUE(waitUntil([&] { return rec.snapshot().size() >= 2; }, 15)) << "titles: " << joined(rec.snapshot());
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  ASSERT_TRUE(BASS_Encode_Stop(h));
  auto peaks = windowPeaks(dir.filePath(QStringLiteral("decoded.flac")).toStdString(), 441);  // 10 ms windows
  ASSERT_GT(peaks.size(), 300u) << "too little was decoded";
  // The material: the tone at a quarter of full scale, at -3 dB on each side.
  // A link change may not stand out above it.
  std::vector<int> sorted = peaks;
  std::sort(sorted.begin(), sorted.end());
  int material = sorted[sorted.size() * 9 / 10];
  EXPECT_GT(material, 4000);
  EXPECT_LT(material, 9000);
  int loudest = sorted.back();
  size_t where = size_t(std::max_element(peaks.begin(), peaks.end()) - peaks.begin());
  EXPECT_LE(loudest, material * 5 / 4) << "a burst " << where * 10 << " ms into the recording";
}

TEST_F(OggChainTest, AHighBitRateStationRidesOutAShortStall) {
  // FLAC of noise: about 1.2 Mbit/s, and the stream names no bit rate.
  Link noise{"Noise 1", 2, 4.0, "anoisesrc=color=white:amplitude=0.3:sample_rate=44100", "anull"};
  Link noise2 = noise;
  noise2.title = "Noise 2";
  std::string chain = makeChain(dir, "flac", {noise, noise2});
  ASSERT_FALSE(chain.empty());
  auto station = feedStation(chain);
  ASSERT_TRUE(station);
  HSTREAM h = open(station->url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  auto end = [&] { return BASS_StreamGetFilePosition(h, BASS_FILEPOS_END); };
  // The buffer holds five seconds at the rate measured from the stream.
  EXPECT_TRUE(waitUntil([&] { return end() >= 5 * 800000 / 8 && end() <= 5 * 2000000 / 8; }, 5)) << end();
  // The window's buffer wait: three quarters of the buffer before playing.
  auto share = [&] {
    int64_t d = int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD));
    int64_t c = int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT));
    return (d - c) * 100 / std::max<int64_t>(1, int64_t(end()));
  };
  ASSERT_TRUE(waitUntil([&] { return share() > 75; }, 15)) << share();
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(station->stall(1.5));
  // Noise never reads 0: a level of 0 means the output found nothing to play.
  int silent = 0, polls = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
  while (std::chrono::steady_clock::now() < until) {
    if (BASS_ChannelGetLevel(h) == 0) ++silent;
    ++polls;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(silent, 0) << "of " << polls << " level readings";
}

TEST_F(OggChainTest, TheBufferFollowsALinkOfAnotherBitRate) {
  // Opus at 32 kbit/s mono, then at 192 kbit/s stereo; the stream names no bit rate.
  Link low{"Low", 1, 8.0}, high{"High", 2, 8.0};
  low.codec = "-c:a libopus -b:a 32k";
  high.codec = "-c:a libopus -b:a 192k";
  std::string chain = makeChain(dir, "opus", {low, high});
  ASSERT_FALSE(chain.empty());
  // Each link's real rate, Ogg pages and all.
  auto kbpsOf = [&](int link) {
    return int(QFileInfo(dir.filePath(QStringLiteral("link%1.ogg").arg(link))).size() * 8 / 8 / 1000);
  };
  int lowKbps = kbpsOf(0), highKbps = kbpsOf(1);
  ASSERT_GT(highKbps, lowKbps * 3);
  auto station = feedStation(chain);
  ASSERT_TRUE(station);
  HSTREAM h = open(station->url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // Five seconds at each link's own rate. Shrinking, the end position reads
  // the bytes still held until they drained below the new size.
  std::string seen;
  auto near = [&](int kbps) {
    return [&, kbps] {
      QWORD e = BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), want = QWORD(kbps) * 5000 / 8;
      int64_t held = int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD)) -
                     int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT));
      EXPECT_LE(held, int64_t(e));
      seen += std::to_string(e) + " ";
      return e > want * 3 / 4 && e < want * 5 / 4;
    };
  };
  EXPECT_TRUE(waitUntil(near(lowKbps), 8)) << lowKbps << " kbit/s: " << seen;
  seen.clear();
  EXPECT_TRUE(waitUntil(near(highKbps), 12)) << highKbps << " kbit/s: " << seen;
}

TEST_F(OggChainTest, AServerRenamedVorbisSongKeepsTheSourcesArtist) {
  // The server's metadata update replaces the TITLE comment of a Vorbis
  // stream; the source's ARTIST stays and leads the title.
  std::string chain = makeChain(dir, "vorbis", {{"Song 1", 2, 20}});
  ASSERT_FALSE(chain.empty());
  auto station = feedStation(chain);
  ASSERT_TRUE(station);
  HSTREAM h = open(station->url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Chain - Song 1");
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  ASSERT_TRUE(station->setTitle("Renamed"));
  EXPECT_TRUE(waitUntil([&] { return rec.saw("Chain - Renamed"); }, 10)) << joined(rec.snapshot());
}

TEST(OggJoinTest, AStreamJoinedInsideAPageOpensAtTheNextLinkWithItsTitle) {
  // A server that hands out the stream from wherever it is: the first bytes
  // are the tail of a page in the middle of the first song.
  QTemporaryDir dir;
  for (const char *kind : {"vorbis", "opus"}) {
    SCOPED_TRACE(kind);
    std::string chain = makeChain(dir, kind, {{"Joined Song", 2, 3}, {"Next Song", 2, 3}});
    ASSERT_FALSE(chain.empty());
    std::ifstream in(chain, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t firstLink = size_t(QFileInfo(dir.filePath(QStringLiteral("link0.ogg"))).size());
    size_t from = firstLink / 2 + 17;
    ASSERT_NE(body.substr(from, 4), "OggS");
    ScriptedServer server([&](int fd, const std::string &, ScriptedServer &s) {
      s.send(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/ogg\r\n\r\n" + body.substr(from));
    });
    RealAudioEngine engine;
    ASSERT_TRUE(engine.Init(-1, 44100, 0, nullptr));
    setAudioApi(&engine);
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
    HSTREAM h = BASS_StreamCreateURL(server.url("/live.ogg").c_str(), 0, BASS_STREAM_STATUS, nullptr, nullptr);
    EXPECT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
    if (h) {
      EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Chain - Next Song");
      ASSERT_TRUE(BASS_ChannelPlay(h, 0));
      EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 4000; }, 10));
    }
    engine.Free();
    setAudioApi(nullptr);
  }
}

}  // namespace
