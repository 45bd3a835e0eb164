#pragma once
// The sound output: one PortAudio callback (or, without a device or with
// KESTROVA_AUDIO=null, a thread that keeps real time) pulls audio from every
// playing source and mixes it. The null output's thread sleeps while no
// source is playing.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct PaStreamCallbackTimeInfo;

namespace engine {

class OutputSource {
 public:
  virtual ~OutputSource() = default;
  // Adds `frames` stereo frames into out (interleaved float, -1..1); with a
  // null out (the null output) the frames are only consumed. Runs on the
  // output thread; must not block for long.
  virtual void render(float *out, size_t frames) = 0;
};

class Output {
 public:
  // Opens the default device, or the null output when asked for (device 0,
  // KESTROVA_AUDIO=null) or when no device can be opened.
  static std::unique_ptr<Output> open(bool wantNull);
  ~Output();

  void add(std::shared_ptr<OutputSource> source);
  // After remove() returns, render() of that source is not running and is never called again.
  void remove(const OutputSource *source);
  bool isNull() const { return paStream_ == nullptr; }

 private:
  Output() = default;
  void mix(float *out, size_t frames);  // out null: consume only
  void runNullClock();
  static int paCallback(const void *, void *out, unsigned long frames, const ::PaStreamCallbackTimeInfo *,
                        unsigned long flags, void *self);

  std::mutex m_;
  std::condition_variable sourceAdded_;  // wakes the null output's thread
  std::vector<std::shared_ptr<OutputSource>> sources_;
  void *paStream_ = nullptr;
  bool paInitialised_ = false;
  std::thread nullThread_;
  std::atomic<bool> stop_{false};
};

}  // namespace engine
