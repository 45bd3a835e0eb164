#pragma once
// Where to cut between two songs: the middle of the quietest stretch of a
// stretch of decoded audio.
//
// A stretch counts when it lasts at least 150 ms and its level (RMS over
// both channels) is below -40 dBFS, or, when nothing is that quiet, when it is
// still at least 20 dB under the second of audio around it (a station that
// never goes fully silent between songs). The stretch is followed as far as it
// stays that quiet, so a long pause is cut in its middle, not at its edge.
//
// Pure function; called on whichever thread holds the audio.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

// pcm: `frames` interleaved frames of `channels` 16-bit samples at `rate`.
// The frame (from the start of pcm) in the middle of the quietest stretch,
// or nullopt when no stretch qualifies.
std::optional<size_t> quietestMiddle(const int16_t *pcm, size_t frames, int channels, int rate);

}  // namespace engine
