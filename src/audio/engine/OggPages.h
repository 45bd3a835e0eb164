#pragma once
// Ogg page framing as a live stream shows it: a page header's fields, the
// page checksum, what the first page of a link says about its audio, and a
// meter of the stream's real bit rate.
//
// A chained Ogg stream is one link after the other; every link starts with
// its own "beginning of stream" (BOS) pages carrying the codec's
// identification header, followed by its comment header (the song's tags)
// and its audio pages. Stations change songs (and titles) that way.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace engine::ogg {

constexpr size_t kHeaderMin = 27;  // a page header without its segment table

struct PageHeader {
  uint8_t flags = 0;
  int64_t granule = -1;  // -1: no packet ends on this page
  uint32_t serial = 0;
  size_t headerSize = 0;  // with the segment table
  size_t size = 0;        // the whole page
  bool bos() const { return flags & 0x02; }
};

// Reads the page header at p (avail bytes there). 1: complete, *h filled;
// 0: a page starts here but more bytes are needed for its header; -1: no
// page starts here (no capture pattern or an unknown version).
int parseHeader(const uint8_t *p, size_t avail, PageHeader *h);

// The page's checksum matches (page = the whole page, size bytes).
bool checksumOk(const uint8_t *page, size_t size);

enum class Codec { Unknown, Opus, Vorbis, Flac };

struct LinkFormat {
  Codec codec = Codec::Unknown;
  int sampleRate = 0;  // of the granule positions (48000 for Opus)
  int channels = 0;
  int bits = 0;  // bits per sample of lossless audio, 0 for lossy codecs
};

// What a BOS page's first packet (the page body) names: the codec, its
// granule rate and channel count. Unknown for anything else.
LinkFormat identify(const uint8_t *body, size_t size);

// Measures the bit rate of an Ogg stream fed in order, from the bytes of its
// audio pages and the audio time their granule positions span. Header pages
// and the first audio page after joining a link do not count, so neither
// comments (cover pictures) nor joining in the middle of a link skew it.
// Reports (kbit/s) come once a quarter of a second of audio was measured,
// then every two seconds of audio; each link is measured afresh. Anything
// that is not Ogg is ignored; nothing is buffered beyond one page. A stream
// that does not begin with an Ogg page is no Ogg stream (the decoder reads it
// the same way): the rest of it is passed over without a look.
class RateMeter {
 public:
  using ReportFn = std::function<void(int kbps)>;
  explicit RateMeter(ReportFn report) : report_(std::move(report)) {}
  void feed(const uint8_t *p, size_t n);

 private:
  void onPage(const PageHeader &h, const uint8_t *page);

  ReportFn report_;
  uint8_t start_[4] = {};  // the stream's first bytes
  size_t started_ = 0;     // how many of them arrived
  bool notOgg_ = false;
  std::vector<uint8_t> pending_;  // a page header, or a whole BOS page, being collected
  size_t skip_ = 0;               // bytes of the current page still to pass over
  PageHeader current_;            // the page being passed over
  bool haveLink_ = false;
  uint32_t serial_ = 0;
  int rate_ = 0;
  int64_t lastGranule_ = -1;
  uint64_t bytesSince_ = 0;       // page bytes since the last page with a granule position
  uint64_t bytes_ = 0;            // measured so far in this window
  int64_t samples_ = 0;
  bool reported_ = false;
};

}  // namespace engine::ogg
