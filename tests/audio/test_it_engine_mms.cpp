// The real engine on Windows Media stations reached by mms:// addresses: a
// loopback server that frames an ASF file made by ffmpeg the way MMS over
// HTTP does ($H header chunk, $D data packets, $E end), as FFmpeg's MMS
// client asks for it (a describe request, then a play request).
#include <cstring>

#include "MmsStation.h"

using namespace enginetest;

namespace {

class MmsTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    if (!makeAsf("Mms Title", &first_) || !makeAsf("Second Title", &second_))
      skipWhy_ = "ffmpeg could not make WMA test audio (wmav2)";
  }
  void SetUp() override {
    if (!skipWhy_.empty()) GTEST_SKIP() << skipWhy_;
    EngineTest::SetUp();
  }
  static AsfParts first_, second_;
  static std::string skipWhy_;
};
AsfParts MmsTest::first_, MmsTest::second_;
std::string MmsTest::skipWhy_;

TEST_F(MmsTest, AnMmsAddressPlaysOverHttpWithItsWmaTags) {
  MmsStation station(first_);
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  EXPECT_NE(BASS_ChannelSetSync(h, BASS_SYNC_WMA_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  // A WMA stream for the program: the header's tags as a WMA tag list, the title as ICY text.
  const char *list = BASS_ChannelGetTags(h, BASS_TAG_WMA);
  ASSERT_NE(list, nullptr);
  std::string all;
  for (const char *p = list; *p; p += strlen(p) + 1) all += std::string(p) + "\n";
  EXPECT_NE(all.find("title=Mms Title\n"), std::string::npos) << all;
  EXPECT_NE(all.find("artist=Mms Artist\n"), std::string::npos) << all;
  EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Mms Artist - Mms Title");
  const char *caption = BASS_ChannelGetTags(h, BASS_TAG_WMA_META);
  EXPECT_STREQ(caption ? caption : "", "caption=Mms Artist - Mms Title");
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  DWORD level = 0;
  EXPECT_TRUE(waitUntil([&] { return ((level = BASS_ChannelGetLevel(h)) & 0xffff) > 8000; }, 10)) << std::hex << level;
  // The end chunk ends the download, once.
  EXPECT_TRUE(waitUntil([&] { return rec.downloadCount() >= 1; }, 20));
  auto requests = station.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_NE(requests[0].find("NSPlayer"), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find("xPlayStrm=1"), std::string::npos) << requests[1];
}

TEST_F(MmsTest, AStreamChangeBringsTheNewHeadersTitleThroughTheWmaTitleSync) {
  ScriptedServer server([](int fd, const std::string &request, ScriptedServer &s) {
    std::string out =
        "HTTP/1.0 200 OK\r\nContent-Type: application/x-mms-framed\r\n\r\n" + mmsChunk('H', first_.header, 0);
    if (request.find("xPlayStrm=1") == std::string::npos) return (void)s.send(fd, out);
    for (size_t i = 0; i < first_.packets.size() / 2; ++i) out += mmsChunk('D', first_.packets[i], uint32_t(i));
    // The next programme: a stream change, its header, its packets.
    out += mmsChunk('C', std::string(), 0) + mmsChunk('H', second_.header, 0);
    for (size_t i = 0; i < second_.packets.size(); ++i) out += mmsChunk('D', second_.packets[i], uint32_t(i));
    s.send(fd, out + mmsChunk('E', std::string(), 0));
  });
  HSTREAM h = open("mmsh://127.0.0.1:" + std::to_string(server.port()) + "/live");
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder wma, icy;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_WMA_META, 0, &SyncRecorder::onTitle, &wma), 0u);
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &icy), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  ASSERT_TRUE(waitUntil([&] { return !wma.snapshot().empty(); }, 15));
  EXPECT_EQ(wma.snapshot(), std::vector<std::string>{"Mms Artist - Second Title"});
  EXPECT_EQ(icy.snapshot(), std::vector<std::string>{"Mms Artist - Second Title"});
  const char *caption = BASS_ChannelGetTags(h, BASS_TAG_WMA_META);
  EXPECT_STREQ(caption ? caption : "", "caption=Mms Artist - Second Title");
  std::string all;
  const char *list = BASS_ChannelGetTags(h, BASS_TAG_WMA);
  for (const char *p = list; p && *p; p += strlen(p) + 1) all += std::string(p) + "\n";
  EXPECT_NE(all.find("title=Second Title\n"), std::string::npos) << all;
  // The new programme plays on.
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 8000; }, 5));
}

TEST_F(MmsTest, AnHttpAddressAnsweringInMmsFramingPlaysToo) {
  MmsStation station(first_);
  HSTREAM h = open(station.url("http"));
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Mms Artist - Mms Title");
  EXPECT_NE(BASS_ChannelGetTags(h, BASS_TAG_WMA), nullptr);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 8000; }, 10));
}

TEST_F(MmsTest, ADeadMmsServerFailsWithinTheTimeOutOfBothTries) {
  BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1500);
  // Answers neither protocol: an HTTP error to MMS over HTTP, silence to MMS over TCP.
  ScriptedServer server([](int fd, const std::string &request, ScriptedServer &s) {
    if (request.find("HTTP/") != std::string::npos) s.send(fd, "HTTP/1.0 404 Not Found\r\n\r\n");
  });
  auto start = std::chrono::steady_clock::now();
  HSTREAM h = open("mms://127.0.0.1:" + std::to_string(server.port()) + "/none");
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(h, 0u);
  EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);
  EXPECT_LT(took, 2 * 1.5 + 2.5);
  EXPECT_EQ(open("mms://"), 0u);
}

}  // namespace
