#pragma once
// Shared pieces of the real-engine tests: an initialised engine on the null
// output, a recorder for sync callbacks, and small process helpers.
#include <QString>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioApi.h"
#include "audio/engine/RealAudioEngine.h"

namespace enginetest {

// Polls until pred() holds or `seconds` pass (a guard against hangs, not a speed check).
inline bool waitUntil(const std::function<bool()> &pred, double seconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

inline std::string titleOf(const char *meta) {
  // StreamTitle='...'; -> ...
  std::string m = meta ? meta : "";
  const std::string head = "StreamTitle='";
  if (m.rfind(head, 0) != 0) return m;
  size_t end = m.rfind("';");
  return end == std::string::npos || end < head.size() ? m.substr(head.size()) : m.substr(head.size(), end - head.size());
}

// Records every sync call: for title syncs, the channel's META tag at that moment.
struct SyncRecorder {
  std::mutex m;
  std::vector<std::string> titles;
  int downloads = 0;
  DWORD lastChannel = 0;

  static void onTitle(HSYNC, DWORD channel, DWORD, void *user) {
    auto *self = static_cast<SyncRecorder *>(user);
    std::string t = titleOf(BASS_ChannelGetTags(channel, BASS_TAG_META));
    std::lock_guard lk(self->m);
    self->titles.push_back(t);
    self->lastChannel = channel;
  }
  static void onDownload(HSYNC, DWORD channel, DWORD, void *user) {
    auto *self = static_cast<SyncRecorder *>(user);
    std::lock_guard lk(self->m);
    ++self->downloads;
    self->lastChannel = channel;
  }
  std::vector<std::string> snapshot() {
    std::lock_guard lk(m);
    return titles;
  }
  bool saw(const std::string &title) {
    std::lock_guard lk(m);
    for (auto &t : titles)
      if (t == title) return true;
    return false;
  }
  int downloadCount() {
    std::lock_guard lk(m);
    return downloads;
  }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Init(-1, 44100, 0, nullptr));
    setAudioApi(&engine);
    BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
    BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 5000);
    BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
    BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, "Mozilla/5.0 (Kestrova test)");
    BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, nullptr);
  }
  void TearDown() override {
    engine.Free();
    setAudioApi(nullptr);
  }
  HSTREAM open(const std::string &url) { return BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_STATUS, nullptr, nullptr); }
  // The recorders' set-up: encoders write into encoderFolder, and the stream
  // plays muted, as the record stream does. 0 when it did not open or play.
  HSTREAM openMuted(const std::string &url, const std::string &encoderFolder) {
    engine.SetEncoderFolder(encoderFolder);
    const HSTREAM h = open(url);
    if (h == 0) return 0;
    BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f);
    return BASS_ChannelPlay(h, 0) ? h : 0;
  }
  RealAudioEngine engine;
};

// Runs a command and returns its standard output.
inline std::string capture(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline std::string shellQuote(const std::string &s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

// Duration in seconds that ffprobe decodes from a file; -1 when it can't.
inline double probeDuration(const std::string &path) {
  std::string out = capture("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + shellQuote(path) +
                            " 2>/dev/null");
  try {
    return out.empty() ? -1 : std::stod(out);
  } catch (...) {
    return -1;
  }
}

// Peak level of a file in dBFS (ffmpeg volumedetect); -1000 when it can't be read.
inline double peakDb(const std::string &path) {
  std::string out = capture("ffmpeg -hide_banner -nostats -i " + shellQuote(path) + " -af volumedetect -f null - 2>&1");
  size_t at = out.find("max_volume:");
  if (at == std::string::npos) return -1000;
  try {
    return std::stod(out.substr(at + 11));
  } catch (...) {
    return -1000;
  }
}

inline std::u16string u16(const std::string &utf8) { return QString::fromStdString(utf8).toStdU16String(); }

}  // namespace enginetest
