// Playlist bodies (.pls, .m3u) to the stream URL they lead to.
#include <gtest/gtest.h>

#include "audio/engine/PlaylistUrl.h"

using engine::firstStreamUrl;
using engine::isPlaylistResponse;

TEST(PlaylistUrl, FirstStreamOfEachKind) {
  struct {
    const char *name;
    std::string body;
    // The expected stream URL; empty when the body should yield none.
    std::string url;
  } cases[] = {
      {"pls", "[playlist]\nNumberOfEntries=2\nFile1=http://a.example:8000/live\nTitle1=A\nFile2=http://b/\n",
       "http://a.example:8000/live"},
      {"pls, entries out of order, CRLF, spaces",
       "[Playlist]\r\nFile3=http://c/\r\nfile2 = x\r\nFile2=https://b.example/s\r\nVersion=2\r\n", "https://b.example/s"},
      {"pls without a usable entry", "[playlist]\nFile1=ftp://x/\nFile2=\n", ""},
      {"m3u with comments", "#EXTM3U\n#EXTINF:-1,Radio\n\nhttp://radio.example/stream.mp3\nhttp://other/\n",
       "http://radio.example/stream.mp3"},
      {"m3u with BOM and CR", "\xEF\xBB\xBFhttp://x.example/a\r\n", "http://x.example/a"},
      {"m3u relative entry", "live.mp3\n", "http://host.example/dir/live.mp3"},
      {"m3u root-relative entry", "/mount\n", "http://host.example/mount"},
      {"m3u local file only", "C:\\Music\\a.mp3\nfile:///etc/passwd\n", ""},
      {"HLS is not a radio playlist", "#EXTM3U\n#EXT-X-VERSION:3\nhttp://x/seg1.ts\n", ""},
      {"m3u with an MMS station", "#EXTM3U\n#EXTINF:-1,WM Radio\nmms://wm.example/live\n", "mms://wm.example/live"},
      {"pls with MMS over HTTP", "[playlist]\nFile1=MMSH://wm.example:8080/radio\n", "MMSH://wm.example:8080/radio"},
      {"a bare mms scheme", "mms://\n", ""},
      {"HTML page", "<html><body>No playlist</body></html>", ""},
      {"empty", "", ""},
      {"URL with a space is refused", "http://bad host/\n", ""},
  };
  for (auto &c : cases) EXPECT_EQ(firstStreamUrl(c.body, "http://host.example/dir/list.m3u?x=1"), c.url) << c.name;
}

TEST(PlaylistUrl, HugeBodyIsReadOnlyToItsCap) {
  // The URL line starts kMaxPlaylistBytes + 10 bytes in, past the cap, so an empty result shows
  // nothing beyond the cap is read.
  std::string body(engine::kMaxPlaylistBytes + 10, '#');
  body += "\nhttp://late.example/\n";
  EXPECT_EQ(firstStreamUrl(body), "");
}

// The verdict weighs URL and content type together: a playlist type or a .pls/.m3u/.m3u8 ending
// (any case, query ignored) counts, but an audio/mpeg type outweighs a .pls ending and ".pls.mp3"
// is not a playlist.
TEST(PlaylistUrl, ResponsesTakenForPlaylists) {
  struct {
    const char *url, *type;
    // Whether this URL and type should be taken for a playlist.
    bool playlist;
  } cases[] = {
      {"http://x/a.pls", "audio/x-scpls", true},       {"http://x/live", "audio/x-mpegurl; charset=utf-8", true},
      {"http://x/a.m3u", "text/plain", true},          {"http://x/a.M3U8?token=1", "", true},
      {"http://x/a.pls", "audio/mpeg", false},         {"http://x/stream.mp3", "audio/mpeg", false},
      {"http://x/stream", "application/ogg", false},   {"http://x/a.pls.mp3", "", false},
  };
  for (auto &c : cases) EXPECT_EQ(isPlaylistResponse(c.url, c.type), c.playlist) << c.url << " " << c.type;
}
