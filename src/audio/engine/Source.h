#pragma once
// The download side of a stream, whatever carries it: an ICY/HTTP body
// (HttpSource), an HLS playlist of segments (HlsSource), an MMS link
// (MmsSource). A source runs its own thread, writes the stream's audio bytes
// in order into the network buffer (one continuous stream for the decoder),
// reports title texts with the audio offset where they start, and reports
// once when the download ended. Where the audio starts afresh (a new
// encoding, a jump), it marks a cut in the buffer (ByteRing::markCut): the
// decoder is reset there. StreamChannel owns one and calls every
// method from the thread that opens or frees the stream; the callbacks run
// on the source's thread and never after stop() returned.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Source {
 public:
  enum class State { Connecting, Streaming, Playlist, Failed, Ended };
  // A title as ICY text ("StreamTitle='...';") and the audio offset where it starts.
  using MetaFn = std::function<void(std::string text, uint64_t audioOffset)>;
  using EndFn = std::function<void()>;
  using AudioFn = std::function<void(const uint8_t *data, size_t length)>;

  virtual ~Source() = default;

  // Sees every audio byte on the download thread, just before it enters the
  // network buffer. Set before start().
  void setAudioObserver(AudioFn observer) { onAudio_ = std::move(observer); }

  virtual void start() = 0;
  // Waits until audio streams, a playlist body is complete, or the source
  // failed; bounded by the time-out. Returns the state reached.
  virtual State waitReady() = 0;
  virtual void stop() = 0;

  virtual int errorCode() const = 0;                // BASS error code once Failed
  // Why it failed, in plain words ("connection refused", "HTTP 404 Not
  // Found", ...); empty when the source cannot tell (the error code then speaks).
  virtual std::string errorText() const { return {}; }
  virtual std::string playlistBody() const { return {}; }  // once Playlist
  virtual std::string effectiveUrl() const = 0;
  virtual int bitrateKbps() const = 0;              // announced, 0 when unknown
  virtual std::string contentType() const = 0;      // of the audio, empty when unknown

 protected:
  AudioFn onAudio_;
};

}  // namespace engine
