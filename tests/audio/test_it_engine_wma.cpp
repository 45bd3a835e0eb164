// The real engine with a WMA (ASF) stream served from loopback: it opens,
// hands out the ASF header tags as a WMA tag list, plays audible sound and
// reports the end of the download once.
#include <QFile>
#include <QTemporaryDir>

#include <cctype>

#include "EngineFixture.h"
#include "ScriptedServer.h"

using namespace enginetest;

namespace {

// The texts of a WMA tag list ("key=value\0...\0\0"); false when it is not
// properly ended by an empty text within `limit` bytes.
bool splitTagList(const char *list, std::vector<std::string> *texts, size_t limit = 65536) {
  texts->clear();
  size_t at = 0;
  while (at < limit) {
    size_t len = strnlen(list + at, limit - at);
    if (at + len >= limit) return false;
    if (len == 0) return true;
    texts->emplace_back(list + at, len);
    at += len + 1;
  }
  return false;
}

bool hasTag(const std::vector<std::string> &texts, const std::string &key, const std::string &value) {
  for (const auto &t : texts) {
    size_t eq = t.find('=');
    if (eq == std::string::npos || t.substr(eq + 1) != value || eq != key.size()) continue;
    bool same = true;
    for (size_t i = 0; i < eq; ++i) same = same && std::tolower((unsigned char)t[i]) == std::tolower((unsigned char)key[i]);
    if (same) return true;
  }
  return false;
}

class WmaStreamTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    if (!wma_.empty() || !skipWhy_.empty()) return;
    if (capture("ffmpeg -hide_banner -encoders 2>/dev/null").find(" wmav2 ") == std::string::npos) {
      skipWhy_ = "this ffmpeg has no wmav2 encoder";
      return;
    }
    // Written through a pipe, like a live encoder's output: no index, no known length.
    QTemporaryDir dir;
    std::string path = dir.filePath(QStringLiteral("a.wma")).toStdString();
    capture("ffmpeg -hide_banner -loglevel error -f lavfi -i sine=frequency=440:duration=6 -af volume=4 -ac 2 "
            "-ar 44100 -c:a wmav2 -b:a 64k -metadata title='Wma Title' -metadata artist='Wma Artist' -f asf - 2>&1 > " +
            shellQuote(path));
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::ReadOnly)) wma_ = f.readAll().toStdString();
    if (wma_.size() < 20000) skipWhy_ = "ffmpeg could not make WMA test audio";
  }
  void SetUp() override {
    if (!skipWhy_.empty()) GTEST_SKIP() << skipWhy_;
    EngineTest::SetUp();
  }
  static std::string wma_, skipWhy_;
};
std::string WmaStreamTest::wma_, WmaStreamTest::skipWhy_;

}  // namespace

TEST_F(WmaStreamTest, OpensWithHeaderTagsPlaysAndEndsTheDownloadOnce) {
  const std::string body = wma_;
  ScriptedServer server([&](int fd, const std::string &, ScriptedServer &s) {
    s.send(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/x-ms-wma\r\n\r\n" + body);
  });
  HSTREAM h = open(server.url("/live.wma"));
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  // What the program attaches to a WMA station's streams.
  EXPECT_NE(BASS_ChannelSetSync(h, BASS_SYNC_WMA_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  EXPECT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec), 0u);

  // The ASF header tags: zero-terminated "key=value" texts ended by an empty one.
  const char *list = BASS_ChannelGetTags(h, BASS_TAG_WMA);
  ASSERT_NE(list, nullptr) << "error " << BASS_ErrorGetCode();
  std::vector<std::string> texts;
  ASSERT_TRUE(splitTagList(list, &texts));
  ASSERT_FALSE(texts.empty());
  for (const auto &t : texts) EXPECT_NE(t.find('='), std::string::npos) << t;
  EXPECT_TRUE(hasTag(texts, "title", "Wma Title")) << ::testing::PrintToString(texts);
  EXPECT_TRUE(hasTag(texts, "artist", "Wma Artist")) << ::testing::PrintToString(texts);
  // The header title is also the stream's current title, as ICY text.
  EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Wma Artist - Wma Title");

  QWORD before = BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT);
  ASSERT_NE(before, QWORD(-1));
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // The tone is at half scale on both sides.
  DWORD level = 0;
  ASSERT_TRUE(waitUntil([&] { return ((level = BASS_ChannelGetLevel(h)) & 0xffff) > 8000 && (level >> 16) > 8000; }))
      << std::hex << level;
  EXPECT_TRUE(waitUntil([&] { return BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT) > before; }));

  // The whole body arrived; the end of the download is reported exactly once.
  ASSERT_TRUE(waitUntil([&] { return rec.downloadCount() >= 1; }));
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD), body.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(rec.downloadCount(), 1);
  EXPECT_EQ(rec.lastChannel, h);
  // Decoding goes on through every packet to the end of the body.
  EXPECT_TRUE(waitUntil([&] { return BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT) == body.size(); }));
  // The title never changed: no title sync of either kind.
  EXPECT_TRUE(rec.snapshot().empty()) << ::testing::PrintToString(rec.snapshot());
  // The header's title is the first mid-stream tag, as the window reads a WMA station's title.
  const char *caption = BASS_ChannelGetTags(h, BASS_TAG_WMA_META);
  EXPECT_STREQ(caption ? caption : "", "caption=Wma Artist - Wma Title");
  EXPECT_TRUE(BASS_StreamFree(h));
}
