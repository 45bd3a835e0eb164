#pragma once
// FFmpeg over a byte source: probes the format quickly through a custom
// AVIOContext, then turns packets into 44100 Hz stereo 16-bit PCM. Garbage
// and format changes inside the stream are skipped or followed (the
// resampler is rebuilt when the decoded format changes).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace engine {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;

class Decoder {
 public:
  // Reads up to `size` bytes into buf. Returns the count, 0 at the end of the
  // stream, or -1 when the source gave up (time-out, closed).
  using ReadFn = std::function<int(uint8_t *buf, int size)>;

  Decoder() = default;
  ~Decoder();
  Decoder(const Decoder &) = delete;
  Decoder &operator=(const Decoder &) = delete;

  // Probes the stream. False with a BASS error code when it is not audio we can decode.
  bool open(ReadFn read, int *error);

  // Decodes at least one packet's worth (or nothing, for a bad packet) and
  // appends interleaved stereo samples to pcm. *bytePos is the stream byte
  // offset of the packet just decoded (-1 when unknown). False at the end.
  bool decodeNext(std::vector<int16_t> &pcm, int64_t *bytePos);

  // In-band title (Ogg/Opus/FLAC comments, ASF metadata) as ICY text
  // "StreamTitle='...';" when it changed since the last call.
  bool takeInbandTitle(std::string *metaText);

  // "key=value\0...\0\0" of ASF (WMA) header tags; empty for other formats.
  std::string wmaTags() const { return wmaTags_; }
  int bitRateKbps() const;  // nominal, 0 when unknown
  std::string formatName() const;

 private:
  static int readThunk(void *opaque, uint8_t *buf, int size);
  bool convert(AVFrame *frame, std::vector<int16_t> &pcm);
  void noteMetadata();

  ReadFn read_;
  AVFormatContext *fmt_ = nullptr;
  AVIOContext *io_ = nullptr;
  AVCodecContext *codec_ = nullptr;
  AVPacket *pkt_ = nullptr;
  AVFrame *frame_ = nullptr;
  SwrContext *swr_ = nullptr;
  int swrRate_ = 0, swrFormat_ = -1;
  uint64_t swrLayoutHash_ = 0;
  int stream_ = -1;
  int readErrors_ = 0;
  bool ended_ = false;
  bool draining_ = false;
  std::string title_;
  bool titleChanged_ = false;
  std::string wmaTags_;
};

}  // namespace engine
