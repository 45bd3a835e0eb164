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

#include "audio/engine/IcySplitter.h"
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
    check(scheme.rfind("http://", 0) == 0 || scheme == "https://");
    for (unsigned char c : url) check(c > ' ' && c != 0x7f);
  }
  size_t split = size ? data[0] % (size + 1) : 0;
  engine::isPlaylistResponse(body.substr(0, split), body.substr(split));
}

}  // namespace fuzz
