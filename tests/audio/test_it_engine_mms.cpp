// The real engine on Windows Media stations reached by mms:// addresses: a
// loopback server that frames an ASF file made by ffmpeg the way MMS over
// HTTP does ($H header chunk, $D data packets, $E end), as FFmpeg's MMS
// client asks for it (a describe request, then a play request).
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <mutex>

#include "EngineFixture.h"
#include "ScriptedServer.h"

using namespace enginetest;

namespace {

// An MMS-over-HTTP chunk: '$', kind, length, then the extended header (sequence, length again).
std::string chunk(char kind, const std::string &body, uint32_t sequence) {
  size_t ext = kind == 'E' || kind == 'C' ? 4 : 8;
  size_t len = ext + body.size();
  std::string c = {'$', kind, char(len & 0xFF), char(len >> 8)};
  for (int i = 0; i < 4; ++i) c += char((sequence >> (8 * i)) & 0xFF);
  if (ext == 8) c += std::string{0, 0, char(len & 0xFF), char(len >> 8)};
  return c + body;
}

uint64_t le64(const std::string &s, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
  return v;
}

class MmsTest : public EngineTest {
 protected:
  // An ASF file of the tone with these tags, as header and packets; false when ffmpeg cannot make it.
  static bool makeAsf(const std::string &title, std::string *header, std::vector<std::string> *packets) {
    QTemporaryDir dir;
    std::string path = dir.filePath(QStringLiteral("a.asf")).toStdString();
    capture("ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i sine=frequency=440:duration=8 -af volume=4 -ac 2 "
            "-ar 44100 -c:a wmav2 -b:a 64k -metadata title=" + shellQuote(title) +
            " -metadata artist='Mms Artist' -f asf " + shellQuote(path) + " 2>&1");
    QFile f(QString::fromStdString(path));
    std::string asf = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    // The header object and the data object's own header, then packets of one size.
    const char dataGuid[16] = {'\x36', '\x26', '\xB2', '\x75', '\x8E', '\x66', '\xCF', '\x11',
                               '\xA6', '\xD9', '\x00', '\xAA', '\x00', '\x62', '\xCE', '\x6C'};
    size_t at = asf.find(std::string(dataGuid, 16));
    if (at == std::string::npos || asf.size() < at + 50) return false;
    *header = asf.substr(0, at + 50);
    uint64_t objectSize = le64(asf, at + 16), count = le64(asf, at + 40);
    size_t packet = count ? size_t((objectSize - 50) / count) : 3200;
    for (size_t p = at + 50; p + packet <= asf.size() && p + packet <= at + objectSize; p += packet)
      packets->push_back(asf.substr(p, packet));
    return packets->size() >= 20;
  }
  static void SetUpTestSuite() {
    if (capture("ffmpeg -hide_banner -encoders 2>/dev/null").find(" wmav2 ") == std::string::npos) {
      skipWhy_ = "this ffmpeg has no wmav2 encoder";
      return;
    }
    if (!makeAsf("Mms Title", &header_, &packets_) || !makeAsf("Second Title", &header2_, &packets2_))
      skipWhy_ = "ffmpeg could not make ASF test audio";
  }
  void SetUp() override {
    if (!skipWhy_.empty()) GTEST_SKIP() << skipWhy_;
    EngineTest::SetUp();
  }
  // Serves the describe and play requests; records each request's head.
  ScriptedServer::Handler mmsServer() {
    return [this](int fd, const std::string &request, ScriptedServer &s) {
      {
        std::lock_guard lk(m);
        requests.push_back(request);
      }
      std::string out = "HTTP/1.0 200 OK\r\nContent-Type: application/x-mms-framed\r\nServer: Cougar/9.01\r\n\r\n" +
                        chunk('H', header_, 0);
      if (request.find("xPlayStrm=1") == std::string::npos) return (void)s.send(fd, out);
      if (!s.send(fd, out)) return;
      for (size_t i = 0; i < packets_.size(); ++i)
        if (!s.send(fd, chunk('D', packets_[i], uint32_t(i)))) return;
      s.send(fd, chunk('E', std::string(), 0));
    };
  }
  std::mutex m;
  std::vector<std::string> requests;
  static std::string header_, header2_, skipWhy_;
  static std::vector<std::string> packets_, packets2_;
};
std::string MmsTest::header_, MmsTest::header2_, MmsTest::skipWhy_;
std::vector<std::string> MmsTest::packets_, MmsTest::packets2_;

TEST_F(MmsTest, AnMmsAddressPlaysOverHttpWithItsWmaTags) {
  ScriptedServer server(mmsServer());
  std::string url = "mms://127.0.0.1:" + std::to_string(server.port()) + "/live";
  HSTREAM h = open(url);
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
  std::lock_guard lk(m);
  ASSERT_GE(requests.size(), 2u);
  EXPECT_NE(requests[0].find("NSPlayer"), std::string::npos) << requests[0];
  EXPECT_NE(requests[1].find("xPlayStrm=1"), std::string::npos) << requests[1];
}

TEST_F(MmsTest, AStreamChangeBringsTheNewHeadersTitleThroughTheWmaTitleSync) {
  ScriptedServer server([this](int fd, const std::string &request, ScriptedServer &s) {
    std::string out = "HTTP/1.0 200 OK\r\nContent-Type: application/x-mms-framed\r\n\r\n" + chunk('H', header_, 0);
    if (request.find("xPlayStrm=1") == std::string::npos) return (void)s.send(fd, out);
    for (size_t i = 0; i < packets_.size() / 2; ++i) out += chunk('D', packets_[i], uint32_t(i));
    // The next programme: a stream change, its header, its packets.
    out += chunk('C', std::string(), 0) + chunk('H', header2_, 0);
    for (size_t i = 0; i < packets2_.size(); ++i) out += chunk('D', packets2_[i], uint32_t(i));
    s.send(fd, out + chunk('E', std::string(), 0));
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
  ScriptedServer server(mmsServer());
  HSTREAM h = open(server.url("/live"));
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
