#pragma once
// The download side of a URL stream: one libcurl transfer on its own thread.
// Connects (user agent, proxy or direct, certificate checks, bounded
// redirects, time-out), asks for ICY metadata, splits the body into audio
// bytes (written into the network buffer) and metadata texts (reported with
// their audio offset). A body that turns out to be a playlist is collected
// instead, for the caller to follow. The ICY/HTTP implementation of Source.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/engine/ByteRing.h"
#include "audio/engine/ThreadedSource.h"

namespace engine {

struct HttpOptions {
  std::string url;
  std::string userAgent;
  std::string proxy;            // empty = direct connection (environment proxies ignored too)
  int timeoutMs = 5000;         // connect and first-byte time-out; also a stalled body ends after it
  bool detectPlaylists = true;  // collect a .pls/.m3u body instead of streaming it
  int maxRedirects = 5;
  int bufferMs = 5000;          // network buffer length at the announced bit rate (icy-br)
};

// Puts the transfer settings every download of a stream shares on a libcurl
// handle: user agent, proxy or direct, http/https only (also on redirects),
// bounded redirects, certificate checks, connect time-out, keep-alive.
void applyTransferOptions(void *curl, const HttpOptions &options);
// A libcurl result as a BASS error code.
int transferError(int curlCode);

class HttpSource : public ThreadedSource {
 public:

  // onMeta runs on the download thread for each metadata text; onEnd runs
  // there once when a body that was streaming ends (server closed, network
  // gone, stalled). Neither runs after stop() returned.
  HttpSource(std::shared_ptr<ByteRing> ring, HttpOptions options, MetaFn onMeta, EndFn onEnd);
  ~HttpSource() override;  // stop()

  // waitReady() returns once the body streams, a playlist body is complete,
  // or the transfer failed; errorText() says why it failed ("connection
  // refused", "HTTP 404 Not Found", ...).
  void start() override;
  std::string playlistBody() const override;  // once Playlist
  std::string effectiveUrl() const override;
  int bitrateKbps() const override;  // from icy-br / ice-audio-info, 0 when unknown
  std::string contentType() const override;

 private:
  static size_t onHeaderThunk(char *p, size_t size, size_t n, void *self);
  static size_t onBodyThunk(char *p, size_t size, size_t n, void *self);
  static int onProgressThunk(void *self, long long, long long, long long, long long);
  size_t onHeader(const char *p, size_t n);
  size_t onBody(const uint8_t *p, size_t n);
  int onProgress();
  void run() override;
  int readyBackstopMs() const override { return opt_.timeoutMs + 2000; }  // the transfer enforces the time-out itself
  bool beginBody(const uint8_t *p, size_t n);  // first body bytes: decide audio, playlist or refusal

  HttpOptions opt_;
  MetaFn onMeta_;
  EndFn onEnd_;
  void *curl_ = nullptr;

  // Under m_.
  std::string playlist_;
  std::string effectiveUrl_;
  std::string contentType_;
  int bitrate_ = 0;
  uint32_t metaint_ = 0;

  // Download thread only.
  bool bodyStarted_ = false, isPlaylist_ = false, refused_ = false, timedOut_ = false;
  std::unique_ptr<class IcySplitter> splitter_;
  std::chrono::steady_clock::time_point startedAt_, lastData_;
};

}  // namespace engine
