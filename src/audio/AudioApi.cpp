#include "audio/AudioApi.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<AudioApi *> g_api{nullptr};
}

void setAudioApi(AudioApi *api) { g_api.store(api); }

AudioApi &audioApi() {
  AudioApi *api = g_api.load();
  if (!api) std::abort();  // the program installs an implementation before any call
  return *api;
}
