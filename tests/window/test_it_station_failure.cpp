// A station that does not play says why: the real window on the real engine
// opens stations on loopback that refuse, do not exist, answer 404, answer
// with a web page or with bytes that are no audio; the title line names the
// reason, the station line keeps its own text, and the previous title is gone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "WindowHarness.h"
#include "../audio/ScriptedServer.h"
#include "RealWindow.h"

using enginetest::ScriptedServer;

namespace {

std::string head(const std::string &status, const std::string &headers = {}) {
  return "HTTP/1.0 " + status + "\r\n" + headers + "\r\n";
}

// A loopback port nobody listens on.
int closedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace

TEST(StationFailure, TheTitleLineSaysWhy) {
  ScriptedServer notFound([](int fd, const std::string &, ScriptedServer &s) {
    s.send(fd, head("404 Not Found", "Content-Type: text/plain\r\n") + "gone");
  });
  ScriptedServer webPage([](int fd, const std::string &, ScriptedServer &s) {
    s.send(fd, head("200 OK", "Content-Type: text/html; charset=utf-8\r\n") + "<html><body>Radio</body></html>");
  });
  ScriptedServer noise([](int fd, const std::string &, ScriptedServer &s) {
    std::string body;
    for (int i = 0; i < 2000; ++i) body += "this is plain text, not audio. ";
    s.send(fd, head("200 OK", "Content-Type: audio/mpeg\r\n") + body);
  });
  struct Case {
    const char *name;
    std::string url;
    QString shown;
  };
  const Case cases[] = {
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/stream", "Connection refused"},
      {"unknown host", "http://no-such-station.invalid/stream", "Host not found"},
      {"404", notFound.url("/stream"), "HTTP 404 Not Found"},
      {"web page", webPage.url("/stream"), "Not an audio stream"},
      {"not audio", noise.url("/stream"), "Unsupported stream kind"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RealWindow rw(c.url);
    TZUNO_VORTAK &w = rw.w();
    w.VrScrollText1->setLines({"Old - Title"});
    w.player().setTitleLine("Old - Title");
    w.stationLists().alllist.setSelected(0);
    w.LMDSpeedButton1Click();
    waitOpening(w, 30000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.player().StationFailure.isEmpty(); }, 20000));
    EXPECT_EQ(w.player().StationFailure, c.shown);
    EXPECT_EQ(w.VrScrollText1->lines(), QStringList{c.shown});
    EXPECT_EQ(w.Label58->text(), c.shown);
    EXPECT_EQ(w.Label59->text(), "(not playing) " + c.shown);
    EXPECT_EQ(w.VrLabel1->text(), "not playing");
    EXPECT_EQ(w.player().PlayStream, 0u);
    EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join("|").toStdString();
  }
}
