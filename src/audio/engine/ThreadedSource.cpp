#include "audio/engine/ThreadedSource.h"

#include <pthread.h>

#include <chrono>

#include "audio/AudioApi.h"

namespace engine {

void ThreadedSource::startThread(const char *name) {
  thread_ = std::thread([this, name] {
    pthread_setname_np(pthread_self(), name);
    run();
  });
}

void ThreadedSource::stop() {
  stop_ = true;
  if (ring_) ring_->close();
  {
    std::lock_guard lk(m_);  // a waiter between its check and its sleep still sees the wake-up
  }
  cv_.notify_all();
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();  // stopped from one of our own callbacks: the thread ends by itself
    else
      thread_.join();
  }
}

void ThreadedSource::setState(State s, int error) {
  std::lock_guard lk(m_);
  state_ = s;
  error_ = error;
  cv_.notify_all();
}

Source::State ThreadedSource::waitReady() {
  std::unique_lock lk(m_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyBackstopMs());
  if (!cv_.wait_until(lk, deadline, [&] { return state_ != State::Connecting; })) {
    lk.unlock();
    stop();
    lk.lock();
    state_ = State::Failed;
    error_ = BASS_ERROR_TIMEOUT;
    errorText_ = "timed out";
  }
  return state_;
}

int ThreadedSource::errorCode() const {
  std::lock_guard lk(m_);
  return error_;
}

std::string ThreadedSource::errorText() const {
  std::lock_guard lk(m_);
  return errorText_;
}

}  // namespace engine
