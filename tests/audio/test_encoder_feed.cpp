// The encoder feed's history, taken only once the stream's audio is wanted:
// what the encoders that follow a cut get when nothing recorded the stream
// before, and what a plain encoder gets through the delay line. The encoder is `tee`, which writes exactly the WAV header and the
// samples it is fed into a file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "audio/engine/EncoderFeed.h"
#include "audio/engine/EncoderProcess.h"

namespace fs = std::filesystem;
using engine::EncoderFeed;
using engine::EncoderProcess;

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr size_t kWavHeader = 44;

std::vector<int16_t> frames(size_t n, int first) {  // a ramp of samples from `first`
  std::vector<int16_t> pcm(n * kChannels);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(first + int(i % 1000));
  return pcm;
}

std::vector<int16_t> samplesOf(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kWavHeader) return {};
  std::vector<int16_t> out((bytes.size() - kWavHeader) / 2);
  std::memcpy(out.data(), bytes.data() + kWavHeader, out.size() * 2);
  return out;
}

struct Folder {
  fs::path path = fs::temp_directory_path() / ("kestrova-feed-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

std::vector<int16_t> join(std::initializer_list<const std::vector<int16_t> *> parts) {
  std::vector<int16_t> all;
  for (const auto *p : parts) all.insert(all.end(), p->begin(), p->end());
  return all;
}

// Frames decoded while nothing recorded, a cut, more frames, an encoder from
// the cut, and the last frames: what the encoder got.
std::vector<int16_t> afterCut(uint64_t cutAt, uint64_t *used) {
  Folder dir;
  EncoderFeed feed(kRate, kChannels);
  const std::vector<int16_t> before = frames(kRate, 50), between = frames(kRate / 2, 100), after = frames(1000, 7);
  feed.push(before.data(), kRate);
  EXPECT_FALSE(feed.wanted());
  *used = feed.cut(cutAt, nullptr);
  EXPECT_TRUE(feed.wanted()) << "a cut waits for the encoders that follow it";
  feed.push(between.data(), kRate / 2);
  std::shared_ptr<EncoderProcess> enc = EncoderProcess::start("tee piece.raw", dir.path.string(), kRate, kChannels);
  EXPECT_TRUE(enc);
  if (!enc) return {};
  feed.attach(enc, EncoderFeed::Start::FromCut);
  feed.push(after.data(), 1000);
  for (auto &e : feed.takeAll()) EXPECT_TRUE(e->finish());
  EXPECT_FALSE(feed.wanted());
  return samplesOf(dir.path / "piece.raw");
}

}  // namespace

TEST(EncoderFeed, EncoderFromACutGetsEveryFrameSinceTheCut) {
  uint64_t used = 0;
  const std::vector<int16_t> got = afterCut(EncoderFeed::kNow, &used);
  EXPECT_EQ(used, uint64_t(kRate));
  const std::vector<int16_t> between = frames(kRate / 2, 100), after = frames(1000, 7);
  EXPECT_EQ(got, join({&between, &after}));
}

TEST(EncoderFeed, CutBeforeTheKeptFramesStartsTheNextEncoderPlainly) {
  uint64_t used = 0;
  const std::vector<int16_t> got = afterCut(kRate / 2, &used);
  EXPECT_EQ(used, uint64_t(kRate / 2));
  EXPECT_EQ(got, frames(1000, 7)) << "nothing was kept before the cut: no frame of the past is made up";
}

TEST(EncoderFeed, PlainEncoderStartsNowAndItsStopFlushesTheDelayLine) {
  Folder dir;
  EncoderFeed feed(kRate, kChannels);
  const std::vector<int16_t> first = frames(4000, 30), second = frames(4000, 60);
  feed.setLag(1000);  // the history is kept from here on
  feed.push(first.data(), 4000);
  std::shared_ptr<EncoderProcess> enc = EncoderProcess::start("tee plain.raw", dir.path.string(), kRate, kChannels);
  ASSERT_TRUE(enc);
  feed.attach(enc, EncoderFeed::Start::Plain);
  feed.push(second.data(), 4000);
  for (auto &e : feed.takeAll()) EXPECT_TRUE(e->finish());
  EXPECT_EQ(samplesOf(dir.path / "plain.raw"), second)
      << "it begins with the frame decoded after it was attached, and the stop hands it what the lag held back";
}
