#pragma once
// A Windows Media station on loopback for tests: ASF files of a tone made by
// ffmpeg (wmav2, artist "Mms Artist" and a title each), served the way MMS
// over HTTP frames them ($H header chunk, $D data packets, $C stream change,
// $E end) to a describe request and then a play request. Used on the test's
// thread; the server answers on its own threads.
#include <QFile>
#include <QTemporaryDir>

#include <mutex>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ScriptedServer.h"

namespace enginetest {

struct AsfParts {
  std::string header;                // the header object and the data object's own header
  std::vector<std::string> packets;  // the data packets, all of one size
};

// An MMS-over-HTTP chunk: '$', kind, length, then the extended header (sequence, length again).
inline std::string mmsChunk(char kind, const std::string &body, uint32_t sequence) {
  size_t ext = kind == 'E' || kind == 'C' ? 4 : 8;
  size_t len = ext + body.size();
  std::string c = {'$', kind, char(len & 0xFF), char(len >> 8)};
  for (int i = 0; i < 4; ++i) c += char((sequence >> (8 * i)) & 0xFF);
  if (ext == 8) c += std::string{0, 0, char(len & 0xFF), char(len >> 8)};
  return c + body;
}

// Eight seconds of the tone as ASF with this title; false when ffmpeg cannot make it.
inline bool makeAsf(const std::string &title, AsfParts *out) {
  if (capture("ffmpeg -hide_banner -encoders 2>/dev/null").find(" wmav2 ") == std::string::npos) return false;
  QTemporaryDir dir;
  std::string path = dir.filePath(QStringLiteral("a.asf")).toStdString();
  capture("ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i sine=frequency=440:duration=8 -af volume=4 -ac 2 "
          "-ar 44100 -c:a wmav2 -b:a 64k -metadata title=" + shellQuote(title) +
          " -metadata artist='Mms Artist' -f asf " + shellQuote(path) + " 2>&1");
  QFile f(QString::fromStdString(path));
  std::string asf = f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  auto le64 = [&](size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | uint8_t(asf[at + size_t(i)]);
    return v;
  };
  const char dataGuid[16] = {'\x36', '\x26', '\xB2', '\x75', '\x8E', '\x66', '\xCF', '\x11',
                             '\xA6', '\xD9', '\x00', '\xAA', '\x00', '\x62', '\xCE', '\x6C'};
  size_t at = asf.find(std::string(dataGuid, 16));
  if (at == std::string::npos || asf.size() < at + 50) return false;
  out->header = asf.substr(0, at + 50);
  uint64_t objectSize = le64(at + 16), count = le64(at + 40);
  size_t packet = count ? size_t((objectSize - 50) / count) : 3200;
  out->packets.clear();
  for (size_t p = at + 50; p + packet <= asf.size() && p + packet <= at + objectSize; p += packet)
    out->packets.push_back(asf.substr(p, packet));
  return out->packets.size() >= 20;
}

// Serves one programme: the header to a describe request, the header and
// every packet (then the end) to a play request. Records each request's head.
class MmsStation {
 public:
  explicit MmsStation(const AsfParts &asf)
      : asf_(asf), server_([this](int fd, const std::string &request, ScriptedServer &s) { serve(fd, request, s); }) {}
  std::string url(const std::string &scheme = "mms") const {
    return scheme + "://127.0.0.1:" + std::to_string(server_.port()) + "/live";
  }
  std::vector<std::string> requests() {
    std::lock_guard lk(m_);
    return requests_;
  }

 private:
  void serve(int fd, const std::string &request, ScriptedServer &s) {
    {
      std::lock_guard lk(m_);
      requests_.push_back(request);
    }
    std::string out = "HTTP/1.0 200 OK\r\nContent-Type: application/x-mms-framed\r\nServer: Cougar/9.01\r\n\r\n" +
                      mmsChunk('H', asf_.header, 0);
    if (request.find("xPlayStrm=1") == std::string::npos) return (void)s.send(fd, out);
    if (!s.send(fd, out)) return;
    for (size_t i = 0; i < asf_.packets.size(); ++i)
      if (!s.send(fd, mmsChunk('D', asf_.packets[i], uint32_t(i)))) return;
    s.send(fd, mmsChunk('E', std::string(), 0));
  }
  AsfParts asf_;
  std::mutex m_;
  std::vector<std::string> requests_;
  ScriptedServer server_;
};

}  // namespace enginetest
