#pragma once
// A Windows Media station (mms://, mmsh://, mmst://) as a Source: FFmpeg's
// MMS protocols fetch the ASF stream, tried as Windows players did: MMS over
// HTTP first, then MMS over TCP (an mmsh:// or mmst:// address is tried only
// as it says). The ASF bytes (header, then data packets) go into the network
// buffer; the decoder reads the WMA audio and the header's tags from them
// (BASS_TAG_WMA), so the stream is a WMA stream for the program.
//
// Each connection attempt, and the stream when it stalls, is bounded by the
// time-out. The user agent is the protocol's own (NSPlayer); the proxy
// setting does not apply to MMS. Created and driven by StreamChannel; the
// work and the callbacks run on the source's own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/engine/ByteRing.h"
#include "audio/engine/HttpSource.h"
#include "audio/engine/Source.h"

namespace engine {

// Whether a URL is an MMS address (mms://, mmsh://, mmst://, any case).
bool isMmsUrl(const std::string &url);
// The addresses to try for an MMS URL, in order; empty for other URLs.
std::vector<std::string> mmsAttempts(const std::string &url);

class MmsSource : public Source {
 public:
  MmsSource(std::shared_ptr<ByteRing> ring, HttpOptions options, EndFn onEnd);
  ~MmsSource() override;

  void start() override;
  State waitReady() override;
  void stop() override;
  int errorCode() const override;
  std::string effectiveUrl() const override;
  int bitrateKbps() const override { return 0; }
  std::string contentType() const override { return "video/x-ms-asf"; }

 private:
  static int interruptThunk(void *self);
  void run();
  void setState(State s, int error = 0);

  std::shared_ptr<ByteRing> ring_;
  HttpOptions opt_;
  EndFn onEnd_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> deadlineMs_{0};  // the current wait is given up after this (steady clock, ms)

  mutable std::mutex m_;
  std::condition_variable cv_;
  State state_ = State::Connecting;
  int error_ = 0;
  std::string effectiveUrl_;
};

}  // namespace engine
