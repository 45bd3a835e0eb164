#pragma once
// FFmpeg over a byte source: probes the format quickly through a custom
// AVIOContext, then turns packets into 44100 Hz stereo 16-bit PCM. Garbage
// and format changes inside the stream are skipped or followed (the
// resampler is rebuilt when the decoded format changes).
//
// A chained Ogg stream (a new link per song, as Opus, FLAC and Vorbis
// stations send) is read one link at a time: the demuxer of a link ends
// where the next link's first page starts, and the next link gets a demuxer
// of its own, so its comments alone make the title. A Vorbis or FLAC codec
// goes on across links of the same layout and rate (no gap; Vorbis only with
// the same codebooks, as a server renaming its song sends them); an Opus
// link, or a link with another codec, channel count, sample rate or sample
// size, starts a clean codec after the last one was drained.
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
  // The stream's content type, when its transport named one. An Ogg type lets
  // a stream joined inside a page be searched further for its first page.
  // Set before open().
  void setContentType(const std::string &type) { contentType_ = type; }

  // Decodes at least one packet's worth (or nothing, for a bad packet) and
  // appends interleaved stereo samples to pcm. *bytePos is the stream byte
  // offset of the packet just decoded (-1 when unknown). False at the end.
  //
  // silent: nobody hears or records these samples, only their pace counts.
  // A packet whose length is known is then read but not decoded, and its
  // length in output frames is appended as zeros; the byte offsets, the
  // in-band titles and the links go on as when decoding. The last few such
  // packets are kept, and the first call that decodes again runs them
  // through a freshly flushed codec (output dropped), so the first audible
  // samples are whole, as if decoding had never stopped.
  bool decodeNext(std::vector<int16_t> &pcm, int64_t *bytePos, bool silent = false);

  // In-band title (Ogg/Opus/FLAC comments, ASF metadata) as ICY text
  // "StreamTitle='...';" when it changed since the last call.
  bool takeInbandTitle(std::string *metaText);

  // "key=value\0...\0\0" of ASF (WMA) header tags; empty for other formats.
  std::string wmaTags() const { return wmaTags_; }
  int bitRateKbps() const;  // nominal, 0 when unknown
  // A first guess for sizing the network buffer when the stream names no bit
  // rate: the nominal rate, or for lossless audio about 60 % of its PCM rate; 0 when unknown.
  int estimatedKbps() const;
  std::string formatName() const;

 private:
  static int readThunk(void *opaque, uint8_t *buf, int size);
  int readLink(uint8_t *buf, int size);  // the source's bytes up to the end of the current Ogg link
  // A stream joined inside an Ogg page: finds the first whole page with a
  // good checksum and passes over the bytes before it, and the pages up to
  // the start of the next link. False when the stream shows no Ogg page.
  bool joinOgg();
  bool fill(size_t n);                   // at least n bytes buffered from the source
  int give(uint8_t *buf, size_t n);      // hands out n buffered bytes
  bool openDemuxer(int *error);
  bool openCodec();
  void closeDemuxer();
  bool nextLink();                      // demuxer (and when needed codec) of the link that starts now
  bool nextLinkKeepsCodec() const;
  bool convert(AVFrame *frame, std::vector<int16_t> &pcm);
  void noteMetadata();
  int64_t silentFrames(const AVPacket *pkt);  // output frames the packet lasts; -1 when unknown
  void keepForPriming(AVPacket *pkt);         // takes the packet's reference
  void primeCodec();                          // after silent packets: the codec catches up
  void dropPriming();

  ReadFn read_;
  // Bytes read from the source and not yet handed to the demuxer.
  std::vector<uint8_t> in_;
  size_t inPos_ = 0;
  int sourceEnd_ = 1;             // 1 while the source gives bytes, else what it returned last (0 end, -1 gave up)
  enum class Framing { Unknown, Plain, Ogg } framing_ = Framing::Unknown;
  size_t pageLeft_ = 0;           // bytes to hand out before looking at the next Ogg page
  bool linkHasData_ = false;      // a page after the link's first pages was handed out
  bool atLinkEnd_ = false;        // the buffered bytes start the next link
  int nextChannels_ = 0, nextRate_ = 0, nextCodec_ = 0, nextBits_ = 0;  // what the next link's first page names
  int linkChannels_ = 0, linkRate_ = 0, linkCodec_ = 0, linkBits_ = 0;  // ... and the current link's
  uint64_t handedOut_ = 0;        // stream offset of the next byte for the demuxer
  uint64_t linkBase_ = 0;         // stream offset of the current demuxer's first byte
  bool forceMeta_ = false;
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
  std::string contentType_;
  std::vector<AVPacket *> priming_;  // the last silent packets, oldest first
  bool skipped_ = false;             // packets were passed over since the codec last decoded
  int64_t silentRest_ = 0;           // sub-frame remainder of the silent lengths, in time-base units x rate
};

}  // namespace engine
