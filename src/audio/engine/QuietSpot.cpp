#include "audio/engine/QuietSpot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

std::optional<size_t> quietestMiddle(const int16_t *pcm, size_t frames, int channels, int rate) {
  if (!pcm || channels < 1 || rate < 100) return std::nullopt;
  const size_t step = size_t(rate) / 100;      // 10 ms blocks
  const size_t span = 15;                      // 150 ms = 15 blocks
  const size_t blocks = frames / step;
  if (blocks < span) return std::nullopt;
  // Energy per 10 ms block, then the level of every 150 ms window of blocks.
  std::vector<double> energy(blocks);
  for (size_t b = 0; b < blocks; ++b) {
    double sum = 0;
    const int16_t *s = pcm + b * step * size_t(channels);
    for (size_t i = 0; i < step * size_t(channels); ++i) sum += double(s[i]) * double(s[i]);
    energy[b] = sum / double(step * size_t(channels));
  }
  auto db = [](double meanSquare) { return 10.0 * std::log10(std::max(meanSquare, 1e-3) / (32768.0 * 32768.0)); };
  auto level = [&](size_t first, size_t count) {
    double sum = 0;
    for (size_t b = first; b < first + count; ++b) sum += energy[b];
    return db(sum / double(count));
  };
  const size_t windows = blocks - span + 1;
  size_t best = 0;
  double bestDb = 1e9;
  for (size_t w = 0; w < windows; ++w) {
    const double l = level(w, span);
    if (l < bestDb) {
      bestDb = l;
      best = w;
    }
  }
  bool quiet = bestDb < -40.0;
  if (!quiet) {
    // The second around the stretch (as far as the audio reaches).
    const size_t mid = best + span / 2;
    const size_t from = mid > 50 ? mid - 50 : 0;
    const size_t to = std::min(blocks, mid + 50);
    quiet = bestDb <= level(from, to - from) - 20.0;
  }
  if (!quiet) return std::nullopt;
  // Follow the stretch while its blocks stay about as quiet.
  const double limit = std::max(bestDb + 6.0, std::min(-40.0, bestDb + 20.0));
  size_t first = best, last = best + span;  // blocks [first, last)
  while (first > 0 && db(energy[first - 1]) <= limit) --first;
  while (last < blocks && db(energy[last]) <= limit) ++last;
  return (first + last) * step / 2;
}

}  // namespace engine
