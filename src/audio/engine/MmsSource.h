#pragma once
// A Windows Media station (mms://, mmsh://, mmst://) as a Source, tried as
// Windows players did: MMS over HTTP first, then MMS over TCP (an mmsh:// or
// mmst:// address is tried only as it says). The ASF bytes (header, then
// data packets) go into the network buffer; the decoder reads the WMA audio
// and the header's tags from them (BASS_TAG_WMA), so the stream is a WMA
// stream for the program.
//
// MMS over HTTP runs over libcurl with the stream's transfer settings (proxy,
// time-out, certificate checks; the user agent is a Windows Media player's,
// which these servers expect): a describe request for the ASF header and its
// streams, then the play request, whose framed chunks are unwrapped here.
// When the server changes the stream (a new programme, a new title), the new
// header follows a cut (ByteRing::markCut): the decoder starts afresh and its
// header's title becomes the current WMA title. MMS over TCP uses FFmpeg's
// protocol; there the proxy setting does not apply and the header is read
// once.
//
// Each connection attempt, and the stream when it stalls, is bounded by the
// time-out. Created and driven by StreamChannel; the work and the callbacks
// run on the source's own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/ByteRing.h"
#include "audio/engine/HttpSource.h"
#include "audio/engine/ThreadedSource.h"

namespace engine {

// Whether a URL is an MMS address (mms://, mmsh://, mmst://, any case).
bool isMmsUrl(const std::string &url);
// The addresses to try for an MMS URL, in order (http://... for MMS over
// HTTP, mmst://... for MMS over TCP); empty for other URLs.
std::vector<std::string> mmsAttempts(const std::string &url);

// Unwraps the chunks of an MMS-over-HTTP body ($H header, $D data packet
// padded to the header's packet size, $C stream change, $E end), fed in
// pieces of any size. Pure; used by MmsSource on its download thread.
class MmshFramer {
 public:
  struct Sink {
    std::function<bool(const uint8_t *, size_t)> write;  // ASF bytes; false stops
    std::function<void()> cut;                           // a new header follows
  };
  explicit MmshFramer(Sink sink) : sink_(std::move(sink)) {}
  // False once the sink refused, the body is not MMS framing, or it ended ($E).
  bool feed(const uint8_t *data, size_t size);
  bool ended() const { return ended_; }
  bool sawHeader() const { return !header_.empty(); }
  const std::vector<uint8_t> &header() const { return header_; }  // the last complete header
  // The stream numbers the header describes, as "ffff:N:0 " selection entries.
  std::string streamSelection() const;

 private:
  bool chunk(uint8_t kind, const uint8_t *payload, size_t size);
  Sink sink_;
  std::vector<uint8_t> pending_;  // a chunk being collected
  std::vector<uint8_t> header_;
  size_t packetSize_ = 0;
  bool changed_ = false, ended_ = false, bad_ = false, wroteHeader_ = false;
};

class MmsSource : public ThreadedSource {
 public:
  MmsSource(std::shared_ptr<ByteRing> ring, HttpOptions options, EndFn onEnd);
  ~MmsSource() override;

  void start() override;
  std::string effectiveUrl() const override;
  int bitrateKbps() const override { return 0; }
  std::string contentType() const override { return "video/x-ms-asf"; }

 private:
  static int interruptThunk(void *self);
  void run() override;
  // Two attempts (the first with two requests), each bounded by the time-out.
  int readyBackstopMs() const override { return 3 * opt_.timeoutMs + 2000; }
  bool playOverHttp(const std::string &url, int *error);  // true once it streamed
  bool playOverTcp(const std::string &url, int *error);

  HttpOptions opt_;
  EndFn onEnd_;
  std::atomic<int64_t> deadlineMs_{0};  // the current wait is given up after this (steady clock, ms)

  std::string effectiveUrl_;  // under m_
  bool streamed_ = false;  // download thread
};

}  // namespace engine
