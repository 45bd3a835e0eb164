#include "audio/engine/Output.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "audio/engine/Decoder.h"

namespace engine {

namespace {
// PortAudio probes every host API it was built with (ALSA, JACK, OSS), and
// those libraries print their complaints about absent servers and devices to
// stderr. The probe's result is all we need, so its chatter is muted.
class QuietStderr {
 public:
  QuietStderr() {
    if (std::getenv("KESTROVA_AUDIO_DEBUG")) return;
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};
}  // namespace

std::unique_ptr<Output> Output::open(bool wantNull) {
  std::unique_ptr<Output> o(new Output());
  const char *env = std::getenv("KESTROVA_AUDIO");
  if (env && std::strcmp(env, "null") == 0) wantNull = true;
  QuietStderr quiet;
  if (!wantNull && Pa_Initialize() == paNoError) {
    o->paInitialised_ = true;
    PaStream *s = nullptr;
    if (Pa_OpenDefaultStream(&s, 0, kOutputChannels, paFloat32, kOutputRate, 512, &Output::paCallback, o.get()) ==
            paNoError &&
        Pa_StartStream(s) == paNoError) {
      o->paStream_ = s;
      return o;
    }
    if (s) Pa_CloseStream(s);
    Pa_Terminate();
    o->paInitialised_ = false;
  }
  o->nullThread_ = std::thread([p = o.get()] { p->runNullClock(); });
  return o;
}

Output::~Output() {
  {
    std::lock_guard lk(m_);
    stop_ = true;
  }
  sourceAdded_.notify_all();
  if (nullThread_.joinable()) nullThread_.join();
  if (paStream_) {
    Pa_StopStream(static_cast<PaStream *>(paStream_));
    Pa_CloseStream(static_cast<PaStream *>(paStream_));
  }
  if (paInitialised_) Pa_Terminate();
}

void Output::add(std::shared_ptr<OutputSource> source) {
  {
    std::lock_guard lk(m_);
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(std::move(source));
  }
  sourceAdded_.notify_all();
}

void Output::remove(const OutputSource *source) {
  std::shared_ptr<OutputSource> keep;  // released outside the lock
  std::lock_guard lk(m_);
  auto it = std::find_if(sources_.begin(), sources_.end(), [&](auto &s) { return s.get() == source; });
  if (it != sources_.end()) {
    keep = std::move(*it);
    sources_.erase(it);
  }
}

void Output::mix(float *out, size_t frames) {
  if (out) std::memset(out, 0, frames * kOutputChannels * sizeof(float));
  std::lock_guard lk(m_);
  for (auto &s : sources_) s->render(out, frames);
  if (out)
    for (size_t i = 0; i < frames * kOutputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int Output::paCallback(const void *, void *out, unsigned long frames, const PaStreamCallbackTimeInfo *,
                       PaStreamCallbackFlags, void *self) {
  static_cast<Output *>(self)->mix(static_cast<float *>(out), frames);
  return paContinue;
}

void Output::runNullClock() {
  // Consumes audio at real-time pace in 40 ms blocks, as a sound card would
  // (levels still cover the last 20 ms of each block).
  constexpr size_t kBlock = kOutputRate / 25;
  pthread_setname_np(pthread_self(), "kes-null-out");
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    {
      // Nothing to play: sleep until a source comes, then keep time from there.
      std::unique_lock lk(m_);
      if (sources_.empty()) {
        sourceAdded_.wait(lk, [this] { return stop_ || !sources_.empty(); });
        next = std::chrono::steady_clock::now();
      }
    }
    if (stop_) break;
    next += std::chrono::milliseconds(40);
    auto now = std::chrono::steady_clock::now();
    if (next < now - std::chrono::milliseconds(200)) next = now;  // suspended: don't race to catch up
    std::this_thread::sleep_until(next);
    mix(nullptr, kBlock);  // nobody hears it: consume without mixing
  }
}

}  // namespace engine
