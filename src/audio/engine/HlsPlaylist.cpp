/*
 * Reads HLS text playlists and the ID3 metadata carried inside HLS segments. parse() walks the
 * playlist line by line: it holds the last #EXTINF, discontinuity and map tags until the next URI
 * line turns them into a segment. It collects master-playlist variants together with their audio
 * groups, and substitutes a group's audio rendition at the end; pickVariant() then chooses one
 * variant. TsId3Scanner cuts a transport stream into 188-byte packets. It learns the PMT pid from
 * the PAT and the ID3 stream's pid (stream type 0x15) from the PMT, gathers that pid's PES
 * payload, and when the next PES starts or on flush turns it into a StreamTitle string through
 * id3Title().
 */
#include "audio/engine/HlsPlaylist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

#include "audio/engine/CommandLine.h"
#include "audio/engine/PlaylistUrl.h"

namespace engine::hls {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (auto &c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  // Only s is upper-cased, so the prefix must already be given in upper case for the match to be
  // case-insensitive.
  return s.size() >= prefix.size() && upper(s.substr(0, prefix.size())) == prefix;
}

// NAME=value,NAME="quoted, value",... -> upper-case names to values.
std::map<std::string, std::string> attributes(std::string_view list) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  // At most 64 distinct names are read, and reading stops at the first chunk without an '='.
  while (i < list.size() && out.size() < 64) {
    while (i < list.size() && (list[i] == ',' || list[i] == ' ')) ++i;
    size_t eq = list.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string name = upper(trim(list.substr(i, eq - i)));
    i = eq + 1;
    std::string value;
    if (i < list.size() && list[i] == '"') {
      size_t close = list.find('"', i + 1);
      // An unterminated quote takes the rest of the list; i then lands past the closing quote, and
      // the following comma is skipped at the loop's top.
      if (close == std::string_view::npos) close = list.size();
      value = std::string(list.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      size_t comma = list.find(',', i);
      if (comma == std::string_view::npos) comma = list.size();
      value = std::string(trim(list.substr(i, comma - i)));
      i = comma;
    }
    // A repeated name overwrites its earlier value.
    out[name] = value;
  }
  return out;
}

long toLong(const std::string &s) {
  char *end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  // Trailing text is ignored, negatives become 0 and values are capped at 1e9; "128000abc" gives
  // 128000.
  return v < 0 ? 0 : long(std::min<long long>(v, 1000000000LL));
}

uint64_t toU64(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Accumulation stops before it would overflow, returning the digits read so far.
    if (v > (UINT64_MAX - 9) / 10) return v;
    v = v * 10 + uint64_t(c - '0');
  }
  return v;
}

double toDouble(std::string_view s) {
  std::string t(s.substr(0, 32));
  double d = std::strtod(t.c_str(), nullptr);
  // Anything that is not a number strictly between 0 and one day (86400 s), including NaN, gives
  // 0, which the segment treats as an unknown length.
  return d > 0 && d < 86400 ? d : 0;
}

// #EXTINF's text after the comma: plain text, or the attribute form some
// servers use (title="...",artist="...").
std::string extinfTitle(std::string_view text) {
  text = trim(text);
  if (text.size() > 4000) text = text.substr(0, 4000);
  auto find = [&](std::string_view key) -> std::string {
    std::string t = upper(text), k = upper(key) + "=\"";
    size_t at = t.find(k);
    // A match preceded by a letter or digit is rejected, so the key title=" is not found inside
    // subtitle=".
    if (at == std::string::npos || (at > 0 && std::isalnum(static_cast<unsigned char>(t[at - 1])))) return {};
    size_t from = at + k.size();
    // The closing quote is searched for in the original text; upper() keeps lengths, so the
    // offsets found in t apply to it.
    size_t close = text.find('"', from);
    return close == std::string_view::npos ? std::string() : std::string(text.substr(from, close - from));
  };
  std::string title = find("title"), artist = find("artist");
  if (!title.empty() || !artist.empty())
    return !artist.empty() && !title.empty() ? artist + " - " + title : title.empty() ? artist : title;
  return std::string(text);
}

bool audioCodecsOnly(const std::string &codecs) {
  if (codecs.empty()) return false;
  std::string c = upper(codecs);
  // A CODECS list naming any of these video families is not audio-only; an empty list is not
  // judged audio-only here.
  for (const char *video : {"AVC", "HVC", "HEV", "VP0", "VP8", "VP9", "AV01", "MP4V", "DVH"})
    if (c.find(video) != std::string::npos) return false;
  return true;
}

// ID3 text frame contents (encoding byte first) as UTF-8.
std::string id3Text(const uint8_t *p, size_t n) {
  if (n == 0) return {};
  uint8_t enc = p[0];
  ++p;
  --n;
  std::string out;
  auto put = [&](uint32_t c) {
    if (c != 0) appendUtf8(out, c);
  };

  // The first byte selects the encoding: 0 maps each byte to the code point of the same value; 3
  // is copied as UTF-8 up to the first NUL; 1 and 2 are UTF-16, where a byte-order mark overrides
  // the default order.
  if (enc == 0) {
    for (size_t i = 0; i < n && p[i]; ++i) put(p[i]);
  } else if (enc == 3) {
    out.assign(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), n));
  } else if (enc == 1 || enc == 2) {
    bool be = enc == 2;
    size_t i = 0;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) be = false, i = 2;
    else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) be = true, i = 2;
    for (; i + 1 < n; i += 2) {
      uint32_t c = be ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
      if (c == 0) break;
      if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
        uint32_t d = be ? (p[i + 2] << 8 | p[i + 3]) : (p[i + 3] << 8 | p[i + 2]);
        if (d >= 0xDC00 && d < 0xE000) {
          // A surrogate pair is combined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
          i += 2;
        } else {
          // A high surrogate not followed by a low one becomes U+FFFD, and the following unit is
          // decoded on its own.
          c = 0xFFFD;
        }
      } else if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
      }
      put(c);
    }
  }
  if (out.size() > 4000) out.resize(4000);
  return out;
}

uint32_t synchsafe(const uint8_t *p) {
  // Each of the four bytes adds 7 bits: bytes 00 00 02 01 give (2 << 7) | 1 = 257.
  return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

}  // namespace

bool looksLikeHls(std::string_view body) {
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  body = trim(body);
  if (!startsWith(body, "#EXTM3U")) return false;
  // #EXTM3U alone is not enough: an #EXT-X- tag within the first 64 KiB is also needed, so plain
  // M3U lists are told apart.
  return upper(body.substr(0, 65536)).find("#EXT-X-") != std::string::npos;
}

Playlist parse(std::string_view body, std::string_view baseUrl) {
  Playlist p;
  if (body.size() > kMaxPlaylistBytes) body = body.substr(0, kMaxPlaylistBytes);
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  std::deque<Segment> segments;
  Segment next;
  bool haveInf = false, pendingVariant = false;
  Variant variant;
  std::string variantAudioGroup;
  std::map<std::string, std::string> audioRenditions;  // group -> URI (the default one wins)
  std::vector<std::pair<Variant, std::string>> variants;
  std::string map;
  bool first = true;
  while (!body.empty()) {
    // Both CR and LF end a line; the empty line between CR and LF is skipped below.
    size_t nl = body.find_first_of("\r\n");
    std::string_view line = trim(body.substr(0, nl));
    body.remove_prefix(nl == std::string_view::npos ? body.size() : nl + 1);
    if (line.empty()) continue;
    if (first) {
      first = false;
      // When the first non-blank line is not #EXTM3U, the result stays invalid and empty.
      if (!startsWith(line, "#EXTM3U")) return p;
      p.valid = true;
      continue;
    }
    if (line.front() == '#') {
      if (startsWith(line, "#EXT-X-STREAM-INF:")) {
        auto a = attributes(line.substr(18));
        variant = Variant{};
        variant.bandwidth = toLong(a["BANDWIDTH"]);
        // A variant counts as audio-only when its CODECS names no video codec, or when it has
        // neither CODECS nor RESOLUTION.
        variant.audioOnly = audioCodecsOnly(a["CODECS"]) || (a["CODECS"].empty() && !a.count("RESOLUTION"));
        variantAudioGroup = a["AUDIO"];
        pendingVariant = true;
        p.master = true;
      } else if (startsWith(line, "#EXT-X-MEDIA:")) {
        auto a = attributes(line.substr(13));
        if (upper(a["TYPE"]) == "AUDIO" && !a["URI"].empty()) {
          std::string url = resolveUrl(a["URI"], baseUrl);
          // The first rendition of a group is kept unless a later one says DEFAULT=YES, which
          // replaces it.
          if (!url.empty() && (!audioRenditions.count(a["GROUP-ID"]) || upper(a["DEFAULT"]) == "YES"))
            audioRenditions[a["GROUP-ID"]] = url;
        }
      } else if (startsWith(line, "#EXTINF:")) {
        std::string_view rest = line.substr(8);
        size_t comma = rest.find(',');
        next.duration = toDouble(rest.substr(0, comma));
        next.title = comma == std::string_view::npos ? std::string() : extinfTitle(rest.substr(comma + 1));
        haveInf = true;
      } else if (startsWith(line, "#EXT-X-TARGETDURATION:")) {
        p.targetDuration = toDouble(line.substr(22));
      } else if (startsWith(line, "#EXT-X-MEDIA-SEQUENCE:")) {
        // It belongs before the first segment; numbers stay far from wrapping round.
        if (p.segmentCount == 0) p.mediaSequence = std::min(toU64(trim(line.substr(22))), uint64_t(1) << 62);
      } else if (startsWith(line, "#EXT-X-ENDLIST")) {
        p.endList = true;
      } else if (startsWith(line, "#EXT-X-DISCONTINUITY") && !startsWith(line, "#EXT-X-DISCONTINUITY-")) {
        next.discontinuity = true;
      } else if (startsWith(line, "#EXT-X-KEY:") || startsWith(line, "#EXT-X-SESSION-KEY:")) {
        auto a = attributes(line.substr(line.find(':') + 1));
        // Any METHOD other than NONE flags the playlist as encrypted; parse only records this.
        if (upper(a["METHOD"]) != "NONE") p.encrypted = true;
      } else if (startsWith(line, "#EXT-X-MAP:")) {
        auto a = attributes(line.substr(11));
        map = resolveUrl(a["URI"], baseUrl);
      }
      continue;
    }
    // A URI line.
    std::string url = resolveUrl(line, baseUrl);
    if (pendingVariant) {
      pendingVariant = false;
      // A variant whose URI cannot be resolved is dropped, but its pending state is still cleared.
      if (url.empty()) continue;
      variant.url = url;
      variants.emplace_back(variant, variantAudioGroup);
      continue;
    }
    if (!haveInf && !p.master) {
      // A URI without #EXTINF: still a segment, of unknown length.
    }
    haveInf = false;
    // Every segment URI line takes a number, even one that is then dropped, so with media sequence
    // 100 the third segment is numbered 102.
    uint64_t sequence = p.mediaSequence + p.segmentCount++;
    if (url.empty()) {
      next = Segment{};
      continue;
    }
    next.url = std::move(url);
    next.sequence = sequence;
    // The latest #EXT-X-MAP applies to every segment after it, until another one replaces it.
    next.mapUrl = map;
    segments.push_back(std::move(next));
    // Only the newest kMaxSegments segments are kept; the oldest are dropped first.
    if (segments.size() > kMaxSegments) segments.pop_front();
    next = Segment{};
  }
  for (auto &[v, group] : variants) {
    Variant out = v;
    // A variant whose audio is a rendition of its own: play that rendition, which is audio only.
    auto r = audioRenditions.find(group);
    // The rendition replaces the variant's URL only when the variant is not already audio-only.
    if (!group.empty() && r != audioRenditions.end() && !v.audioOnly) {
      out.url = r->second;
      out.audioOnly = true;
    }
    p.variants.push_back(std::move(out));
  }
  if (!p.variants.empty()) p.master = true;
  p.segments.assign(std::make_move_iterator(segments.begin()), std::make_move_iterator(segments.end()));
  return p;
}

const Variant *pickVariant(const Playlist &p) {
  // When any variant is audio-only, every variant with video is ignored.
  bool anyAudioOnly = std::any_of(p.variants.begin(), p.variants.end(), [](const Variant &v) { return v.audioOnly; });
  const Variant *best = nullptr, *lowest = nullptr;
  for (const auto &v : p.variants) {
    if (anyAudioOnly && !v.audioOnly) continue;
    if (!lowest || v.bandwidth < lowest->bandwidth) lowest = &v;
    // The highest bandwidth not above kMaxAudioBandwidth wins; when every variant is above it, the
    // lowest bandwidth is returned instead.
    if (v.bandwidth <= kMaxAudioBandwidth && (!best || v.bandwidth > best->bandwidth)) best = &v;
  }
  return best ? best : lowest;
}

size_t id3Size(const uint8_t *p, size_t avail) {
  // A version or revision byte of 0xFF, or a size byte with its top bit set, means the data is not
  // an ID3v2 header.
  if (avail < 10 || std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF) return 0;
  if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;
  // 10 header bytes plus the synchsafe body size, plus a 10-byte footer when flag 0x10 is set.
  return 10 + synchsafe(p + 6) + ((p[5] & 0x10) ? 10 : 0);
}

std::string id3Title(const uint8_t *tag, size_t size) {
  size_t total = id3Size(tag, size);
  if (total == 0) return {};
  int version = tag[3];
  if (version < 2 || version > 4) return {};
  // The frames end before any footer, and never past the bytes actually given.
  size_t end = std::min(size, total - ((tag[5] & 0x10) ? 10 : 0));
  size_t at = 10;
  if ((tag[5] & 0x40) && version >= 3 && end >= 14) {  // an extended header
    // A version 4 extended header's synchsafe size includes its own size field; a version 3 size
    // does not, hence the 4 added.
    size_t ext = version == 4 ? synchsafe(tag + 10) : (size_t(tag[10]) << 24 | tag[11] << 16 | tag[12] << 8 | tag[13]) + 4;
    at += std::min(ext, end);
  }
  std::string artist, title, streamTitle;
  // Version 2.2 frames have 3-byte ids and 6-byte headers; later versions use 4-byte ids and
  // 10-byte headers.
  const size_t idLen = version == 2 ? 3 : 4, headLen = version == 2 ? 6 : 10;
  while (at + headLen <= end) {
    const uint8_t *h = tag + at;
    if (h[0] == 0) break;  // padding
    size_t len = version == 2 ? size_t(h[3]) << 16 | h[4] << 8 | h[5]
                 : version == 4 ? synchsafe(h + 4)
                                : size_t(h[4]) << 24 | h[5] << 16 | h[6] << 8 | h[7];
    // A frame claiming more bytes than remain ends the walk.
    if (len > end - at - headLen) break;
    std::string id(reinterpret_cast<const char *>(h), idLen);
    const uint8_t *body = h + headLen;
    // Compressed or encrypted frames are skipped, since their bodies are not readable text.
    bool packed = version >= 3 && (h[9] & (version == 4 ? 0x0C : 0xC0));  // compressed or encrypted
    if (!packed) {
      std::string text;
      if (id == "TIT2" || id == "TT2") title = id3Text(body, len);
      else if (id == "TPE1" || id == "TP1") artist = id3Text(body, len);
      if (id[0] == 'T' || id == "COMM" || id == "PRIV" || id == "COM") {
        // A StreamTitle text anywhere: as it is (description, owner and value alike).
        std::string raw(reinterpret_cast<const char *>(body), len);
        // The first StreamTitle found in any text, comment or private frame wins; it is taken raw,
        // and closed with "';" when it has no end.
        size_t st = raw.find("StreamTitle='");
        if (st != std::string::npos && streamTitle.empty()) {
          size_t stop = raw.find("';", st);
          streamTitle = stop == std::string::npos ? raw.substr(st) + "';" : raw.substr(st, stop + 2 - st);
        }
      }
    }
    at += headLen + len;
  }
  if (!streamTitle.empty()) {
    // NUL bytes, such as those left by UTF-16 text, are removed from the raw title.
    streamTitle.erase(std::remove(streamTitle.begin(), streamTitle.end(), '\0'), streamTitle.end());
    return streamTitle.substr(0, 4000);
  }
  std::string text = !artist.empty() && !title.empty() ? artist + " - " + title : title.empty() ? artist : title;
  // Artist and title are wrapped in the same StreamTitle='...'; form, so both paths return one
  // shape.
  return text.empty() ? std::string() : "StreamTitle='" + text + "';";
}

void TsId3Scanner::feed(const uint8_t *data, size_t size, uint64_t offset) {
  if (carried_ > 0) {
    // A packet split across calls is completed first; offset has then moved past its end, so it
    // started 188 bytes earlier.
    size_t take = std::min(size, 188 - carried_);
    std::memcpy(carry_ + carried_, data, take);
    carried_ += take;
    data += take;
    size -= take;
    offset += take;
    if (carried_ < 188) return;
    carried_ = 0;
    packet(carry_, offset - 188);
  }
  while (size >= 188) {
    if (data[0] != 0x47) {
      // Out of step: find the next sync byte.
      const void *at = std::memchr(data + 1, 0x47, size - 1);
      size_t skip = at ? size_t(static_cast<const uint8_t *>(at) - data) : size;
      data += skip;
      size -= skip;
      offset += skip;
      continue;
    }
    packet(data, offset);
    data += 188;
    size -= 188;
    offset += 188;
  }
  // Fewer than 188 bytes remain here; they are carried over to the next call.
  std::memcpy(carry_, data, size);
  carried_ = size;
}

void TsId3Scanner::flush() {
  finishPes();
  carried_ = 0;
}

void TsId3Scanner::finishPes() {
  if (!pes_.empty() && id3Pid_ >= 0) {
    // The PES header, then the tag.
    if (pes_.size() >= 9 && pes_[0] == 0 && pes_[1] == 0 && pes_[2] == 1) {
      // The PES payload begins after the 9 fixed header bytes plus the optional-header length held
      // in byte 8.
      size_t start = 9 + size_t(pes_[8]);
      if (start < pes_.size()) {
        std::string t = id3Title(pes_.data() + start, pes_.size() - start);
        // The title is reported with the stream offset of the packet that began this PES.
        if (!t.empty() && onTitle_) onTitle_(std::move(t), pesOffset_);
      }
    }
  }
  pes_.clear();
}

void TsId3Scanner::packet(const uint8_t *p, uint64_t offset) {
  bool start = p[1] & 0x40;
  int pid = (p[1] & 0x1F) << 8 | p[2];
  int afc = (p[3] >> 4) & 3;
  size_t at = 4;
  if (afc == 2 || afc == 0) return;  // no payload
  // With both adaptation field and payload, the field's length byte and that many bytes come
  // before the payload.
  if (afc == 3) at += 1 + size_t(p[4]);
  if (at >= 188) return;
  const uint8_t *pl = p + at;
  size_t n = 188 - at;
  if (pid == 0 || pid == pmtPid_) {
    // Table sections are expected to fit in the packet that starts them.
    if (!start) return;  // tables are taken from their first packet only
    size_t ptr = pl[0];
    // The pointer field skips to the section start, which must leave room for its first 12 bytes.
    if (1 + ptr + 12 > n) return;
    const uint8_t *t = pl + 1 + ptr;
    size_t len = size_t(t[1] & 0x0F) << 8 | t[2];
    // The section is clipped to the payload, and its last 4 bytes (the CRC) are not read as
    // entries.
    size_t end = std::min(n - 1 - ptr, 3 + len);
    if (end < 12 || end < 4) return;
    end -= 4;  // CRC
    if (pid == 0 && t[0] == 0x00) {
      // PAT entries are 4 bytes from offset 8; program number 0 is skipped, and the first other
      // program's PMT pid is used.
      for (size_t i = 8; i + 4 <= end; i += 4) {
        int program = t[i] << 8 | t[i + 1];
        if (program != 0) {
          pmtPid_ = (t[i + 2] & 0x1F) << 8 | t[i + 3];
          break;
        }
      }
    } else if (pid == pmtPid_ && t[0] == 0x02) {
      size_t info = size_t(t[10] & 0x0F) << 8 | t[11];
      // The program info is skipped, then each stream entry is 5 bytes plus its own info length;
      // when several streams have type 0x15, the last one wins.
      for (size_t i = 12 + info; i + 5 <= end;) {
        int type = t[i], es = (t[i + 1] & 0x1F) << 8 | t[i + 2];
        size_t esInfo = size_t(t[i + 3] & 0x0F) << 8 | t[i + 4];
        if (type == 0x15) id3Pid_ = es;
        i += 5 + esInfo;
      }
    }
    return;
  }
  if (pid != id3Pid_ || id3Pid_ < 0) return;
  if (start) {
    finishPes();
    pesOffset_ = offset;
  } else if (pes_.empty()) {
    return;
  }
  // A PES is capped at 256 KiB; packets past the cap are not stored, but the PES stays open until
  // the next start.
  if (pes_.size() + n <= 256 * 1024) pes_.insert(pes_.end(), pl, pl + n);
}

}  // namespace engine::hls
