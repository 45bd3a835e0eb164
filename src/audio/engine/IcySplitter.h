#pragma once
// Splits a Shoutcast/Icecast response body into audio bytes and inline
// metadata blocks ("Icy-MetaData: 1"). Every metaint audio bytes the server
// inserts one length byte L and then L*16 bytes of metadata text padded with
// NULs. Pure and incremental: feed it the body in chunks of any size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// Largest icy-metaint we accept; anything else (missing, zero, not a number,
// absurdly large) means the body is audio only.
constexpr uint64_t kMaxIcyMetaint = 1u << 20;
constexpr size_t kMaxIcyMetaBlock = 255 * 16;

// Parses an icy-metaint header value; 0 when absent or unusable.
uint32_t parseIcyMetaint(std::string_view headerValue);

class IcySplitter {
 public:
  // audio(bytes, length): audio bytes in order.
  // meta(text, audioOffset): a non-empty metadata text (trailing NUL padding
  // and anything after the first NUL removed) and the number of audio bytes
  // that came before it, i.e. the audio offset where the text takes effect.
  using AudioFn = std::function<void(const uint8_t *, size_t)>;
  using MetaFn = std::function<void(std::string text, uint64_t audioOffset)>;

  IcySplitter(uint32_t metaint, AudioFn audio, MetaFn meta);
  void feed(const uint8_t *data, size_t length);
  uint64_t audioBytes() const { return audioTotal_; }

 private:
  enum class State { Audio, Length, Meta };
  uint32_t metaint_;
  AudioFn audio_;
  MetaFn meta_;
  State state_ = State::Audio;
  uint32_t untilMeta_;
  size_t metaLeft_ = 0;
  std::string metaText_;
  uint64_t audioTotal_ = 0;
};

}  // namespace engine
