#include "audio/engine/EncoderProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "audio/engine/CommandLine.h"

extern char** environ;

namespace engine {

namespace {

void put16(std::vector<char>& out, uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

void put32(std::vector<char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A canonical 44-byte PCM WAV header whose RIFF and data sizes are 0: unknown length.
std::vector<char> wavHeader(int sampleRate, int channels) {
  std::vector<char> h;
  h.reserve(44);
  auto tag = [&h](const char* t) { h.insert(h.end(), t, t + 4); };
  tag("RIFF");
  put32(h, 0);
  tag("WAVE");
  tag("fmt ");
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, uint16_t(channels));
  put32(h, uint32_t(sampleRate));
  put32(h, uint32_t(sampleRate) * uint32_t(channels) * 2);  // bytes per second
  put16(h, uint16_t(channels * 2));                           // block align
  put16(h, 16);                                               // bits per sample
  tag("data");
  put32(h, 0);
  return h;
}

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::unique_ptr<EncoderProcess> EncoderProcess::start(const std::string& commandLine, const std::string& workDir,
                                                      int sampleRate, int channels, std::string* error) {
  const std::vector<std::string> args = splitCommandLine(commandLine);
  if (args.empty() || args[0].empty()) {
    setError(error, "empty encoder command line");
    return nullptr;
  }
  return start(args, workDir, sampleRate, channels, error);
}

std::unique_ptr<EncoderProcess> EncoderProcess::start(const std::vector<std::string>& given, const std::string& workDir,
                                                      int sampleRate, int channels, std::string* error) {
  if (given.empty() || given[0].empty()) {
    setError(error, "no encoder program");
    return nullptr;
  }
  std::vector<std::string> args = given;
  args[0] = encoderProgram(args[0]);
  if (sampleRate < 1000 || sampleRate > 768000 || channels < 1 || channels > 8) {
    setError(error, "unsupported audio format for an encoder: " + std::to_string(sampleRate) + " Hz, " +
                        std::to_string(channels) + " channels");
    return nullptr;
  }

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    setError(error, std::string("cannot create a pipe: ") + std::strerror(errno));
    return nullptr;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // nothing else of ours leaks into the encoder

  // The encoder starts with every signal at its default and none blocked,
  // whatever this program ignores or blocks (SIGPIPE in particular).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    std::string why = std::strerror(rc);
    if (rc == ENOENT && !workDir.empty() && access(workDir.c_str(), F_OK) != 0)
      why = "working folder missing: " + workDir;
    setError(error, "cannot start encoder '" + args[0] + "': " + why);
    return nullptr;
  }
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);

  std::unique_ptr<EncoderProcess> p(new EncoderProcess);
  p->pid_ = pid;
  p->fd_ = fds[1];
  p->channels_ = channels;
  p->maxQueuedBytes_ = size_t(sampleRate) * size_t(channels) * 2 * kQueueSeconds;
  p->queue_.push_back(wavHeader(sampleRate, channels));
  p->queuedBytes_ = p->queue_.back().size();
  p->writer_ = std::thread(&EncoderProcess::writerLoop, p.get());
  return p;
}

void EncoderProcess::push(const int16_t* interleaved, size_t frames) {
  if (!interleaved || frames == 0) return;
  const size_t bytes = frames * size_t(channels_) * 2;
  {
    std::lock_guard lock(mutex_);
    if (closing_ || broken_ || writerDone_) return;
    if (queuedBytes_ + bytes > maxQueuedBytes_) {
      dropped_ += frames;
      return;
    }
  }
  std::vector<char> block(bytes);  // filled outside the lock
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(block.data(), interleaved, bytes);
  } else {
    for (size_t i = 0; i < bytes / 2; ++i) {
      const auto v = uint16_t(interleaved[i]);
      block[2 * i] = char(v & 0xFF);
      block[2 * i + 1] = char(v >> 8);
    }
  }
  {
    std::lock_guard lock(mutex_);
    if (closing_ || broken_ || writerDone_) return;
    if (queuedBytes_ + bytes > maxQueuedBytes_) {
      dropped_ += frames;
      return;
    }
    queuedBytes_ += bytes;
    queue_.push_back(std::move(block));
  }
  cv_.notify_one();
}

uint64_t EncoderProcess::droppedFrames() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

bool EncoderProcess::writeAll(const char* data, size_t size) {
  while (size > 0) {
    if (abort_.load()) return false;
    const ssize_t n = write(fd_, data, size);
    if (n > 0) {
      data += n;
      size -= size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The encoder is busy: wait in short slices so finish() can abort us.
      pollfd pfd{fd_, POLLOUT, 0};
      poll(&pfd, 1, 100);
      continue;
    }
    return false;  // EPIPE (the encoder is gone) or another write error
  }
  return true;
}

void EncoderProcess::writerLoop() {
  // A write to a pipe whose reader has gone raises SIGPIPE in the writing
  // thread; blocked here, it stays pending and write() fails with EPIPE.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  for (;;) {
    std::vector<char> block;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return !queue_.empty() || closing_ || abort_.load(); });
      if (abort_.load() || queue_.empty()) break;  // aborted, or closing and drained
      block = std::move(queue_.front());
      queue_.pop_front();
      queuedBytes_ -= block.size();
    }
    if (!writeAll(block.data(), block.size())) {
      std::lock_guard lock(mutex_);
      broken_ = true;
      queue_.clear();
      queuedBytes_ = 0;
      break;
    }
  }
  close(fd_);  // the encoder sees the end of its input

  // Drop a SIGPIPE left pending on this thread.
  timespec zero{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
  }
  {
    std::lock_guard lock(mutex_);
    writerDone_ = true;
  }
  cv_.notify_all();
}

bool EncoderProcess::reap(bool block) const {
  std::lock_guard lock(procMutex_);
  if (exited_) return true;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
      exited_ = true;
      status_ = status;
      return true;
    }
    if (r == 0) return false;
    if (errno == EINTR) continue;
    // ECHILD: somebody else reaped it (or children are auto-reaped); the exit status is unknown.
    exited_ = true;
    status_ = -1;
    return true;
  }
}

void EncoderProcess::killChild() {
  // Only while it is unreaped: afterwards the pid may belong to someone else.
  std::lock_guard lock(procMutex_);
  if (!exited_) kill(pid_, SIGKILL);
}

bool EncoderProcess::alive() const { return !reap(false); }

bool EncoderProcess::finish(int timeoutMs) {
  std::lock_guard finishLock(finishMutex_);
  if (finished_) return result_;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));

  bool drained;
  {
    std::unique_lock lock(mutex_);
    closing_ = true;
    cv_.notify_all();
    drained = cv_.wait_until(lock, deadline, [this] { return writerDone_; });
  }
  if (!drained) {
    // The encoder doesn't take its input in time: stop it and the writer.
    killChild();
    abort_ = true;
    cv_.notify_all();
  }
  writer_.join();  // bounded: the writer checks abort_ at least every 100 ms

  auto pause = std::chrono::milliseconds(1);
  while (!reap(false)) {
    if (Clock::now() >= deadline) {
      killChild();
      reap(true);
      break;
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - Clock::now()));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  {
    std::lock_guard lock(procMutex_);
    result_ = status_ != -1 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
  }
  finished_ = true;
  return result_;
}

EncoderProcess::~EncoderProcess() { finish(); }

}  // namespace engine
