// The cut between two songs: the middle of the quietest stretch, and the
// encoders' delay line that lets the cut land there.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "audio/engine/EncoderFeed.h"
#include "audio/engine/EncoderProcess.h"
#include "audio/engine/QuietSpot.h"

namespace {

constexpr int kRate = 44100;

// Stereo audio of `seconds`: a tone at `amplitude` with gaps of `gapAmplitude`
// (noise-free tone of another pitch) between [gapStart, gapEnd) seconds.
std::vector<int16_t> audio(double seconds, double amplitude, double gapStart, double gapEnd, double gapAmplitude) {
  const size_t frames = size_t(seconds * kRate);
  std::vector<int16_t> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const bool gap = t >= gapStart && t < gapEnd;
    const double v = (gap ? gapAmplitude : amplitude) * 32767.0 * std::sin(2 * M_PI * (gap ? 220.0 : 440.0) * t);
    out[2 * i] = out[2 * i + 1] = int16_t(std::lround(v));
  }
  return out;
}

double at(std::optional<size_t> frame) { return frame ? double(*frame) / kRate : -1; }

}  // namespace

TEST(QuietSpot, CutsInTheMiddleOfTheSilence) {
  struct Case {
    double gapStart, gapEnd, gapAmplitude, expected;  // expected -1: no cut
  } cases[] = {
      {3.0, 3.4, 0.0, 3.2},      // 0.4 s of digital silence
      {0.5, 0.9, 0.0, 0.7},      // near the start of the window
      {7.3, 7.7, 0.0005, 7.5},   // -66 dBFS: quiet enough
      {4.0, 6.0, 0.0, 5.0},      // a long pause: its middle, not its edge
      {3.0, 3.1, 0.0, -1},       // 100 ms is too short to be a pause between songs
      {3.0, 3.4, 0.02, 3.2},     // -37 dBFS, but more than 20 dB under the music around it
      {3.0, 3.4, 0.3, -1},       // only 10 dB under: no pause
  };
  for (const Case &c : cases) {
    const auto pcm = audio(8.0, 0.5, c.gapStart, c.gapEnd, c.gapAmplitude);
    const auto cut = engine::quietestMiddle(pcm.data(), pcm.size() / 2, 2, kRate);
    if (c.expected < 0) {
      EXPECT_FALSE(cut) << c.gapStart << " found " << at(cut);
    } else {
      ASSERT_TRUE(cut) << c.gapStart;
      EXPECT_NEAR(at(cut), c.expected, 0.05) << c.gapStart << ".." << c.gapEnd;
    }
  }
  EXPECT_FALSE(engine::quietestMiddle(nullptr, 0, 2, kRate));
  const auto tiny = audio(0.1, 0.0, 0, 0, 0);
  EXPECT_FALSE(engine::quietestMiddle(tiny.data(), tiny.size() / 2, 2, kRate)) << "shorter than a pause";
}

// ---- The record stream's delay line and the cut at the silence ----

namespace {

using engine::EncoderFeed;
using engine::EncoderProcess;

// An "encoder" that keeps what it is fed: dd writes its input (the WAV
// header, then the frames) into a file.
std::shared_ptr<EncoderProcess> keeper(const QString &file) {
  std::string error;
  std::shared_ptr<EncoderProcess> e =
      EncoderProcess::start("dd status=none of=\"" + file.toStdString() + "\"", {}, kRate, 2, &error);
  EXPECT_TRUE(e) << error;
  return e;
}

// The frames a keeper got (its file without the 44-byte header).
std::vector<int16_t> kept(const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll().mid(44);
  std::vector<int16_t> out(size_t(bytes.size()) / 2);
  std::memcpy(out.data(), bytes.constData(), out.size() * 2);
  return out;
}

}  // namespace

// Songs meet in a 0.4 s silence placed from 3.5 s before to 3.5 s after the
// moment the cut is asked for; with a 4 s delay line the cut lands in the
// silence's middle, the piece before it ends there and the piece started
// from the cut begins there, together exactly the audio fed. Without a
// silence in reach the cut is where it was asked for.
TEST(QuietCut, LandsInTheSilenceAndLosesNothing) {
  const double asked = 10.0;  // seconds fed when the cut is asked for
  for (double offset : {-3.5, -1.0, 0.0, 2.0, 3.5, 99.0}) {
    SCOPED_TRACE(offset);
    const double middle = asked + offset;
    const std::vector<int16_t> pcm = audio(20.0, 0.5, middle - 0.2, middle + 0.2, 0.0);
    QTemporaryDir dir;
    EncoderFeed feed(kRate, 2);
    feed.setLag(size_t(4 * kRate));
    feed.attach(keeper(dir.filePath("a")), EncoderFeed::Start::Plain);

    // 50 ms at a time, as a decoder hands them, at twenty times real time
    // (an encoder's queue holds 10 s; a decoder never runs far ahead).
    const size_t chunk = kRate / 20;
    size_t fed = 0;
    auto push = [&](size_t upTo) {
      for (; fed < upTo; fed += std::min(chunk, upTo - fed)) {
        feed.push(pcm.data() + fed * 2, std::min(chunk, upTo - fed));
        std::this_thread::sleep_for(std::chrono::microseconds(2500));
      }
    };
    push(size_t(asked * kRate));
    std::vector<std::shared_ptr<EncoderProcess>> ended;
    int64_t moved = 0;
    auto cut = std::async(std::launch::async, [&] { return feed.cutQuiet(size_t(4 * kRate), 10000, &ended, &moved); });
    // The cut waits for the decoder to pass its window.
    EXPECT_EQ(cut.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    push(size_t(15 * kRate));
    const uint64_t at = cut.get();
    for (auto &e : ended) EXPECT_TRUE(e->finish());
    feed.attach(keeper(dir.filePath("b")), EncoderFeed::Start::FromCut);
    push(pcm.size() / 2);
    for (auto &e : feed.takeAll()) EXPECT_TRUE(e->finish());

    const double expected = offset > 4 ? asked : middle;
    EXPECT_NEAR(double(at) / kRate, expected, 0.03);
    EXPECT_EQ(int64_t(at) - int64_t(asked * kRate), moved);
    std::vector<int16_t> joined = kept(dir.filePath("a"));
    EXPECT_EQ(joined.size(), size_t(at) * 2) << "the first piece ends at the cut";
    const std::vector<int16_t> b = kept(dir.filePath("b"));
    joined.insert(joined.end(), b.begin(), b.end());
    EXPECT_TRUE(joined == pcm) << "the pieces join into the audio fed (nothing lost to the delay line)";
  }
}

// A stream that ends (or a change of the delay line) does not leave a cut
// waiting for audio that never comes.
TEST(QuietCut, EndsItsWaitWhenTheStreamCloses) {
  EncoderFeed feed(kRate, 2);
  feed.setLag(size_t(4 * kRate));
  const std::vector<int16_t> pcm = audio(2.0, 0.5, 0, 0, 0);
  feed.push(pcm.data(), pcm.size() / 2);
  auto cut = std::async(std::launch::async, [&] { return feed.cutQuiet(size_t(4 * kRate), 60000, nullptr); });
  EXPECT_EQ(cut.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  feed.close();
  ASSERT_EQ(cut.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(cut.get(), uint64_t(2 * kRate));
}
