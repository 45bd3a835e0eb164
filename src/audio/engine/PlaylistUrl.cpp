/*
 * Picks a stream URL out of a radio playlist body and decides whether an HTTP response is such a
 * playlist at all. firstStreamUrl caps the body, drops a UTF-8 byte-order mark and splits it into
 * lines, then scans every line once to choose PLS or M3U handling (or to give up on HLS). Each
 * candidate entry then passes through isMmsEntry or resolve, which turns relative references into
 * absolute http(s) URLs against the playlist's own URL and checks the result with isHttpUrl. Every
 * function works only on its arguments and keeps no state.
 */
#include "audio/engine/PlaylistUrl.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace engine {
namespace {

// The unsigned char cast keeps bytes above 0x7F from reaching std::tolower as negative values.
std::string lower(std::string_view s) {
  std::string r(s);
  for (auto &c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Everything at or below a space counts as blank, so tabs, CR and NUL bytes are stripped too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Only s is lowered, so prefix must already be lowercase.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == prefix;
}

bool isHttpUrl(std::string_view s) {
  if (!(startsWithNoCase(s, "http://") || startsWithNoCase(s, "https://"))) return false;
  size_t host = s.find("//") + 2;
  if (host >= s.size() || s[host] == '/' || s[host] == '?' || s[host] == '#') return false;  // no host
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

bool isMmsEntry(std::string_view s) {
  if (!(startsWithNoCase(s, "mms://") || startsWithNoCase(s, "mmsh://") || startsWithNoCase(s, "mmst://"))) return false;
  if (s.size() <= s.find("//") + 2) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

// An entry as an absolute http(s) URL: as it is, or relative to the playlist's own URL.
std::string resolve(std::string_view ref, std::string_view base) {
  if (isHttpUrl(ref)) return std::string(ref);
  if (base.empty() || !isHttpUrl(base) || ref.empty()) return {};
  // Another scheme, a drive letter or a Windows path is no web address.
  if (ref.find('\\') != std::string_view::npos || ref.substr(0, ref.find('/')).find(':') != std::string_view::npos) return {};
  size_t hostStart = base.find("//") + 2;
  size_t pathStart = base.find('/', hostStart);
  std::string_view origin = base.substr(0, pathStart);
  std::string r;
  if (ref.substr(0, 2) == "//") {
    r = std::string(base.substr(0, hostStart - 2)) + std::string(ref);
  } else if (ref.front() == '/') {
    r = std::string(origin) + std::string(ref);
  } else {
    std::string_view path = pathStart == std::string_view::npos ? std::string_view("/") : base.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    path = path.substr(0, path.rfind('/') + 1);
    r = std::string(origin) + std::string(path) + std::string(ref);
  }
  // The joined URL is checked again, so a reference containing spaces or control bytes still
  // yields empty.
  return isHttpUrl(r) ? r : std::string();
}

// CR and LF both end a line, so CRLF text gives an empty line between entries; callers trim and
// skip such lines. A final newline adds no trailing empty line.
std::vector<std::string_view> lines(std::string_view body) {
  std::vector<std::string_view> out;
  while (!body.empty()) {
    size_t nl = body.find_first_of("\r\n");
    out.push_back(body.substr(0, nl));
    if (nl == std::string_view::npos) break;
    body.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace

std::string resolveUrl(std::string_view ref, std::string_view baseUrl) { return resolve(trim(ref), baseUrl); }

std::string firstStreamUrl(std::string_view body, std::string_view baseUrl) {
  if (body.size() > kMaxPlaylistBytes) body = body.substr(0, kMaxPlaylistBytes);
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  auto all = lines(body);
  bool pls = false;
  for (auto l : all) {
    auto t = trim(l);
    // The whole body is scanned first: one "#EXT-X-" line anywhere rejects it, even after PLS
    // markers.
    if (startsWithNoCase(t, "[playlist]") || startsWithNoCase(t, "file1=")) pls = true;
    if (startsWithNoCase(t, "#ext-x-")) return {};
  }
  if (pls) {
    // Entries are FileN=URL; take the lowest N that holds a usable URL.
    long bestN = -1;
    std::string best;
    for (auto l : all) {
      auto t = trim(l);
      if (!startsWithNoCase(t, "file")) continue;
      size_t eq = t.find('=');
      // eq == 4 is "File=" with no number; eq > 12 allows at most 8 digits, so n stays below
      // 100,000,000 and cannot overflow.
      if (eq == std::string_view::npos || eq == 4 || eq > 12) continue;
      long n = 0;
      bool digits = true;
      for (char c : t.substr(4, eq - 4)) {
        if (c < '0' || c > '9') { digits = false; break; }
        n = n * 10 + (c - '0');
      }
      if (!digits) continue;
      std::string_view entry = trim(t.substr(eq + 1));
      std::string url = isMmsEntry(entry) ? std::string(entry) : resolve(entry, baseUrl);
      if (url.empty()) continue;
      // The lowest number wins whatever the line order; on equal numbers the earlier line is kept.
      if (bestN < 0 || n < bestN) { bestN = n; best = std::move(url); }
    }
    return best;
  }
  for (auto l : all) {
    auto t = trim(l);
    if (t.empty() || t.front() == '#') continue;
    if (isMmsEntry(t)) return std::string(t);
    std::string url = resolve(t, baseUrl);
    if (!url.empty()) return url;
  }
  return {};
}

bool isPlaylistResponse(std::string_view url, std::string_view contentType) {
  // Parameters after ';' are dropped before comparing, so "Audio/X-MpegURL; charset=utf-8" matches
  // "audio/x-mpegurl".
  std::string ct = lower(trim(contentType.substr(0, contentType.find(';'))));
  if (ct == "audio/x-scpls" || ct == "audio/scpls" || ct == "application/pls+xml" || ct == "audio/x-mpegurl" ||
      ct == "audio/mpegurl" || ct == "application/x-mpegurl" || ct == "application/vnd.apple.mpegurl")
    return true;
  bool vague = ct.empty() || ct == "text/plain" || ct == "application/octet-stream" || ct == "text/html";
  if (!vague) return false;
  std::string path = lower(url.substr(0, url.find_first_of("?#")));
  auto endsWith = [&](std::string_view e) { return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0; };
  return endsWith(".pls") || endsWith(".m3u") || endsWith(".m3u8");
}

}  // namespace engine
