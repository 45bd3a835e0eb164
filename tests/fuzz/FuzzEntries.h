#pragma once
// The fuzzed entry points, shared by the libFuzzer targets (clang) and by
// test_fuzz_corpus, which replays every saved input under the normal build.
// Each checks the invariants the engine relies on and aborts when one breaks.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audio/engine/HlsPlaylist.h"
#include "audio/engine/IcySplitter.h"
#include "audio/engine/OggPages.h"
#include "audio/engine/PlaylistUrl.h"

namespace fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// Input: first byte picks the metaint (1..64, or 0 = none), second the chunk
// size; the rest is the body, fed in chunks.
inline void icySplitter(const uint8_t *data, size_t size) {
  if (size < 2) return;
  uint32_t metaint = data[0] % 65;
  size_t chunk = size_t(data[1]) + 1;
  data += 2;
  size -= 2;
  uint64_t audio = 0, metaBytes = 0, lastOffset = 0;
  engine::IcySplitter s(
      metaint, [&](const uint8_t *, size_t n) { audio += n; },
      [&](std::string text, uint64_t offset) {
        check(!text.empty() && text.size() <= engine::kMaxIcyMetaBlock);
        check(text.find('\0') == std::string::npos);
        check(offset == audio && offset >= lastOffset);
        lastOffset = offset;
        metaBytes += text.size();
      });
  for (size_t i = 0; i < size; i += chunk) s.feed(data + i, std::min(chunk, size - i));
  check(s.audioBytes() == audio);
  check(audio + metaBytes <= size);
  if (metaint == 0) check(audio == size);
  // Audio never runs more than metaint bytes past a metadata slot.
  if (metaint > 0) check(audio <= (size / (metaint + 1) + 1) * metaint);
}

inline void playlistUrl(const uint8_t *data, size_t size) {
  std::string_view body(reinterpret_cast<const char *>(data), size);
  std::string url = engine::firstStreamUrl(body, "http://base.example/dir/list.pls");
  if (!url.empty()) {
    std::string scheme = url.substr(0, 8);
    for (auto &c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    check(scheme.rfind("http://", 0) == 0 || scheme == "https://" || scheme.rfind("mms://", 0) == 0 ||
          scheme.rfind("mmsh://", 0) == 0 || scheme.rfind("mmst://", 0) == 0);
    for (unsigned char c : url) check(c > ' ' && c != 0x7f);
  }
  size_t split = size ? data[0] % (size + 1) : 0;
  engine::isPlaylistResponse(body.substr(0, split), body.substr(split));
}

// Input: first byte picks the chunk size; the rest is an Ogg stream (or
// anything), read page by page and fed to the bit rate meter in chunks.
inline void oggPages(const uint8_t *data, size_t size) {
  if (size < 1) return;
  size_t chunk = size_t(data[0]) * 16 + 1;
  data += 1;
  size -= 1;
  engine::ogg::RateMeter meter([](int kbps) { check(kbps > 0 && kbps <= 100000); });
  for (size_t i = 0; i < size; i += chunk) meter.feed(data + i, std::min(chunk, size - i));
  for (size_t at = 0; at < size; ++at) {
    engine::ogg::PageHeader h;
    int r = engine::ogg::parseHeader(data + at, size - at, &h);
    check(r >= -1 && r <= 1);
    if (r != 1) continue;
    check(h.headerSize >= engine::ogg::kHeaderMin && h.headerSize <= engine::ogg::kHeaderMin + 255);
    check(h.size >= h.headerSize && h.size <= h.headerSize + 255 * 255);
    if (h.size > size - at) continue;
    engine::ogg::checksumOk(data + at, h.size);
    auto f = engine::ogg::identify(data + at + h.headerSize, h.size - h.headerSize);
    if (f.codec != engine::ogg::Codec::Unknown) check(f.sampleRate > 0 && f.channels > 0 && f.channels <= 255);
  }
}

// Input: an HLS playlist (or anything). Every URL it yields is absolute http(s),
// the segment list stays bounded and in sequence; the same bytes as an ID3
// tag and as an MPEG-TS stream give at most a bounded title.
inline void hlsPlaylist(const uint8_t *data, size_t size) {
  std::string_view body(reinterpret_cast<const char *>(data), size);
  auto httpUrl = [](const std::string &url) {
    std::string scheme = url.substr(0, 8);
    for (auto &c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    check(scheme.rfind("http://", 0) == 0 || scheme == "https://");
    for (unsigned char c : url) check(c > ' ' && c != 0x7f);
  };
  engine::hls::looksLikeHls(body);
  auto p = engine::hls::parse(body, "http://base.example/dir/live.m3u8");
  check(p.segments.size() <= engine::hls::kMaxSegments && p.segments.size() <= p.segmentCount);
  for (size_t i = 0; i < p.segments.size(); ++i) {
    httpUrl(p.segments[i].url);
    if (!p.segments[i].mapUrl.empty()) httpUrl(p.segments[i].mapUrl);
    if (i > 0) check(p.segments[i].sequence > p.segments[i - 1].sequence);
  }
  for (auto &v : p.variants) httpUrl(v.url);
  if (const auto *v = engine::hls::pickVariant(p)) httpUrl(v->url);
  std::string t = engine::hls::id3Title(data, size);
  check(t.empty() || (t.rfind("StreamTitle='", 0) == 0 && t.size() <= 8200));
  engine::hls::TsId3Scanner scanner([](std::string text, uint64_t) { check(!text.empty() && text.size() <= 8200); });
  size_t chunk = size ? size_t(data[0]) + 1 : 1;
  for (size_t i = 0; i < size; i += chunk) scanner.feed(data + i, std::min(chunk, size - i), i);
  scanner.flush();
}

}  // namespace fuzz
