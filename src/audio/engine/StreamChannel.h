#pragma once
// One URL stream: its download (a Source into the network buffer: ICY/HTTP,
// HLS or MMS, chosen by the address and the server's answer), its decoder
// thread (FFmpeg, only while playing, about half a second ahead of the
// output; a new decoder after each cut the source marks), its PCM queue read
// by the output, its tags, syncs and attached encoders.
//
// A stream that has played at volume 0 from its start and has no encoder
// attached (the muted record stream) is not decoded: its packets are read
// and stand in the queue as silence of their length, so its position, its
// title syncs and its download sync keep the pace and the moments of a
// decoded stream. Decoding takes over at the next packet once an encoder is
// attached or the volume goes up.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioApi.h"
#include "audio/engine/Output.h"

namespace engine {

class ByteRing;
class Decoder;
class EncoderFeed;
class EncoderProcess;
class Source;
namespace ogg {
class RateMeter;
}

struct OpenOptions {
  std::string url;
  std::string userAgent;
  std::string proxy;  // empty = direct
  int timeoutMs = 5000;
  int bufferMs = 5000;
  bool followPlaylists = true;
};

class StreamChannel : public OutputSource, public std::enable_shared_from_this<StreamChannel> {
 public:
  StreamChannel();
  ~StreamChannel() override;

  // Connects and probes; blocks until ready or failed (*error set).
  bool open(const OpenOptions &options, int *error);
  // After a failed open(): why, in plain words ("connection refused",
  // "HTTP 404 Not Found", "unsupported stream kind", ...). Caller's thread.
  const std::string &errorText() const { return errorText_; }
  // Stops download, decoding and encoders; no callback runs once it returns.
  void shutdown();

  QWORD filePosition(DWORD mode) const;  // (QWORD)-1 for unknown END or mode
  // Text for a tag type, or null. The pointer stays valid until the next call for the same type.
  const char *tags(DWORD type);
  bool addSync(HSYNC handle, DWORD type, SYNCPROC *proc, void *user);
  void setHandle(DWORD h) { handle_ = h; }  // passed to sync callbacks as the channel
  void setVolume(float v) {
    volume_ = v;
    if (v > 0.0f) heard_ = true;
  }
  void play();
  bool playing() const { return playing_; }
  DWORD level() const;

  // flags: BASS_ENCODE_FROM_CUT, BASS_ENCODE_UNCUT (see EncoderFeed).
  void addEncoder(std::shared_ptr<EncoderProcess> encoder, DWORD flags = 0);
  void stopEncoders();  // finishes every encoder (bounded), outside any lock
  // Ends the encoders at a decoded-frame position (EncoderFeed::cut) and
  // finishes them (bounded), outside any lock. Returns the cut's position.
  uint64_t cutEncoders(uint64_t position);
  // As cutEncoders, at the quiet moment between two songs within `reach`
  // frames of the frame decoded now (EncoderFeed::cutQuiet); waits for the
  // decoder (bounded). *offset: the cut's distance from that frame.
  uint64_t cutEncodersQuiet(size_t reach, int64_t *offset);
  // The encoders are fed `frames` behind the decoder (a delay line, so a cut
  // can be placed in the recent past; at most EncoderFeed::maxLag()).
  void setEncoderLag(size_t frames);

  void render(float *out, size_t frames) override;

 private:
  std::string errorText_;  // set by a failed open()
  struct Sync {
    HSYNC handle;
    DWORD type;
    SYNCPROC *proc;
    void *user;
  };
  struct PendingMeta {
    uint64_t offset;
    std::string text;
  };
  void decodeLoop();
  // At a cut the source reported (the audio starts afresh): a new decoder for
  // what follows. False when there is none or the rest cannot be decoded.
  bool restartAtCut();
  void onMeta(std::string text, uint64_t offset);
  void onDownloadEnd();
  void applyMeta(const std::string &text, bool wma);  // under no lock; fires syncs
  void fire(DWORD type);
  int readForDecoder(uint8_t *buf, int size);
  // Sizes the network buffer for bufferMs_ at kbps. A measured rate replaces
  // any announced or guessed one, and later measures only when they differ
  // by more than a quarter (a link of another bit rate).
  void sizeBuffer(int kbps, bool measured);

  std::shared_ptr<ByteRing> ring_;
  std::unique_ptr<Source> source_;
  std::unique_ptr<Decoder> decoder_;
  uint64_t decoderBase_ = 0;  // stream offset of the current decoder's first byte (decode thread)
  std::unique_ptr<ogg::RateMeter> meter_;  // download thread only
  std::mutex rateM_;
  int bufferMs_ = 5000;
  int sizedKbps_ = 0, measuredKbps_ = 0;  // under rateM_
  std::thread decodeThread_;
  std::vector<std::thread> lateSyncThreads_;
  int timeoutMs_ = 5000;
  std::atomic<bool> probing_{true};
  std::atomic<bool> probeTimedOut_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> shutDown_{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> downloadEnded_{false};
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> heard_{false};  // the volume was above 0 at play() or since
  std::atomic<DWORD> handle_{0};

  // PCM queue (interleaved stereo) between decoder and output.
  mutable std::mutex pcmM_;
  std::condition_variable pcmCv_;
  std::vector<int16_t> pcm_;
  size_t pcmRead_ = 0;
  std::atomic<uint32_t> level_{0};
  std::atomic<int64_t> levelAtMs_{0};

  // Tags and syncs.
  mutable std::mutex m_;
  std::vector<Sync> syncs_;
  std::vector<PendingMeta> pending_;
  std::string meta_, wmaMeta_, wmaTags_;
  std::map<DWORD, std::deque<std::string>> returned_;
  bool metaSeenByDecoder_ = false;

  std::unique_ptr<EncoderFeed> feed_;  // the attached encoders and the PCM history they start from
};

}  // namespace engine
