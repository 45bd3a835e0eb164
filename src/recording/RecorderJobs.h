#pragma once
// A single worker thread that runs the recorders' slow work in the order it
// was handed in: stopping an encoder (which waits for the encoder to write
// the end of its file), starting one (which spawns a process), rewriting a CUE
// sheet (which syncs a file to disk). The window hands jobs in and goes on at
// once, so it never waits on an encoder or a disk.
//
// Jobs run strictly one after another, so "stop the old encoders, then start
// the new ones" keeps its order. A job reports back to the window by posting
// to the UI thread itself. waitIdle() blocks until every job handed in so far
// has run: used before the audio library is freed, before a cut-off file is
// deleted, and by tests. The thread carries `name` (at most 15 characters) in
// debuggers and process listings.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class RecorderJobs {
 public:
  explicit RecorderJobs(const char *name = "recorder-jobs");
  ~RecorderJobs();  // runs what is queued, then ends the thread
  RecorderJobs(const RecorderJobs &) = delete;
  RecorderJobs &operator=(const RecorderJobs &) = delete;

  void post(std::function<void()> job);
  void waitIdle();
  bool idle() const;

 private:
  void loop();
  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool quit_ = false;
  const char *name_;
  std::thread thread_;
};
