#pragma once
// One external encoder (lame, flac, oggenc, ...) fed with 16-bit PCM through
// its standard input.
//
// The process is started from an argument list, never through a shell, in a chosen working directory, with stdout and stderr on
// /dev/null and no other inherited descriptor. It first receives a WAV header
// of unknown length: the RIFF and data sizes are 0, which lame, flac (with
// --ignore-chunk-sizes) and oggenc all read as "until the end of input", with
// no 4 GB cap for long recordings. Then the samples follow.
//
// push() never blocks: samples go into a bounded queue (about
// kQueueSeconds of audio) that a writer thread of this object drains into the
// pipe. When the queue is full, the incoming block is dropped (the newest
// audio), so what was queued stays contiguous; droppedFrames() counts the loss.
// When the encoder dies, writing stops quietly: SIGPIPE is blocked in the
// writer thread, so a broken pipe never kills the program.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class EncoderProcess {
 public:
  static constexpr int kQueueSeconds = 10;

  // Starts args[0] (found on PATH unless it holds a '/'; see encoderProgram
  // for the recorders' encoder names) with args[1..] exactly as given, in
  // workDir (empty: the current directory), and queues the WAV header.
  // Returns nullptr and sets *error when the list or the program is empty,
  // the format is absurd, the folder or the program is missing, or the
  // program can't start.
  static std::unique_ptr<EncoderProcess> start(const std::vector<std::string>& args, const std::string& workDir,
                                               int sampleRate, int channels, std::string* error = nullptr);
  // As above, with the argument list of a command line (see splitCommandLine).
  static std::unique_ptr<EncoderProcess> start(const std::string& utf8CommandLine, const std::string& workDir,
                                               int sampleRate, int channels, std::string* error = nullptr);

  // Queues `frames` interleaved frames (frames * channels samples). Never
  // blocks; ignored after finish() began or once the encoder is gone.
  void push(const int16_t* interleaved, size_t frames);

  // Closes the encoder's input once the queue has drained, then waits for it
  // to exit. Everything is bounded by timeoutMs: past it the process is killed
  // (SIGKILL). True when the encoder exited with status 0. A second call
  // returns the first result.
  bool finish(int timeoutMs = 10000);

  // The process is still running.
  bool alive() const;

  pid_t pid() const { return pid_; }
  uint64_t droppedFrames() const;

  ~EncoderProcess();  // finish()

  EncoderProcess(const EncoderProcess&) = delete;
  EncoderProcess& operator=(const EncoderProcess&) = delete;

 private:
  EncoderProcess() = default;
  void writerLoop();
  bool writeAll(const char* data, size_t size);
  bool reap(bool block) const;
  void killChild();  // true once the process has exited (and was reaped)

  pid_t pid_ = -1;
  int fd_ = -1;  // write end of the child's stdin (non-blocking, close-on-exec)
  int channels_ = 2;
  size_t maxQueuedBytes_ = 0;

  mutable std::mutex mutex_;  // queue and writer state
  std::condition_variable cv_;
  std::deque<std::vector<char>> queue_;
  size_t queuedBytes_ = 0;
  uint64_t dropped_ = 0;
  bool closing_ = false;     // finish() began: no more input
  bool broken_ = false;      // a write failed: the encoder is gone
  bool writerDone_ = false;  // the writer thread closed the pipe
  std::atomic<bool> abort_{false};
  std::thread writer_;

  mutable std::mutex procMutex_;  // reaping
  mutable bool exited_ = false;
  mutable int status_ = -1;

  std::mutex finishMutex_;
  bool finished_ = false;
  bool result_ = false;
};

}  // namespace engine
