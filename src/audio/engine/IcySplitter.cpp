/*
 * Parses the icy-metaint header and runs the splitter's three-state loop: Audio passes up to
 * untilMeta_ bytes to the audio callback, Length reads one byte giving the block size, and Meta
 * collects the block and reports its text. The state survives between feed calls, so a block may
 * be split across chunks at any byte.
 */
#include "audio/engine/IcySplitter.h"

#include <algorithm>
#include <cstring>

namespace engine {

uint32_t parseIcyMetaint(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n')) v.remove_suffix(1);
  // More than ten digits is refused before the loop, so n cannot overflow 64 bits.
  if (v.empty() || v.size() > 10) return 0;
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + uint64_t(c - '0');
  }
  return (n == 0 || n > kMaxIcyMetaint) ? 0 : uint32_t(n);
}

IcySplitter::IcySplitter(uint32_t metaint, AudioFn audio, MetaFn meta)
    : metaint_(metaint), audio_(std::move(audio)), meta_(std::move(meta)), untilMeta_(metaint) {
  metaText_.reserve(64);
}

void IcySplitter::feed(const uint8_t *data, size_t length) {
  if (metaint_ == 0) {
    if (length) audio_(data, length);
    audioTotal_ += length;
    return;
  }
  while (length > 0) {
    switch (state_) {
      case State::Audio: {
        size_t n = std::min<size_t>(length, untilMeta_);
        audio_(data, n);
        audioTotal_ += n;
        data += n;
        length -= n;
        untilMeta_ -= uint32_t(n);
        if (untilMeta_ == 0) state_ = State::Length;
        break;
      }
      case State::Length:
        // The length byte counts 16-byte units: 2 means 32 metadata bytes follow; 0 means no
        // block, and the next metaint bytes are audio again.
        metaLeft_ = size_t(*data) * 16;
        ++data;
        --length;
        metaText_.clear();
        if (metaLeft_ == 0) {
          state_ = State::Audio;
          untilMeta_ = metaint_;
        } else {
          state_ = State::Meta;
        }
        break;
      case State::Meta: {
        size_t n = std::min(length, metaLeft_);
        metaText_.append(reinterpret_cast<const char *>(data), n);
        data += n;
        length -= n;
        metaLeft_ -= n;
        if (metaLeft_ == 0) {
          size_t nul = metaText_.find('\0');
          if (nul != std::string::npos) metaText_.resize(nul);
          // The text ends at its first NUL, so an all-padding block reports nothing; the offset is
          // the audio count so far, e.g. 16000 for the first block when metaint is 16000.
          if (!metaText_.empty()) meta_(std::move(metaText_), audioTotal_);
          metaText_.clear();
          state_ = State::Audio;
          untilMeta_ = metaint_;
        }
        break;
      }
    }
  }
}

}  // namespace engine
