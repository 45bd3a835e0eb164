/*
 * Runs posted jobs on one thread in the order they were posted. post(), idle(), waitIdle() and the
 * destructor share mutex_ with the loop. wake_ rouses the loop for new work or for quitting, and
 * done_ releases waitIdle() once the queue is empty and no job is running.
 */
#include "recording/RecorderJobs.h"

#include <pthread.h>

RecorderJobs::RecorderJobs(const char *name) : name_(name), thread_([this] { loop(); }) {}

RecorderJobs::~RecorderJobs() {
  {
    std::lock_guard lock(mutex_);
    // quit_ is set under the lock, and the loop still empties the queue before it leaves, so
    // join() waits for every queued job.
    quit_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void RecorderJobs::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void RecorderJobs::waitIdle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool RecorderJobs::idle() const {
  std::lock_guard lock(mutex_);
  return jobs_.empty() && !busy_;
}

void RecorderJobs::loop() {
  pthread_setname_np(pthread_self(), name_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
    if (jobs_.empty()) break;  // quit_ with nothing left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // The lock is released while the job runs, so post() and idle() never wait for a job to
    // finish; busy_ covers the time when the queue is already empty but a job is still running.
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) done_.notify_all();
  }
  // Wakes any remaining waiter once more as the thread ends.
  done_.notify_all();
}
