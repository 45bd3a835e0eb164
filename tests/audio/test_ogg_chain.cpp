// Chained Ogg streams (one link per song) through the decoder and the bit
// rate meter, straight from bytes in memory: real files made with ffmpeg.
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "EngineFixture.h"
#include "audio/engine/Decoder.h"
#include "audio/engine/OggPages.h"

using namespace enginetest;
using Bytes = std::vector<uint8_t>;

namespace {

struct Song {
  std::string codec;  // ffmpeg encoder options
  int channels;
  int rate;
  std::string title;
  double seconds = 1.5;
};

const char *kOpus = "-c:a libopus -b:a 64k";
const char *kFlac = "-c:a flac";
const char *kVorbis = "-c:a libvorbis -b:a 96k";

class OggChain : public ::testing::Test {
 protected:
  void SetUp() override {
    if (capture("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed (run scripts/deps)";
    ASSERT_TRUE(dir.isValid());
  }
  // One Ogg file of a tone at a quarter of full scale, artist "Chain".
  Bytes song(const Song &s) {
    std::string path = dir.filePath(QStringLiteral("song%1.ogg").arg(++count)).toStdString();
    capture("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=" +
            std::to_string(s.rate) + ":duration=" + std::to_string(s.seconds) + " -af volume=2 -ac " +
            std::to_string(s.channels) + " " + s.codec + " -metadata artist=Chain -metadata title=" + shellQuote(s.title) +
            " -f ogg " + shellQuote(path) + " 2>&1");
    std::ifstream f(path, std::ios::binary);
    Bytes b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_GT(b.size(), 100u) << "ffmpeg made no file for " << s.codec;
    return b;
  }
  Bytes chain(const std::vector<Song> &songs) {
    Bytes all;
    for (auto &s : songs) {
      Bytes b = song(s);
      all.insert(all.end(), b.begin(), b.end());
    }
    return all;
  }
  QTemporaryDir dir;
  int count = 0;
};

struct Played {
  std::vector<std::string> titles;  // in-band titles, in order
  size_t frames = 0;
  int peak = 0;
  bool opened = false;
};

// Decodes everything, handing the bytes over in reads of random small sizes.
Played play(const Bytes &data) {
  Played p;
  size_t at = 0;
  std::mt19937 random(7);
  engine::Decoder d;
  int error = 0;
  p.opened = d.open(
      [&](uint8_t *buf, int size) {
        int n = std::min<int>({size, int(data.size() - at), int(random() % 3000) + 1});
        std::memcpy(buf, data.data() + at, size_t(n));
        at += size_t(n);
        return n;
      },
      &error);
  if (!p.opened) return p;
  std::string meta;
  auto note = [&] {
    if (d.takeInbandTitle(&meta)) p.titles.push_back(titleOf(meta.c_str()));
  };
  note();
  std::vector<int16_t> pcm;
  int64_t pos = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    pcm.clear();
    bool more = d.decodeNext(pcm, &pos);
    note();
    p.frames += pcm.size() / 2;
    for (int16_t s : pcm) p.peak = std::max(p.peak, std::abs(int(s)));
    if (!more) break;
  }
  return p;
}

TEST_F(OggChain, EveryLinkNamesItsOwnSongAndPlaysInFull) {
  struct Case {
    const char *name;
    std::vector<Song> songs;
  } cases[] = {
      {"opus", {{kOpus, 2, 48000, "One"}, {kOpus, 1, 48000, "Two"}, {kOpus, 2, 48000, "Three"}}},
      {"flac", {{kFlac, 2, 44100, "One"}, {kFlac, 1, 44100, "Two"}, {kFlac, 2, 48000, "Three"}}},
      {"vorbis", {{kVorbis, 2, 44100, "One"}, {kVorbis, 1, 44100, "Two"}, {kVorbis, 2, 44100, "Three"}}},
      {"mixed", {{kVorbis, 2, 44100, "One"}, {kOpus, 2, 48000, "Two"}, {kFlac, 1, 22050, "Three"}}},
      // One layout throughout: the codec goes on from link to link.
      {"opus, one layout", {{kOpus, 2, 48000, "One"}, {kOpus, 2, 48000, "Two"}, {kOpus, 2, 48000, "Three"}}},
      {"flac, one layout", {{kFlac, 2, 44100, "One"}, {kFlac, 2, 44100, "Two"}, {kFlac, 2, 44100, "Three"}}},
      {"vorbis, one layout", {{kVorbis, 2, 44100, "One"}, {kVorbis, 2, 44100, "Two"}, {kVorbis, 2, 44100, "Three"}}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    Played p = play(chain(c.songs));
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.titles, (std::vector<std::string>{"Chain - One", "Chain - Two", "Chain - Three"}));
    // Every link is heard in full (at 44.1 kHz), and no link change stands out.
    EXPECT_NEAR(double(p.frames) / engine::kOutputRate, 4.5, 0.15);
    EXPECT_LT(p.peak, 8192 * 5 / 4);
  }
}

TEST_F(OggChain, GarbageOrACutBetweenLinksLosesOnlyThatPart) {
  Bytes one = song({kOpus, 2, 48000, "One"}), two = song({kOpus, 1, 48000, "Two"});
  Bytes three = song({kOpus, 2, 48000, "Three"});
  Bytes noise(5000);
  std::mt19937 random(3);
  for (auto &b : noise) b = uint8_t(random());
  std::memcpy(noise.data() + 1000, "OggS", 4);  // a capture pattern that starts no page
  struct Case {
    double keep;  // share of Two that is left, cut in the middle of a page
    std::vector<std::string> titles;
    double seconds;  // at least this much is heard
  } cases[] = {
      {0.8, {"Chain - One", "Chain - Two", "Chain - Three"}, 3.8},
      {0.3, {"Chain - One", "Chain - Three"}, 2.9},  // no audio page of Two is whole: it is passed over
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.keep);
    // One, noise, the first part of Two, Three.
    Bytes all = one;
    all.insert(all.end(), noise.begin(), noise.end());
    all.insert(all.end(), two.begin(), two.begin() + long(double(two.size()) * c.keep));
    all.insert(all.end(), three.begin(), three.end());
    Played p = play(all);
    ASSERT_TRUE(p.opened);
    EXPECT_EQ(p.titles, c.titles);
    EXPECT_GT(double(p.frames) / engine::kOutputRate, c.seconds);
    EXPECT_LT(double(p.frames) / engine::kOutputRate, 4.6);
  }
}

TEST_F(OggChain, PagesAreReadAndCheckedAndLinksIdentified) {
  struct Case {
    const char *codec;
    int channels, rate;
    engine::ogg::Codec expected;
  } cases[] = {{kOpus, 1, 48000, engine::ogg::Codec::Opus},
               {kFlac, 2, 22050, engine::ogg::Codec::Flac},
               {kVorbis, 2, 32000, engine::ogg::Codec::Vorbis}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.codec);
    Bytes b = song({c.codec, c.channels, c.rate, "T"});
    engine::ogg::PageHeader h;
    ASSERT_EQ(engine::ogg::parseHeader(b.data(), b.size(), &h), 1);
    EXPECT_TRUE(h.bos());
    EXPECT_EQ(engine::ogg::parseHeader(b.data(), 20, &h), 0);  // more bytes needed
    ASSERT_LE(h.size, b.size());
    EXPECT_TRUE(engine::ogg::checksumOk(b.data(), h.size));
    auto f = engine::ogg::identify(b.data() + h.headerSize, h.size - h.headerSize);
    EXPECT_EQ(f.codec, c.expected);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.sampleRate, c.expected == engine::ogg::Codec::Opus ? 48000 : c.rate);
    // ffmpeg's FLAC of the (float) tone is 24-bit.
    EXPECT_EQ(f.bits, c.expected == engine::ogg::Codec::Flac ? 24 : 0);
    b[h.size - 1] ^= 0x40;
    EXPECT_FALSE(engine::ogg::checksumOk(b.data(), h.size));
    EXPECT_EQ(engine::ogg::parseHeader(b.data() + 1, b.size() - 1, &h), -1);
  }
}

TEST_F(OggChain, TheMeterFollowsTheRealBitRateOfEachLink) {
  // A mono 32k link, then a stereo 128k one, then a lossless one.
  Bytes low = song({"-c:a libopus -b:a 32k", 1, 48000, "Low", 6});
  Bytes high = song({"-c:a libopus -b:a 128k", 2, 48000, "High", 6});
  Bytes lossless = song({"-c:a flac", 2, 44100, "Lossless", 6});
  auto kbpsOf = [](const Bytes &b) { return double(b.size()) * 8 / 6 / 1000; };
  std::vector<int> reports;
  engine::ogg::RateMeter meter([&](int kbps) { reports.push_back(kbps); });
  std::vector<size_t> after;  // reports made by the end of each link
  for (const Bytes *b : {&low, &high, &lossless}) {
    for (size_t at = 0; at < b->size(); at += 777) meter.feed(b->data() + at, std::min<size_t>(777, b->size() - at));
    after.push_back(reports.size());
  }
  ASSERT_GE(after[0], 2u);
  ASSERT_GT(after[1], after[0]);
  ASSERT_GT(after[2], after[1]);
  EXPECT_NEAR(reports[after[0] - 1], kbpsOf(low), kbpsOf(low) * 0.25);
  EXPECT_NEAR(reports[after[1] - 1], kbpsOf(high), kbpsOf(high) * 0.25);
  EXPECT_NEAR(reports[after[2] - 1], kbpsOf(lossless), kbpsOf(lossless) * 0.25);
  // Bytes that are not Ogg give no reports.
  std::vector<int> none;
  engine::ogg::RateMeter quiet([&](int kbps) { none.push_back(kbps); });
  Bytes noise(200000);
  std::mt19937 random(5);
  for (auto &x : noise) x = uint8_t(random());
  quiet.feed(noise.data(), noise.size());
  EXPECT_TRUE(none.empty());
}

}  // namespace
