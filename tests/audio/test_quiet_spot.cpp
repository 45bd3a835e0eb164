// The cut between two songs: the middle of the quietest stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
