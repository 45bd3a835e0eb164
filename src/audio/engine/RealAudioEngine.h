#pragma once
// The real audio engine behind AudioApi: URL streams over libcurl, decoding
// with FFmpeg, output through PortAudio (or a real-time null output), and
// external encoders fed with each stream's PCM.
//
// Threads: StreamCreateURL blocks the calling thread (any thread) until the
// stream is connected and probed. Each stream then has a download thread and
// a decoder thread; syncs are called on those threads, never with an engine
// lock held. Error codes are kept per thread.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioApi.h"

namespace engine {
class Output;
class StreamChannel;
class EncoderProcess;
}  // namespace engine

class RealAudioEngine : public AudioApi {
 public:
  RealAudioEngine();
  ~RealAudioEngine() override;

  DWORD GetVersion() override;
  BOOL Init(int device, DWORD freq, DWORD flags, void *window) override;
  BOOL Free() override;
  HPLUGIN PluginLoad(const void *file, DWORD flags) override;
  BOOL SetConfig(DWORD option, DWORD value) override;
  BOOL SetConfigPtr(DWORD option, const void *value) override;
  HSTREAM StreamCreateURL(const char *url, DWORD offset, DWORD flags, DOWNLOADPROC *proc, void *user) override;
  BOOL StreamFree(HSTREAM handle) override;
  QWORD StreamGetFilePosition(HSTREAM handle, DWORD mode) override;
  const char *ChannelGetTags(DWORD handle, DWORD tags) override;
  HSYNC ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user) override;
  BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value) override;
  BOOL ChannelPlay(DWORD handle, BOOL restart) override;
  DWORD ChannelGetLevel(DWORD handle) override;
  int ErrorGetCode() override;
  std::string ErrorGetText() override;
  bool NoSoundDevice() override;
  HENCODE EncodeStart(DWORD handle, const void *cmdline, DWORD flags, ENCODEPROC *proc, void *user) override;
  HENCODE EncodeStartArgs(DWORD handle, const char *const *argv, DWORD flags, ENCODEPROC *proc, void *user) override;
  BOOL EncodeStop(DWORD handle) override;
  QWORD EncodeCut(DWORD handle, QWORD position) override;
  QWORD EncodeCutQuiet(DWORD handle, QWORD reach, int64_t *offset) override;
  DWORD EncodeIsActive(HENCODE handle) override;
  void SetEncoderFolder(const std::string &utf8Path) override;

  // Whether Init chose the null output (no device, or KESTROVA_AUDIO=null).
  bool nullOutput() const;

 private:
  std::shared_ptr<engine::StreamChannel> encoderChannel(DWORD handle);  // the stream of an encoder or a stream handle
  void forgetEndedEncoders();
  // Starts args[0] with args[1..] (the encoder's whole argument list) in the
  // encoder folder and attaches it to the stream.
  HENCODE startEncoder(DWORD handle, const std::vector<std::string> &args, DWORD flags);
  bool noDevice_ = false;  // Init found no device (guarded by m_)
  std::shared_ptr<engine::StreamChannel> find(DWORD handle);
  BOOL fail(int code);
  BOOL ok();

  mutable std::mutex m_;
  std::unique_ptr<engine::Output> output_;
  std::map<DWORD, std::shared_ptr<engine::StreamChannel>> streams_;
  std::map<HENCODE, DWORD> encoders_;  // encoder handle -> its channel
  std::map<HENCODE, std::weak_ptr<engine::EncoderProcess>> encoderProcesses_;  // for EncodeIsActive
  DWORD nextHandle_ = 0x10000;
  std::string encoderFolder_;

  std::atomic<int> timeoutMs_{5000};
  std::atomic<int> bufferMs_{5000};
  std::atomic<bool> followPlaylists_{false};
  std::string userAgent_;
  std::string proxy_;  // the proxy text set last (a copy); empty: direct
};
