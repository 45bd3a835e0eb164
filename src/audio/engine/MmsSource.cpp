#include "audio/engine/MmsSource.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

#include <pthread.h>

#include <cctype>
#include <mutex>

#include "audio/AudioApi.h"

namespace engine {
namespace {

std::once_flag g_networkInit;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string schemeOf(const std::string &url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon > 10) return {};
  std::string s = url.substr(0, colon);
  for (auto &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool isMmsUrl(const std::string &url) {
  std::string s = schemeOf(url);
  return s == "mms" || s == "mmsh" || s == "mmst";
}

std::vector<std::string> mmsAttempts(const std::string &url) {
  std::string s = schemeOf(url);
  if (!isMmsUrl(url)) return {};
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return {};
  std::string rest = url.substr(s.size());  // "://host/path"
  if (rest.size() <= 3) return {};
  if (s == "mms") return {"mmsh" + rest, "mmst" + rest};
  return {s + rest};
}

MmsSource::MmsSource(std::shared_ptr<ByteRing> ring, HttpOptions options, EndFn onEnd)
    : ring_(std::move(ring)), opt_(std::move(options)), onEnd_(std::move(onEnd)) {
  effectiveUrl_ = opt_.url;
}

MmsSource::~MmsSource() { stop(); }

void MmsSource::start() {
  std::call_once(g_networkInit, [] { avformat_network_init(); });
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "kes-mms");
    run();
  });
}

void MmsSource::stop() {
  stop_ = true;
  if (ring_) ring_->close();
  cv_.notify_all();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
}

void MmsSource::setState(State s, int error) {
  std::lock_guard lk(m_);
  state_ = s;
  error_ = error;
  cv_.notify_all();
}

Source::State MmsSource::waitReady() {
  std::unique_lock lk(m_);
  // Two attempts, each bounded by the time-out.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * opt_.timeoutMs + 2000);
  if (!cv_.wait_until(lk, deadline, [&] { return state_ != State::Connecting; })) {
    lk.unlock();
    stop();
    lk.lock();
    state_ = State::Failed;
    error_ = BASS_ERROR_TIMEOUT;
  }
  return state_;
}

int MmsSource::errorCode() const {
  std::lock_guard lk(m_);
  return error_;
}

std::string MmsSource::effectiveUrl() const {
  std::lock_guard lk(m_);
  return effectiveUrl_;
}

int MmsSource::interruptThunk(void *self) {
  auto *s = static_cast<MmsSource *>(self);
  return s->stop_ || nowMs() > s->deadlineMs_ ? 1 : 0;
}

void MmsSource::run() {
  AVIOInterruptCB interrupt{&MmsSource::interruptThunk, this};
  AVIOContext *io = nullptr;
  bool timedOut = false;
  for (const auto &url : mmsAttempts(opt_.url)) {
    if (stop_) break;
    deadlineMs_ = nowMs() + opt_.timeoutMs;
    if (avio_open2(&io, url.c_str(), AVIO_FLAG_READ, &interrupt, nullptr) >= 0) {
      std::lock_guard lk(m_);
      effectiveUrl_ = url;
      break;
    }
    io = nullptr;
    if (nowMs() > deadlineMs_) timedOut = true;
  }
  if (!io) {
    setState(State::Failed, stop_ ? BASS_ERROR_FILEOPEN
                            : mmsAttempts(opt_.url).empty() ? BASS_ERROR_NONET
                            : timedOut ? BASS_ERROR_TIMEOUT
                                       : BASS_ERROR_FILEOPEN);
    return;
  }
  setState(State::Streaming);
  std::vector<uint8_t> buf(16384);
  while (!stop_) {
    deadlineMs_ = nowMs() + opt_.timeoutMs;  // a stalled stream ends after the time-out
    int n = avio_read_partial(io, buf.data(), int(buf.size()));
    if (n <= 0) break;
    if (onAudio_) onAudio_(buf.data(), size_t(n));
    if (!ring_->write(buf.data(), size_t(n))) break;
  }
  avio_closep(&io);
  ring_->finishWriting();
  setState(State::Ended);
  if (!stop_ && onEnd_) onEnd_();
}

}  // namespace engine
