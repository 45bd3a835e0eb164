#pragma once
// What every source with a download thread of its own shares: the thread
// (named, started once), stop() (closes the network buffer, wakes every
// waiter, joins the thread, or lets it end by itself when stop() runs on it,
// from one of its own callbacks), the state with its error code and words
// under one mutex, and waitReady() with a backstop deadline past which the
// source stops and fails as timed out.
//
// A subclass runs its transfer in run() on the thread, reports with
// setState(), and calls stop() in its own destructor (the thread must end
// while the subclass still exists). Threads: as Source; the state is read
// and written under m_.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/engine/ByteRing.h"
#include "audio/engine/Source.h"

namespace engine {

class ThreadedSource : public Source {
 public:
  // Waits until the state leaves Connecting; past readyBackstopMs() it
  // stops the source and fails with BASS_ERROR_TIMEOUT ("timed out").
  State waitReady() override;
  void stop() override;
  int errorCode() const override;
  std::string errorText() const override;

 protected:
  explicit ThreadedSource(std::shared_ptr<ByteRing> ring) : ring_(std::move(ring)) {}
  // Starts the thread, named `name` (at most 15 characters), running run().
  void startThread(const char *name);
  virtual void run() = 0;
  // The longest waitReady() waits: the source's own time-outs plus a margin.
  virtual int readyBackstopMs() const = 0;
  void setState(State s, int error = 0);

  std::shared_ptr<ByteRing> ring_;
  std::atomic<bool> stop_{false};
  mutable std::mutex m_;
  std::condition_variable cv_;
  State state_ = State::Connecting;
  int error_ = 0;
  std::string errorText_;  // why it failed, when the source can tell

 private:
  std::thread thread_;
};

}  // namespace engine
