#pragma once
// HTTP Live Streaming text and segment helpers, all pure: the playlist
// parser (master playlists with their variants and audio renditions, media
// playlists with their segments, titles, discontinuities and keys), the
// variant choice, the titles of ID3 tags (timed metadata), and a scanner that
// finds the ID3 timed metadata inside an MPEG-TS segment. HlsSource calls
// them on its download thread; nothing here keeps state between calls except
// the TS scanner, which belongs to one caller.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::hls {

// Playlist bodies larger than this are refused (a 100,000-segment list is about 4 MB).
constexpr size_t kMaxPlaylistBytes = 16u << 20;
// A media playlist keeps only its last segments; a live edge is three from the end.
constexpr size_t kMaxSegments = 512;
// Variants above this bandwidth (bit/s) are passed over when a lower one exists.
constexpr long kMaxAudioBandwidth = 512000;

struct Variant {
  std::string url;
  long bandwidth = 0;   // bit/s, 0 when not named
  bool audioOnly = false;
};

struct Segment {
  std::string url;
  double duration = 0;
  std::string title;          // from #EXTINF, as "Artist - Title" or the plain text; may be empty
  uint64_t sequence = 0;
  bool discontinuity = false;  // #EXT-X-DISCONTINUITY before it
  std::string mapUrl;          // the fMP4 initialisation section (#EXT-X-MAP) that goes before it
};

struct Playlist {
  bool valid = false;   // began with #EXTM3U
  bool master = false;  // lists variants, not segments
  std::vector<Variant> variants;
  double targetDuration = 0;
  uint64_t mediaSequence = 0;
  bool endList = false;
  bool encrypted = false;      // an #EXT-X-KEY with a method other than NONE
  std::vector<Segment> segments;  // the last kMaxSegments
  uint64_t segmentCount = 0;   // all the playlist named
};

// Whether a body is an HLS playlist rather than a radio .m3u: #EXTM3U and an #EXT-X- tag.
bool looksLikeHls(std::string_view body);

// Parses a playlist; URLs become absolute http(s) URLs against baseUrl, and
// entries that would not (file:, other schemes, garbage) are dropped.
Playlist parse(std::string_view body, std::string_view baseUrl);

// The variant to play: audio-only variants first; among them the highest
// bandwidth not above kMaxAudioBandwidth, else the lowest. Null when none.
const Variant *pickVariant(const Playlist &p);

// The title an ID3v2 tag carries, as ICY text "StreamTitle='...';": a
// StreamTitle text found in any text frame as it is, else "TPE1 - TIT2".
// Empty when the tag names no title or is damaged.
std::string id3Title(const uint8_t *tag, size_t size);
// The full size of the ID3v2 tag at p (header, body, footer), 0 when none starts there.
size_t id3Size(const uint8_t *p, size_t avail);

// Finds the ID3 timed metadata stream of an MPEG-TS byte stream fed in
// chunks of any size, and reports each complete tag's title with the stream
// offset of the TS packet that began it.
class TsId3Scanner {
 public:
  using TitleFn = std::function<void(std::string metaText, uint64_t offset)>;
  explicit TsId3Scanner(TitleFn onTitle) : onTitle_(std::move(onTitle)) {}
  // offset = the stream offset of data[0].
  void feed(const uint8_t *data, size_t size, uint64_t offset);
  void flush();  // the segment ended: a tag being collected is complete

 private:
  void packet(const uint8_t *p, uint64_t offset);
  void finishPes();
  TitleFn onTitle_;
  uint8_t carry_[188];
  size_t carried_ = 0;
  int pmtPid_ = -1, id3Pid_ = -1;
  std::vector<uint8_t> pes_;
  uint64_t pesOffset_ = 0;
};

}  // namespace engine::hls
