/*
 * Holds the installed AudioApi in an atomic pointer that audioApi() reads from any thread without
 * a lock, and turns error codes and argument lists into readable text.
 */
#include "audio/AudioApi.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<AudioApi *> g_api{nullptr};
}

void setAudioApi(AudioApi *api) { g_api.store(api); }

// The default text comes from the calling thread's error code.
std::string AudioApi::ErrorGetText() { return audioErrorText(ErrorGetCode()); }

std::string spellArguments(const char *const *argv) {
  std::string line;
  if (!argv) return line;
  for (size_t i = 0; argv[i]; ++i) {
    const std::string a = argv[i];
    if (i > 0) line += ' ';
    const bool blank = a.empty() || a.find_first_of(" \t\r\n") != std::string::npos;
    // {"lame", "", "a b.mp3"} gives lame "" "a b.mp3".
    line += blank ? '"' + a + '"' : a;
  }
  return line;
}

std::string audioErrorText(int code) {
  switch (code) {
    case BASS_OK: return {};
    case BASS_ERROR_MEM: return "out of memory";
    case BASS_ERROR_FILEOPEN: return "the station could not be opened";
    case BASS_ERROR_DRIVER: return "no sound device";
    case BASS_ERROR_FORMAT: return "unsupported sample format";
    case BASS_ERROR_INIT: return "audio output not started";
    case BASS_ERROR_SSL: return "secure connection failed";
    case BASS_ERROR_NONET: return "not a valid address";
    case BASS_ERROR_TIMEOUT: return "timed out";
    case BASS_ERROR_FILEFORM: return "unsupported stream kind";
    // Codes without their own words, such as BASS_ERROR_HANDLE, give audio error 5.
    default: return "audio error " + std::to_string(code);
  }
}

AudioApi &audioApi() {
  AudioApi *api = g_api.load();
  if (!api) std::abort();  // the program installs an implementation before any call
  return *api;
}
