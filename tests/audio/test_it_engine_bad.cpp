// The real engine against servers that misbehave: every case fails cleanly
// with a sensible error code, or keeps playing; nothing hangs past the time-out.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

#include "EngineFixture.h"
#include "ScriptedServer.h"

using namespace enginetest;

namespace {

// Returns an empty string when the file cannot be opened, so a failed ffmpeg run shows up only as
// short or empty audio, which the fixture's size check turns into a skipped test.
std::string readFile(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// MP3 audio made by ffmpeg: `seconds` of a sine tone.
std::string makeMp3(double seconds, int rate = 44100, int channels = 2) {
  // The temporary folder is removed when it goes out of scope at return, so the file is read into
  // memory before that. The command's output is ignored, and ffmpeg is told to write no ID3 tags,
  // so the bytes are MP3 frames only.
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("a.mp3"));
  capture("ffmpeg -hide_banner -loglevel error -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) +
          ":duration=" + std::to_string(seconds) + " -af volume=4 -ac " + std::to_string(channels) +
          " -b:a 128k -id3v2_version 0 -write_id3v1 0 -f mp3 " + shellQuote(path.toStdString()) + " 2>&1");
  return readFile(path);
}

// Interleaves ICY metadata: after every `metaint` audio bytes, the block
// metaFor(index) returns (empty: a zero length byte).
std::string withIcy(const std::string &audio, size_t metaint, const std::function<std::string(int)> &metaFor) {
  std::string out;
  int index = 0;
  // Each pass copies up to metaint audio bytes, then a length byte and the block. A short last
  // chunk ends the loop with no metadata after it, while audio that ends exactly on a metaint
  // boundary still gets one trailing block.
  for (size_t at = 0; at < audio.size(); at += metaint, ++index) {
    out += audio.substr(at, metaint);
    if (at + metaint > audio.size()) break;
    // A length byte counts 16-byte units and cannot exceed 255, so text is cut at 4080 bytes and
    // NUL-padded to a whole unit: a 30-byte title gives blocks = (30 + 15) / 16 = 2, a length byte
    // of 2 and a 32-byte block.
    std::string m = metaFor(index).substr(0, 255 * 16);
    size_t blocks = (m.size() + 15) / 16;
    m.resize(blocks * 16, '\0');
    out += char(blocks);
    out += m;
  }
  return out;
}

// Each field must end in CRLF; the extra CRLF after them ends the header, so callers append the
// body straight after it.
std::string head(const std::string &status, const std::string &fields = "Content-Type: audio/mpeg\r\n") {
  return "HTTP/1.0 " + status + "\r\n" + fields + "\r\n";
}

// The MP3 is made once per suite and shared by every test. At 128 kbps six seconds come to roughly
// 96000 bytes, so anything under 50000 means ffmpeg failed and the test is skipped.
class BadInputTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    if (mp3_.empty()) mp3_ = makeMp3(6);
  }
  void SetUp() override {
    if (mp3_.size() < 50000) GTEST_SKIP() << "ffmpeg cannot make MP3 test audio here";
    EngineTest::SetUp();
    // A short network time-out keeps the cases that wait on a silent server well inside the test's
    // run time.
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 1500);
  }
  static std::string mp3_;
};
std::string BadInputTest::mp3_;

// One scripted server behaviour and the error code the failed open must leave behind.
struct FailCase {
  const char *name;
  ScriptedServer::Handler serve;
  int error;
};

}  // namespace

TEST_F(BadInputTest, ServersThatGiveNoAudioFailWithAClearError) {
  // Seeded with a fixed value, so the garbage body is the same on every run; each 32-bit draw is
  // cut to its low byte.
  std::string random(200000, '\0');
  std::mt19937 gen(7);
  for (auto &c : random) c = char(gen());
  const std::vector<FailCase> cases = {
      {"accepts and never answers", [](int, const std::string &, ScriptedServer &s) { s.hold(); }, BASS_ERROR_TIMEOUT},
      {"headers, then silence",
       [](int fd, const std::string &, ScriptedServer &s) {
         // Headers arrive but no audio follows, and the connection stays open, so only the
         // time-out can end the open.
         s.send(fd, head("200 OK"));
         s.hold();
       },
       BASS_ERROR_TIMEOUT},
      {"HTML page",
       [](int fd, const std::string &, ScriptedServer &s) {
         s.send(fd, head("200 OK", "Content-Type: text/html; charset=utf-8\r\n") + "<html><body>Radio</body></html>");
       },
       BASS_ERROR_FILEFORM},
      {"404", [](int fd, const std::string &, ScriptedServer &s) { s.send(fd, head("404 Not Found") + "gone"); },
       BASS_ERROR_FILEOPEN},
      {"500", [](int fd, const std::string &, ScriptedServer &s) { s.send(fd, head("500 Oops") + "x"); },
       BASS_ERROR_FILEOPEN},
      {"redirect loop",
       [](int fd, const std::string &, ScriptedServer &s) {
         // Every request, including the one for /again, meets the same handler, so the redirects
         // never end and the engine must give up on its own.
         s.send(fd, head("302 Found", "Location: /again\r\n"));
       },
       BASS_ERROR_FILEOPEN},
      {"garbage bytes",
       [&random](int fd, const std::string &, ScriptedServer &s) {
         // The handler captures random by reference; it lives as long as the case list it is built
         // with.
         s.send(fd, head("200 OK") + random);
         s.hold();
       },
       BASS_ERROR_FILEFORM},
      {"empty body", [](int fd, const std::string &, ScriptedServer &s) { s.send(fd, head("200 OK")); },
       BASS_ERROR_FILEFORM},
      {"playlist without a stream",
       [](int fd, const std::string &, ScriptedServer &s) {
         // The playlist parses but names nothing to play.
         s.send(fd, head("200 OK", "Content-Type: audio/x-scpls\r\n") + "[playlist]\nNumberOfEntries=0\n");
       },
       BASS_ERROR_FILEFORM},
  };
  // A fresh server per case, so one case's held connection cannot affect the next; SCOPED_TRACE
  // puts the case name on any failure.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server(c.serve);
    EXPECT_EQ(open(server.url("/stream")), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
  }
}

TEST_F(BadInputTest, UnreachableAddressesFail) {
  // A server is started and destroyed in its own block just to learn a port that was free a moment
  // ago; nothing listens there afterwards, so connecting is refused.
  int refusedPort;
  { ScriptedServer gone([](int, const std::string &, ScriptedServer &) {}); refusedPort = gone.port(); }
  // The host name uses the reserved .invalid domain, which does not resolve. A scheme other than
  // HTTP and text that is no address at all both end in the no-network error rather than an open
  // failure.
  struct {
    std::string url;
    int error;
  } cases[] = {
      {"http://127.0.0.1:" + std::to_string(refusedPort) + "/", BASS_ERROR_FILEOPEN},
      {"http://no-such-host.invalid/stream", BASS_ERROR_FILEOPEN},
      {"ftp://127.0.0.1/stream.mp3", BASS_ERROR_NONET},
      {"not a url at all", BASS_ERROR_NONET},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(open(c.url), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), c.error);
  }
}

TEST_F(BadInputTest, CertificateThatDoesNotVerifyFailsWithoutInsecureRetry) {
  QTemporaryDir dir;
  std::string key = dir.filePath("k.pem").toStdString(), cert = dir.filePath("c.pem").toStdString();
  // -nodes leaves the key unencrypted so s_server can load it without a prompt, and the
  // certificate is self-signed, so it chains to no trusted root.
  capture("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " + shellQuote(key) +
          " -out " + shellQuote(cert) + " 2>&1");
  if (!QFile::exists(QString::fromStdString(cert))) GTEST_SKIP() << "openssl cannot make a certificate here";
  // The same bind-and-release step as above picks a free loopback port for openssl.
  int port;
  { ScriptedServer probe([](int, const std::string &, ScriptedServer &) {}); port = probe.port(); }
  // A TLS server with a self-signed certificate: the handshake must not verify.
  QProcess tls;
  tls.start(QStringLiteral("openssl"), {"s_server", "-quiet", "-www", "-accept", QString("127.0.0.1:%1").arg(port),
                                        "-cert", QString::fromStdString(cert), "-key", QString::fromStdString(key)});
  ASSERT_TRUE(tls.waitForStarted());
  // s_server listens some time after the process starts, so the test polls with plain connects
  // until one succeeds before opening the stream.
  ASSERT_TRUE(waitUntil([&] {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(fd);
    return up;
  }, 10));
  // The open must fail with the TLS error itself; a retry that skipped verification would return a
  // handle instead of 0.
  EXPECT_EQ(open("https://127.0.0.1:" + std::to_string(port) + "/"), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_SSL);
  // Killing and reaping the server leaves no openssl process behind once the test ends.
  tls.kill();
  tls.waitForFinished();
}

// The interval is far beyond 32 bits and the body carries no metadata at all, so the stream plays
// only if the engine drops the interval rather than cutting blocks out of the audio.
TEST_F(BadInputTest, AbsurdMetaintIsIgnoredAndPlays) {
  const std::string body = mp3_;
  ScriptedServer server([&](int fd, const std::string &, ScriptedServer &s) {
    s.send(fd, head("200 OK", "Content-Type: audio/mpeg\r\nicy-metaint: 99999999999\r\n") + body);
  });
  HSTREAM h = open(server.url());
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  BASS_ChannelPlay(h, 0);
  // The low 16 bits of the level are the left channel.
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(h) & 0xffff) > 8000; }));
  EXPECT_EQ(BASS_ChannelGetTags(h, BASS_TAG_META), nullptr);
}

TEST_F(BadInputTest, LargestMetadataBlockAndControlBytesBecomeTags) {
  // "StreamTitle='" is 13 bytes and "';" is 2, so 13 + 4065 + 2 = 4080 = 255 * 16: the biggest
  // block one length byte can announce, which withIcy passes through uncut.
  const std::string longTitle = "StreamTitle='" + std::string(255 * 16 - 15, 'L') + "';";
  const std::string odd = std::string("StreamTitle='Tab\there\x01\x1f bell\a';StreamUrl='';") + '\0' + "junk after NUL";
  // Block 0 carries the long title and block 4 the control-character one; every other block is
  // empty (a zero length byte), so only block 4 changes the title during play.
  const std::string body = withIcy(mp3_, 8192, [&](int i) {
    return i == 0 ? longTitle : i == 4 ? odd : std::string();
  });
  ScriptedServer server([&](int fd, const std::string &, ScriptedServer &s) {
    s.send(fd, head("200 OK", "Content-Type: audio/mpeg\r\nicy-metaint: 8192\r\n") + body);
  });
  HSTREAM h = open(server.url());
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  SyncRecorder rec;
  BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec);
  // The first block follows the first 8192 bytes, which the open has already read, so the long
  // title is there before playback.
  ASSERT_NE(BASS_ChannelGetTags(h, BASS_TAG_META), nullptr);
  EXPECT_EQ(std::string(BASS_ChannelGetTags(h, BASS_TAG_META)), longTitle);
  BASS_ChannelPlay(h, 0);
  ASSERT_TRUE(waitUntil([&] { return rec.snapshot().size() == 1; }));
  // The expected tag keeps the tab and control bytes but stops at the NUL, dropping the text after
  // it.
  EXPECT_EQ(std::string(BASS_ChannelGetTags(h, BASS_TAG_META)), "StreamTitle='Tab\there\x01\x1f bell\a';StreamUrl='';");
}

TEST_F(BadInputTest, ServerClosingMidStreamEndsTheDownloadOnceAndFormatChangesAreFollowed) {
  // 6 s at 44.1 kHz stereo, some garbage, then 3 s at 22.05 kHz mono; then the server closes.
  const std::string tail = makeMp3(3, 22050, 1);
  // Three seconds at 128 kbps is about 48000 bytes; under 10000 means ffmpeg did not make the
  // second part.
  ASSERT_GT(tail.size(), 10000u);
  std::string garbage(3000, '\x55');
  const std::string body = mp3_ + garbage + tail;
  // The handler sends everything and returns, which closes the connection; the header has no
  // Content-Length, so the close is the only end of the body.
  ScriptedServer server([&](int fd, const std::string &, ScriptedServer &s) { s.send(fd, head("200 OK") + body); });
  HSTREAM h = open(server.url());
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  SyncRecorder rec;
  BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec);
  BASS_ChannelPlay(h, 0);
  ASSERT_TRUE(waitUntil([&] { return rec.downloadCount() == 1; }));
  // Decoding goes on past the junk into the second format, to the end of what arrived.
  ASSERT_TRUE(waitUntil([&] { return BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT) >= body.size(); }));
  // The pause gives a repeated download sync time to fire; the count must still be one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(rec.downloadCount(), 1);
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD), body.size());
  // With no length in the header, the end position stays unknown (-1) even after the server
  // closed.
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), QWORD(-1));
}

TEST_F(BadInputTest, PlsPlaylistIsFollowedToItsFirstStream) {
  const std::string body = mp3_;
  ScriptedServer server([&](int fd, const std::string &req, ScriptedServer &s) {
    // rfind with position 0 tests the request line's prefix.
    if (req.rfind("GET /radio.pls", 0) == 0) {
      // File2 comes first in the text but points at a port nothing serves; File1 is a path on the
      // playlist's own server.
      s.send(fd, head("200 OK", "Content-Type: text/plain\r\n") + "[playlist]\r\nNumberOfEntries=2\r\nFile2=http://" +
                     "127.0.0.1:1/never\r\nFile1=/live\r\nTitle1=Live\r\n");
    } else if (req.rfind("GET /live", 0) == 0) {
      s.send(fd, head("200 OK") + body);
    } else {
      s.send(fd, head("404 Not Found"));
    }
  });
  HSTREAM h = open(server.url("/radio.pls"));
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  // One connection for the playlist and one for /live: the engine picked File1 by its number, not
  // by its place, and never tried File2.
  EXPECT_EQ(server.connections(), 2);
}

TEST_F(BadInputTest, ProxyIsTheTextSetBeforeTheOpening) {
  // A "proxy" that answers every request with a stream; the direct address refuses.
  const std::string body = mp3_;
  // Through a proxy the request line carries the full address, so only requests that went through
  // it match here; anything else gets 400.
  ScriptedServer proxy([&](int fd, const std::string &req, ScriptedServer &s) {
    if (req.find("GET http://radio.example/live") != std::string::npos)
      s.send(fd, head("200 OK") + body);
    else
      s.send(fd, head("400 Bad Request"));
  });
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, "");
  EXPECT_EQ(open("http://radio.example/live"), 0u);  // empty text: direct, and there is no such host
  char buffer[100] = {};
  std::string text = "127.0.0.1:" + std::to_string(proxy.port());
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  // The proxy text is host:port with no scheme.
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, buffer);
  buffer[0] = 0;  // the engine took a copy: the caller's buffer is not read again
  EXPECT_NE(open("http://radio.example/live"), 0u) << BASS_ErrorGetCode();
  // nullptr also turns the proxy off, so the same address fails again, as with the empty text.
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, nullptr);
  EXPECT_EQ(open("http://radio.example/live"), 0u);
}
