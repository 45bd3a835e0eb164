#pragma once
// Playlist files that radio sites link to instead of the stream itself:
// .pls (File1=...), .m3u / .m3u8 (first non-comment line). Pure.
#include <string>
#include <string_view>

namespace engine {

// Playlist bodies larger than this are not read to the end.
constexpr size_t kMaxPlaylistBytes = 64 * 1024;

// The first http://, https:// or mms:// (mmsh://, mmst://) stream URL in a
// .pls or .m3u body; empty when there is none. Relative entries are resolved
// against baseUrl (when given); MMS entries count only as absolute URLs.
// HLS playlists (#EXT-X-...) are not radio playlists: empty (HlsSource plays them).
std::string firstStreamUrl(std::string_view body, std::string_view baseUrl = {});

// ref as an absolute http(s) URL: as it is, or relative to baseUrl. Empty
// for other schemes (file:, ...), Windows paths and garbage.
std::string resolveUrl(std::string_view ref, std::string_view baseUrl);

// Whether a response is a playlist rather than audio, judged by its
// Content-Type and, for types that say nothing, by the URL's extension.
bool isPlaylistResponse(std::string_view url, std::string_view contentType);

}  // namespace engine
