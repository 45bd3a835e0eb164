/*
 * Runs an HLS station on its own download thread: run() reads the playlist, follows master
 * playlists to one variant, then loops between playing new segments and reloading the media
 * playlist on a timer. Every request goes through get(), which reuses the one curl_ handle and
 * routes the body to a Sink set for that transfer; the static thunks reach the object through
 * libcurl's callback data pointer. playSegment() sorts each segment by its first bytes, takes out
 * or scans its ID3 metadata and hands the audio to writeAudio(). finish() settles Ended or Failed
 * when the loop stops, except when stop_ ends it.
 */
#include "audio/engine/HlsSource.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/AudioApi.h"
#include "audio/engine/HlsPlaylist.h"
#include "audio/engine/PlaylistUrl.h"

namespace engine {
namespace {

// A master playlist may lead to another master; past this many hops the chain fails with
// BASS_ERROR_FILEFORM.
constexpr int kMaxMasterHops = 3;
constexpr size_t kLiveEdgeSegments = 3;
// Tag bytes beyond this size are still kept out of the audio but not stored, so a larger tag
// reaches id3Title cut short.
constexpr size_t kMaxTagBytes = 256 * 1024;  // an ID3 tag before packed audio that is read for its title

}  // namespace

HlsSource::HlsSource(std::shared_ptr<ByteRing> ring, HttpOptions options, std::string firstBody, MetaFn onMeta,
                     EndFn onEnd)
    : ThreadedSource(std::move(ring)),
      opt_(std::move(options)),
      firstBody_(std::move(firstBody)),
      onMeta_(std::move(onMeta)),
      onEnd_(std::move(onEnd)) {
  effectiveUrl_ = opt_.url;
}

HlsSource::~HlsSource() { stop(); }

void HlsSource::start() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  startThread("kes-hls");
}

std::string HlsSource::effectiveUrl() const {
  std::lock_guard lk(m_);
  return effectiveUrl_;
}
int HlsSource::bitrateKbps() const {
  std::lock_guard lk(m_);
  return bitrate_;
}

// Forwards each chunk to the Sink that get() installed and returns 0, which makes libcurl abort,
// when stopping or when the sink refuses, recording the refusal. lastData_ is refreshed again
// after the sink returns, so time spent inside the sink is not taken for a silent connection.
size_t HlsSource::onBodyThunk(char *p, size_t size, size_t n, void *self) {
  auto *s = static_cast<HlsSource *>(self);
  if (s->stop_) return 0;
  s->lastData_ = std::chrono::steady_clock::now();
  if (!(*s->sink_)(reinterpret_cast<const uint8_t *>(p), size * n)) {
    s->sinkRefused_ = true;
    return 0;
  }
  s->lastData_ = std::chrono::steady_clock::now();
  return s->stop_ ? 0 : size * n;
}

// libcurl calls this periodically even while no bytes arrive, so a transfer silent for longer than
// opt_.timeoutMs is aborted here with timedOut_ set; a nonzero return aborts.
int HlsSource::onProgressThunk(void *self, long long, long long, long long, long long) {
  auto *s = static_cast<HlsSource *>(self);
  if (s->stop_) return 1;
  if (std::chrono::steady_clock::now() - s->lastData_ > std::chrono::milliseconds(s->opt_.timeoutMs)) {
    s->timedOut_ = true;
    return 1;
  }
  return 0;
}

// Every option is applied again with url swapped in, so one handle serves playlists, segments and
// init sections alike; sink_ points at the caller's sink only while curl_easy_perform runs.
bool HlsSource::get(const std::string &url, const Sink &sink, int *error, std::string *effective) {
  CURL *c = static_cast<CURL *>(curl_);
  HttpOptions o = opt_;
  o.url = url;
  applyTransferOptions(c, o);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &HlsSource::onBodyThunk);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &HlsSource::onProgressThunk);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  sink_ = &sink;
  sinkRefused_ = timedOut_ = false;
  // The idle clock restarts for each request, so a slow earlier transfer does not count against
  // this one.
  lastData_ = std::chrono::steady_clock::now();
  CURLcode rc = curl_easy_perform(c);
  sink_ = nullptr;
  // The effective URL is the one after redirects, falling back to the requested one, and is filled
  // whether or not the transfer succeeded.
  if (effective) {
    char *eff = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &eff);
    *effective = eff ? eff : url;
  }
  // The failure cause is picked in order: the idle time-out, then a sink refusal, then libcurl's
  // code through transferError.
  if (rc == CURLE_OK) return true;
  *error = timedOut_ ? BASS_ERROR_TIMEOUT : sinkRefused_ ? BASS_ERROR_FILEFORM : transferError(rc);
  return false;
}

// A body growing past hls::kMaxPlaylistBytes makes the sink refuse, so the read fails with
// BASS_ERROR_FILEFORM instead of keeping a truncated list.
bool HlsSource::getText(const std::string &url, std::string *body, std::string *effective, int *error) {
  body->clear();
  Sink sink = [&](const uint8_t *p, size_t n) {
    if (body->size() + n > hls::kMaxPlaylistBytes) return false;  // no playlist is that large
    body->append(reinterpret_cast<const char *>(p), n);
    return true;
  };
  return get(url, sink, error, effective);
}

// The first non-empty write publishes Streaming under m_ and wakes waiters on cv_; streamed_
// itself is touched only on this thread.
bool HlsSource::writeAudio(const uint8_t *data, size_t n) {
  if (n == 0) return true;
  if (!streamed_) {
    streamed_ = true;
    std::lock_guard lk(m_);
    state_ = State::Streaming;
    cv_.notify_all();
  }
  if (onAudio_) onAudio_(data, n);
  return ring_->write(data, n);
}

// The text is stamped with the ring's byte count at the moment of reporting, the offset where the
// audio written next begins.
void HlsSource::report(std::string metaText) {
  if (metaText.empty() || !onMeta_) return;
  onMeta_(std::move(metaText), ring_->written());
}

// The #EXTINF title is reported before any of the segment's audio, at the offset where the segment
// starts. The body's first 10 bytes, the size of an ID3v2 header, decide the kind: a leading ID3
// tag is kept out of the audio and read for its title, a first byte 0x47 (the MPEG-TS sync byte)
// also feeds a TsId3Scanner, and anything else is written as it is.
void HlsSource::playSegment(const hls::Segment &seg) {
  if (!seg.title.empty() && seg.title != lastTitle_) {
    lastTitle_ = seg.title;
    report("StreamTitle='" + seg.title + "';");
  }
  // What the segment holds shows in its first bytes.
  enum class Kind { Unknown, Tagged, Ts, Plain } kind = Kind::Unknown;
  std::vector<uint8_t> head, tag;
  size_t tagLeft = 0;
  hls::TsId3Scanner scanner([this](std::string text, uint64_t offset) {
    if (onMeta_) onMeta_(std::move(text), offset);
  });
  // Example: with tagLeft 4096, a 16384-byte chunk puts 4096 bytes into tag, reports its title and
  // writes the other 12288 as audio; a chunk smaller than tagLeft is all tag and writes nothing.
  std::function<bool(const uint8_t *, size_t)> pass = [&](const uint8_t *p, size_t n) -> bool {
    if (kind == Kind::Tagged && tagLeft > 0) {
      size_t t = std::min(tagLeft, n);
      if (tag.size() + t <= kMaxTagBytes) tag.insert(tag.end(), p, p + t);
      tagLeft -= t;
      p += t;
      n -= t;
      if (tagLeft == 0) {
        // The tag names the title of the audio that follows it.
        std::string title = hls::id3Title(tag.data(), tag.size());
        if (!title.empty() && title != lastTitle_) {
          lastTitle_ = title;
          report(title);
        }
        tag.clear();
      }
    }
    if (n == 0) return true;
    // The scanner gets the ring offset before the write, which is where these bytes land.
    if (kind == Kind::Ts) scanner.feed(p, n, ring_->written());
    return writeAudio(p, n);
  };
  // Runs once: head is emptied into a local and replayed through pass as the first chunk of the
  // chosen kind.
  auto decide = [&]() {
    size_t tagSize = hls::id3Size(head.data(), head.size());
    if (tagSize > 0) {
      kind = Kind::Tagged;
      tagLeft = tagSize;
    } else {
      kind = !head.empty() && head[0] == 0x47 ? Kind::Ts : Kind::Plain;
    }
    std::vector<uint8_t> h;
    h.swap(head);
    return pass(h.data(), h.size());
  };
  Sink sink = [&](const uint8_t *p, size_t n) -> bool {
    if (kind == Kind::Unknown) {
      head.insert(head.end(), p, p + n);
      return head.size() < 10 || decide();
    }
    return pass(p, n);
  };
  int error = 0;
  bool whole = get(seg.url, sink, &error);
  // A body shorter than 10 bytes never reached decide during the transfer, so it is decided and
  // written here.
  if (kind == Kind::Unknown && !head.empty()) decide();
  scanner.flush();
  (void)whole;  // a segment cut short or missing is passed over: the stream goes on
}

bool HlsSource::pause(std::chrono::milliseconds ms) {
  std::unique_lock lk(m_);
  cv_.wait_for(lk, ms, [&] { return stop_.load(); });
  return !stop_;
}

// Ended when any audio reached the ring, even after a later failure; otherwise Failed, with
// BASS_ERROR_FILEOPEN when no code was given. The ring is finished before the state is published,
// and onEnd_ is skipped when stop_ is set.
void HlsSource::finish(int error) {
  State end = streamed_ ? State::Ended : State::Failed;
  if (end == State::Ended) ring_->finishWriting();
  {
    std::lock_guard lk(m_);
    state_ = end;
    error_ = end == State::Failed ? (error ? error : BASS_ERROR_FILEOPEN) : 0;
    cv_.notify_all();
  }
  if (end == State::Ended && !stop_ && onEnd_) onEnd_();
}

void HlsSource::run() {
  CURL *c = curl_easy_init();
  if (!c) {
    finish(BASS_ERROR_MEM);
    return;
  }
  curl_ = c;
  struct Cleanup {
    HlsSource *self;
    ~Cleanup() {
      curl_easy_cleanup(static_cast<CURL *>(self->curl_));
      self->curl_ = nullptr;
    }
  } cleanup{this};

  std::string url = opt_.url, body = firstBody_;
  int error = 0;
  // A first body at the size cap was stopped at the limit, so the playlist is fetched again in
  // full and url becomes the effective URL.
  if (body.size() >= kMaxPlaylistBytes && !getText(url, &body, &url, &error)) return finish(error);  // cut short: read it whole

  // From a master playlist to a media playlist.
  hls::Playlist list;
  for (int hop = 0;; ++hop) {
    list = hls::parse(body, url);
    if (!list.valid) return finish(BASS_ERROR_FILEFORM);
    if (list.encrypted) return finish(BASS_ERROR_DENIED);
    if (!list.master) break;
    const hls::Variant *v = hls::pickVariant(list);
    if (!v || hop >= kMaxMasterHops) return finish(BASS_ERROR_FILEFORM);  // no variant, or master after master
    {
      std::lock_guard lk(m_);
      // Bandwidth is in bit/s; a value from 8 kbit/s to 10 Mbit/s becomes the reported kbit/s,
      // e.g. 128000 gives 128.
      if (v->bandwidth >= 8000 && v->bandwidth <= 10000000) bitrate_ = int(v->bandwidth / 1000);
    }
    std::string next = v->url;
    // getText also replaces url with the effective URL, so the next parse resolves relative
    // entries against the address after redirects.
    if (!getText(next, &body, &url, &error)) return finish(error);
    std::lock_guard lk(m_);
    effectiveUrl_ = url;
  }
  if (list.segments.empty() && list.endList) return finish(BASS_ERROR_FILEFORM);

  // Live: three segments from the end. A finished list plays from its start.
  uint64_t nextSeq = list.mediaSequence;
  // Example: a live list of sequences 100 to 109 starts at 107; a finished list, or a live one of
  // three or fewer segments, starts at its first; an empty live list keeps mediaSequence.
  if (!list.endList && list.segments.size() > kLiveEdgeSegments)
    nextSeq = list.segments[list.segments.size() - kLiveEdgeSegments].sequence;
  else if (!list.segments.empty())
    nextSeq = list.segments.front().sequence;
  // The reload period from the target duration, 6 s when missing, clamped to 0.5 to 30 s.
  auto target = [&] {
    double t = list.targetDuration > 0 ? list.targetDuration : 6.0;
    return std::chrono::milliseconds(int64_t(std::clamp(t, 0.5, 30.0) * 1000));
  };
  // A playlist that has not advanced for this long is given up: the download ends.
  auto stallLimit = [&] { return std::max(target() * 3, std::chrono::milliseconds(opt_.timeoutMs)); };
  auto lastAdvance = std::chrono::steady_clock::now();
  bool played = false;
  for (;;) {
    auto loadedAt = std::chrono::steady_clock::now();
    bool advanced = false;
    for (const auto &seg : list.segments) {
      if (stop_) return;
      if (seg.sequence < nextSeq) continue;
      advanced = true;
      // The audio starts afresh: a jump in the sequence, a discontinuity, a new initialisation section.
      bool jump = played && (seg.sequence != nextSeq || seg.discontinuity || seg.mapUrl != lastMap_);
      // A cut needs something played before it, so the first segment never counts as a jump.
      if (jump) ring_->markCut();
      // Fetched when the section changes or before the first segment; its failure is ignored and
      // the segment plays anyway.
      if (!seg.mapUrl.empty() && (seg.mapUrl != lastMap_ || !played)) {
        Sink init = [&](const uint8_t *p, size_t n) { return writeAudio(p, n); };
        int e = 0;
        get(seg.mapUrl, init, &e);
      }
      lastMap_ = seg.mapUrl;
      playSegment(seg);
      played = true;
      nextSeq = seg.sequence + 1;
      if (stop_) return;
    }
    auto now = std::chrono::steady_clock::now();
    if (advanced) lastAdvance = now;
    if (list.endList) break;  // played to the end of a finished list
    // Example: a 6 s target and a 10 s time-out give an 18 s limit without a new segment.
    if (now - lastAdvance > stallLimit()) break;
    // Reload after a target duration from the last load; half of it when nothing was new.
    auto wait = advanced ? target() : target() / 2;
    // The wait counts from loadedAt, so download time is subtracted: a 6 s target after 4 s of
    // downloads pauses 2 s.
    auto due = loadedAt + wait;
    if (due > now && !pause(std::chrono::duration_cast<std::chrono::milliseconds>(due - now))) return;
    std::string fresh;
    // A failed reload is retried at the next period until the stall limit passes; error keeps the
    // last failure for finish.
    if (!getText(url, &fresh, nullptr, &error)) {
      if (stop_) return;
      if (std::chrono::steady_clock::now() - lastAdvance > stallLimit()) break;
      continue;  // tried again at the next reload
    }
    hls::Playlist next = hls::parse(fresh, url);
    if (!next.valid || next.master || next.encrypted) break;
    if (next.targetDuration <= 0) next.targetDuration = list.targetDuration;
    list = std::move(next);
    // Before anything has played, a window that moved past nextSeq is followed to its first
    // segment; afterwards the gap stays so it is marked as a cut.
    if (!list.segments.empty() && nextSeq < list.segments.front().sequence && !played) nextSeq = list.segments.front().sequence;
  }
  // After any audio finish reports Ended and the code is dropped.
  finish(error ? error : BASS_ERROR_FILEOPEN);
}

}  // namespace engine
