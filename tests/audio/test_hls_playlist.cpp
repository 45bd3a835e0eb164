// The HLS playlist parser, the variant choice, ID3 titles and the MPEG-TS
// timed-metadata scanner, on hand-made input.
#include <gtest/gtest.h>

#include "audio/engine/HlsPlaylist.h"

using namespace engine::hls;

namespace {

// Packs n into four big-endian bytes of seven bits each, the size form ID3 headers use, so no byte
// has its top bit set; for n = 200 the bytes are 0, 0, 1, 72. Values of 2^28 and above lose their
// high bits.
std::string synchsafe(size_t n) {
  return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
}
// One frame: the four-character id, the body's length in synchsafe form, two zero flag bytes, then
// the body itself.
std::string frame(const std::string &id, const std::string &body) { return id + synchsafe(body.size()) + std::string(2, '\0') + body; }
// Wraps the frames in a tag: six fixed header bytes plus the synchsafe size of all frames, ten
// bytes in all ahead of the frames.
std::string tag(const std::string &frames) { return std::string("ID3\x04\x00\x00", 6) + synchsafe(frames.size()) + frames; }
std::string title(const std::string &t) {
  return id3Title(reinterpret_cast<const uint8_t *>(t.data()), t.size());
}

// The cases bracket the bandwidth limit from both sides: 320000 is taken and 900000 passed over,
// yet with only 900000 and 700000 on offer the lowest, 700000, wins.
TEST(HlsPlaylist, MasterPlaylistPrefersAudioOnlyVariantsUnderTheLimit) {
  struct Case {
    const char *name;
    std::string body;
    std::string expected;  // URL of the chosen variant
  } cases[] = {
      {"audio only beats video",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=2000000,CODECS=\"avc1.4d401f,mp4a.40.2\",RESOLUTION=1280x720\nv.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\na64.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=128000,CODECS=\"mp4a.40.2\"\na128.m3u8\n",
       "http://h.example/r/a128.m3u8"},
      {"highest under the limit",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"mp4a.40.2\"\nhuge.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=320000,CODECS=\"mp4a.40.2\"\nhigh.m3u8\n",
       "http://h.example/r/high.m3u8"},
      {"all above the limit: the lowest",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"mp4a.40.2\"\nhuge.m3u8\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=700000,CODECS=\"mp4a.40.2\"\nbig.m3u8\n",
       "http://h.example/r/big.m3u8"},
      {"a video variant's audio rendition",
       "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",DEFAULT=YES,URI=\"/audio/en.m3u8\"\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=400000,CODECS=\"avc1.4d401f,mp4a.40.2\",AUDIO=\"a\"\nv.m3u8\n",
       "http://h.example/audio/en.m3u8"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Variant names are relative, so each expected URL is the name resolved against the master's
    // folder /r/, or, for the leading-slash rendition URI, against the host alone.
    Playlist p = parse(c.body, "http://h.example/r/master.m3u8");
    ASSERT_TRUE(p.valid && p.master);
    const Variant *v = pickVariant(p);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->url, c.expected);
  }
}

TEST(HlsPlaylist, MediaPlaylistSegmentsTitlesAndMarks) {
  // Opens with a UTF-8 byte order mark and uses CRLF line ends; #EXTM3U and the tags must still be
  // found.
  Playlist p = parse(
      "\xEF\xBB\xBF#EXTM3U\r\n#EXT-X-TARGETDURATION:4\r\n#EXT-X-MEDIA-SEQUENCE:100\r\n"
      "#EXTINF:4.0,Band - Song\r\nseg100.ts\r\n"
      "#EXTINF:4.0,title=\"Tune\",artist=\"Act\",url=\"x\"\r\n/abs/seg101.ts\r\n"
      "#EXT-X-DISCONTINUITY\r\n#EXT-X-MAP:URI=\"init.mp4\"\r\n#EXTINF:4.0,\r\nhttps://cdn.example/seg102.m4s\r\n"
      "#EXTINF:4.0,\r\nfile:///etc/passwd\r\n#EXTINF:4.0,\r\nseg104.ts\r\n#EXT-X-KEY:METHOD=NONE\r\n",
      "http://h.example/live/list.m3u8?token=1");
  ASSERT_TRUE(p.valid);
  // The METHOD=NONE key after the last segment leaves encrypted false, unlike the AES-128 key
  // checked below.
  EXPECT_FALSE(p.master || p.endList || p.encrypted);
  EXPECT_EQ(p.targetDuration, 4.0);
  EXPECT_EQ(p.segmentCount, 5u);
  ASSERT_EQ(p.segments.size(), 4u);  // the file: entry is dropped, its number kept
  // The relative name is resolved against the playlist's folder, and the playlist's query ?token=1
  // is not carried over.
  EXPECT_EQ(p.segments[0].url, "http://h.example/live/seg100.ts");
  EXPECT_EQ(p.segments[0].title, "Band - Song");
  EXPECT_EQ(p.segments[1].url, "http://h.example/abs/seg101.ts");
  // The attribute form of the EXTINF title is rebuilt as artist, a dash, then title; the url
  // attribute plays no part.
  EXPECT_EQ(p.segments[1].title, "Act - Tune");
  EXPECT_TRUE(p.segments[2].discontinuity);
  EXPECT_EQ(p.segments[2].mapUrl, "http://h.example/live/init.mp4");
  // Numbers run from the media sequence 100 in playlist order and the dropped file: entry still
  // uses 103, so the last kept segment is 104.
  EXPECT_EQ(p.segments[3].sequence, 104u);
  // The discontinuity mark applies only to the segment right after the tag.
  EXPECT_FALSE(p.segments[3].discontinuity);

  EXPECT_TRUE(parse("#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n#EXTINF:2,\na.ts\n", "http://h/x").encrypted);
  // Text ahead of #EXTM3U makes the playlist invalid even though the header appears later.
  EXPECT_FALSE(parse("garbage\n#EXTM3U\n", "http://h/x").valid);
  EXPECT_TRUE(looksLikeHls("#EXTM3U\n#EXT-X-TARGETDURATION:2\n"));
  // A plain M3U with an EXTINF of -1 and a stream URL carries no HLS-only tag, so it is not taken
  // for HLS.
  EXPECT_FALSE(looksLikeHls("#EXTM3U\n#EXTINF:-1,Radio\nhttp://r.example/stream\n"));
}

TEST(HlsPlaylist, AVeryLongPlaylistKeepsItsLastSegments) {
  std::string body = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
  for (int i = 0; i < 100000; ++i) body += "#EXTINF:2,\ns" + std::to_string(i) + ".aac\n";
  // Without a media sequence tag numbering starts at 0; segmentCount counts all 100000 entries
  // while only the last kMaxSegments are kept, ending with number 99999.
  Playlist p = parse(body, "http://h.example/");
  EXPECT_EQ(p.segmentCount, 100000u);
  ASSERT_EQ(p.segments.size(), kMaxSegments);
  EXPECT_EQ(p.segments.back().url, "http://h.example/s99999.aac");
  EXPECT_EQ(p.segments.back().sequence, 99999u);
}

TEST(HlsId3, TitlesFromTextFramesAndTheStreamTitleForm) {
  // The title frame comes first in the tag, yet the result puts the artist first.
  EXPECT_EQ(title(tag(frame("TIT2", "\x03Song") + frame("TPE1", "\x03" "Band"))), "StreamTitle='Band - Song';");
  // The text after the encoding byte is read by that byte: the UTF-16 text with its byte order
  // mark comes out as plain Hi, and in the next case the single byte E9 comes out as the two UTF-8
  // bytes of é.
  EXPECT_EQ(title(tag(frame("TIT2", std::string("\x01\xFF\xFEH\0i\0", 7)))), "StreamTitle='Hi';");
  EXPECT_EQ(title(tag(frame("TIT2", std::string("\0Caf\xE9", 5)))), "StreamTitle='Caf\xC3\xA9';");
  // A user text frame already in StreamTitle form keeps only its StreamTitle part; the StreamUrl
  // field is dropped.
  EXPECT_EQ(title(tag(frame("TXXX", std::string("\x03title\0StreamTitle='A - B';StreamUrl='';", 43)))),
            "StreamTitle='A - B';");
  EXPECT_EQ(title(tag(frame("PRIV", "com.apple.streaming.transportStreamTimestamp"))), "");
  std::string cut = tag(frame("TIT2", "\x03Song"));
  // Two bytes cut leave a tag whose declared size exceeds its data; the result is empty, not a
  // partial title.
  EXPECT_EQ(title(cut.substr(0, cut.size() - 2)), "");
  EXPECT_EQ(title("ID3"), "");
}

// One 188-byte TS packet.
std::string packet(int pid, bool start, const std::string &payload) {
  // 0x47 is the transport stream sync byte, 0x40 marks the start of a payload unit and the PID's
  // top bits share that byte: pid 0x102 with start gives 0x41 then 0x02. The payload is cut to 184
  // bytes and padded with 0xFF to the fixed 188.
  std::string p = {char(0x47), char((start ? 0x40 : 0) | (pid >> 8)), char(pid & 0xFF), char(0x10)};
  p += payload.substr(0, 184);
  p.resize(188, char(0xFF));
  return p;
}

TEST(HlsTs, TheTimedMetadataStreamGivesItsTitlesWithTheirOffsets) {
  std::string pat = std::string("\0\0\xB0\x0D\0\x01\xC1\0\0\0\x01\xF0\x00", 13) + "CRC!";
  std::string pmt = std::string("\0\x02\xB0\x17\0\x01\xC1\0\0\xE1\x00\xF0\x00", 13) +
                    std::string("\x0F\xE1\x00\xF0\x00", 5) +  // AAC on 0x100
                    std::string("\x15\xE1\x02\xF0\x00", 5) +  // ID3 on 0x102
                    "CRC!";
  std::string t = tag(frame("TIT2", "\x03Song") + frame("TPE1", "\x03" "Band"));
  std::string pes = std::string("\0\0\x01\xBD\0\0\x80\x80\x05", 9) + std::string(5, '\x21') + t;
  // Five 188-byte packets, 940 bytes: program association, program map, audio, the ID3 PES as the
  // packet at index 3, then more audio.
  std::string ts = packet(0, true, pat) + packet(0x1000, true, pmt) + packet(0x100, true, "audio") + packet(0x102, true, pes) +
                   packet(0x100, false, "audio");
  std::vector<std::pair<std::string, uint64_t>> seen;
  TsId3Scanner scanner([&](std::string text, uint64_t offset) { seen.emplace_back(text, offset); });
  // Fed in awkward pieces, starting at stream offset 5000.
  for (size_t i = 0; i < ts.size(); i += 77)
    scanner.feed(reinterpret_cast<const uint8_t *>(ts.data()) + i, std::min<size_t>(77, ts.size() - i), 5000 + i);
  // The 77-byte pieces never line up with packets (twelve of 77 and one of 16), and no later
  // packet on PID 0x102 follows the ID3 PES, so titles are counted only after flush.
  scanner.flush();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "StreamTitle='Band - Song';");
  // 5000 plus three packets of 188 bytes is 5564, the first byte of the packet that starts the ID3
  // PES.
  EXPECT_EQ(seen[0].second, 5000u + 3 * 188);
}

}  // namespace
