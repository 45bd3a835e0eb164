#pragma once
// An HTTP Live Streaming station as a Source: follows a master playlist to
// one variant (HlsPlaylist's choice), reloads the media playlist as its
// target duration says, and fetches the segments in order over one libcurl
// handle with the stream's transfer settings, writing their audio into the
// network buffer as one continuous stream (ADTS AAC or MP3 with their ID3
// tags taken out, MPEG-TS as it is, fragmented MP4 after its initialisation
// section). Starts three segments from the live end.
//
// Titles: an #EXTINF title, or the ID3 timed metadata of a segment (a tag
// before packed audio, or the ID3 stream of an MPEG-TS segment), reported as
// ICY text with the audio offset where it starts. A discontinuity, a jump in
// the media sequence or a new initialisation section is reported as a cut
// (the decoder starts afresh there).
//
// Faults: a segment that fails (HTTP error, time-out) is passed over; a
// playlist that stops advancing, ends, or fails to load ends the download;
// an encrypted playlist is refused (BASS_ERROR_DENIED); playlists that are
// not HLS, too large, or that lead only to more master playlists fail with
// BASS_ERROR_FILEFORM. Only http and https URLs are ever fetched.
//
// Created and driven by StreamChannel (open/free thread); the work and every
// callback run on the source's own thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/engine/ByteRing.h"
#include "audio/engine/HttpSource.h"
#include "audio/engine/ThreadedSource.h"

namespace engine {

namespace hls {
struct Segment;
}

class HlsSource : public ThreadedSource {
 public:
  // options.url is the playlist's URL (after redirects); firstBody the
  // playlist text already read from it (read again when cut short).
  HlsSource(std::shared_ptr<ByteRing> ring, HttpOptions options, std::string firstBody, MetaFn onMeta, EndFn onEnd);
  ~HlsSource() override;

  void start() override;
  std::string effectiveUrl() const override;
  int bitrateKbps() const override;
  std::string contentType() const override { return {}; }

 private:
  using Sink = std::function<bool(const uint8_t *data, size_t length)>;
  // GET url into sink; true when the whole body arrived. *error: BASS code on failure.
  bool get(const std::string &url, const Sink &sink, int *error, std::string *effective = nullptr);
  bool getText(const std::string &url, std::string *body, std::string *effective, int *error);
  void playSegment(const hls::Segment &segment);
  bool writeAudio(const uint8_t *data, size_t length);
  void report(std::string metaText);
  void run() override;
  // Each request is bounded by the time-out; this is the backstop for the
  // playlists and the first segment together.
  int readyBackstopMs() const override { return opt_.timeoutMs + 2000; }
  void finish(int error);  // Failed (before any audio) or Ended
  bool pause(std::chrono::milliseconds ms);  // false when stopped meanwhile
  static size_t onBodyThunk(char *p, size_t size, size_t n, void *self);
  static int onProgressThunk(void *self, long long, long long, long long, long long);

  HttpOptions opt_;
  std::string firstBody_;
  MetaFn onMeta_;
  EndFn onEnd_;

  // Under m_.
  std::string effectiveUrl_;
  int bitrate_ = 0;

  // Download thread only.
  void *curl_ = nullptr;
  const Sink *sink_ = nullptr;
  bool sinkRefused_ = false, timedOut_ = false;
  std::chrono::steady_clock::time_point lastData_;
  bool streamed_ = false;
  std::string lastTitle_, lastMap_;
};

}  // namespace engine
