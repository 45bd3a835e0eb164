#include "audio/engine/StreamChannel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <pthread.h>

#include "audio/engine/ByteRing.h"
#include "audio/engine/Decoder.h"
#include "audio/engine/EncoderFeed.h"
#include "audio/engine/EncoderProcess.h"
#include "audio/engine/HlsPlaylist.h"
#include "audio/engine/HlsSource.h"
#include "audio/engine/HttpSource.h"
#include "audio/engine/MmsSource.h"
#include "audio/engine/OggPages.h"
#include "audio/engine/PlaylistUrl.h"

namespace engine {
namespace {

constexpr size_t kAheadFrames = kOutputRate / 2;        // decode about 0.5 s ahead of the output,
constexpr size_t kRefillFrames = kOutputRate * 2 / 5;   // topping up once less than 0.4 s is left
constexpr size_t kLevelFrames = kOutputRate / 50;      // 20 ms
constexpr size_t kMaxQueuedFrames = kOutputRate * 4;    // hard cap of the PCM queue
constexpr size_t kMaxPendingMeta = 256;
constexpr int kMaxPlaylistHops = 3;

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "StreamTitle='T';" as a WMA mid-stream tag, "caption=T".
std::string wmaCaption(const std::string &meta) {
  std::string t = meta;
  if (t.rfind("StreamTitle='", 0) == 0 && t.size() >= 15) t = t.substr(13, t.size() - 15);
  return "caption=" + t;
}

size_t bytesFor(int kbps, int ms) { return std::max<size_t>(8192, size_t(kbps) * 125 * size_t(std::max(ms, 100)) / 1000); }

}  // namespace

StreamChannel::StreamChannel() : feed_(std::make_unique<EncoderFeed>(kOutputRate, kOutputChannels)) {}

StreamChannel::~StreamChannel() { shutdown(); }

bool StreamChannel::open(const OpenOptions &o, int *error) {
  timeoutMs_ = std::max(o.timeoutMs, 100);
  std::string url = o.url;
  bufferMs_ = o.bufferMs;
  std::string hlsBody;  // set when the answer was an HLS playlist: the next source plays it
  for (int hop = 0;; ++hop) {
    // Until the stream names or shows its bit rate, the buffer is sized for 128 kbit/s.
    ring_ = std::make_shared<ByteRing>(bytesFor(128, o.bufferMs));
    {
      std::lock_guard lk(rateM_);
      sizedKbps_ = 128;
      measuredKbps_ = 0;
    }
    meter_ = std::make_unique<ogg::RateMeter>([this](int kbps) { sizeBuffer(kbps, true); });
    HttpOptions h;
    h.url = url;
    h.userAgent = o.userAgent;
    h.proxy = o.proxy;
    h.timeoutMs = timeoutMs_;
    h.bufferMs = o.bufferMs;
    // Playlists are always recognised (an HLS station is one); radio playlists are followed only when asked.
    h.detectPlaylists = hop < kMaxPlaylistHops;
    auto onMetaFn = [this](std::string text, uint64_t offset) { onMeta(std::move(text), offset); };
    auto onEndFn = [this] { onDownloadEnd(); };
    if (!hlsBody.empty())
      source_ = std::make_unique<HlsSource>(ring_, h, std::move(hlsBody), onMetaFn, onEndFn);
    else if (isMmsUrl(url))
      source_ = std::make_unique<MmsSource>(ring_, h, onEndFn);
    else
      source_ = std::make_unique<HttpSource>(ring_, h, onMetaFn, onEndFn);
    hlsBody.clear();
    // Ogg streams show their real bit rate in their pages, before anything is decoded.
    source_->setAudioObserver([this](const uint8_t *d, size_t n) { meter_->feed(d, n); });
    source_->start();
    auto state = source_->waitReady();
    if (state == Source::State::Failed) {
      *error = source_->errorCode() ? source_->errorCode() : BASS_ERROR_FILEOPEN;
      errorText_ = source_->errorText();
      source_->stop();
      return false;
    }
    if (state != Source::State::Playlist && hop < kMaxPlaylistHops && url.rfind("http://", 0) == 0 &&
        source_->contentType().rfind("application/x-mms-framed", 0) == 0) {
      // A Windows Media server answering in MMS-over-HTTP framing: its own protocol reads it.
      std::string base = source_->effectiveUrl();
      source_->stop();
      url = "mmsh" + base.substr(base.find("://"));
      continue;
    }
    if (state != Source::State::Playlist) break;
    std::string body = source_->playlistBody(), base = source_->effectiveUrl();
    source_->stop();
    if (hls::looksLikeHls(body)) {
      hlsBody = std::move(body);
      url = base;
      continue;
    }
    std::string next = o.followPlaylists ? firstStreamUrl(body, base) : std::string();
    if (next.empty()) {
      *error = BASS_ERROR_FILEFORM;
      errorText_ = "no stream in the playlist";
      return false;
    }
    url = next;
  }

  decoder_ = std::make_unique<Decoder>();
  decoder_->setContentType(source_->contentType());
  int probeError = 0;
  if (!decoder_->open([this](uint8_t *b, int n) { return readForDecoder(b, n); }, &probeError)) {
    *error = probeTimedOut_ ? BASS_ERROR_TIMEOUT : probeError;
    errorText_ = probeTimedOut_ ? "timed out" : probeError == BASS_ERROR_FILEFORM ? "unsupported stream kind" : "";
    source_->stop();
    return false;
  }
  probing_ = false;
  if (source_->bitrateKbps() > 0)
    sizeBuffer(source_->bitrateKbps(), false);
  else if (decoder_->estimatedKbps() > 0)
    sizeBuffer(decoder_->estimatedKbps(), false);
  std::string title;
  {
    std::lock_guard lk(m_);
    wmaTags_ = decoder_->wmaTags();
    if (decoder_->takeInbandTitle(&title) && meta_.empty()) {
      meta_ = title;
      // A WMA stream's title is read as its mid-stream tag: the header's title is the first.
      if (decoder_->formatName() == "asf") wmaMeta_ = wmaCaption(title);
    }
  }
  decodeThread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "kes-decode");
    decodeLoop();
  });
  return true;
}

int StreamChannel::readForDecoder(uint8_t *buf, int size) {
  // At a cut in the buffer, this decoder's stream ends (restartAtCut goes on).
  bool atCut = false;
  if (probing_) {
    // Probing at creation: every wait for data is bounded by the time-out.
    bool timedOut = false;
    size_t n = ring_->read(buf, size_t(size), std::chrono::milliseconds(timeoutMs_), &timedOut, &atCut);
    if (atCut) return 0;
    if (n == 0 && timedOut) {
      probeTimedOut_ = true;
      return -1;
    }
    if (n == 0) return ring_->finished() ? 0 : -1;
    return int(n);
  }
  for (;;) {
    if (stopping_) return -1;
    // Waits for the network as long as it takes: shutdown() closes the ring,
    // which wakes this read at once.
    bool timedOut = false;
    size_t n = ring_->read(buf, size_t(size), std::chrono::minutes(10), &timedOut, &atCut);
    if (n > 0) return int(n);
    if (atCut) return 0;
    if (!timedOut) return ring_->finished() && !stopping_ ? 0 : -1;
  }
}

void StreamChannel::sizeBuffer(int kbps, bool measured) {
  std::lock_guard lk(rateM_);
  if (kbps <= 0 || !ring_) return;
  if (measured) {
    bool first = measuredKbps_ == 0;
    measuredKbps_ = kbps;
    if (!first && std::abs(kbps - sizedKbps_) * 4 <= sizedKbps_) return;
    if (first && std::abs(kbps - sizedKbps_) * 10 <= sizedKbps_) return;  // the announced rate was right
  } else if (measuredKbps_ > 0) {
    return;
  }
  sizedKbps_ = kbps;
  // The ring never drops below what it holds, so the end position stays at or
  // above the buffered bytes that a buffer wait compares with it.
  ring_->setCapacity(bytesFor(kbps, bufferMs_));
}

void StreamChannel::shutdown() {
  if (shutDown_.exchange(true)) return;
  feed_->close();  // a quiet cut waiting for the decoder ends now
  {
    std::lock_guard lk(pcmM_);
    stopping_ = true;
  }
  pcmCv_.notify_all();
  if (ring_) ring_->close();
  if (source_) source_->stop();
  auto joinOrDetach = [](std::thread &t) {
    if (!t.joinable()) return;
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else
      t.join();
  };
  joinOrDetach(decodeThread_);
  std::vector<std::thread> late;
  {
    std::lock_guard lk(m_);
    late.swap(lateSyncThreads_);
  }
  for (auto &t : late) joinOrDetach(t);
  stopEncoders();
}

void StreamChannel::play() {
  if (volume_ > 0.0f) heard_ = true;
  {
    std::lock_guard lk(pcmM_);  // the decoder looks at it under this lock before it sleeps
    playing_ = true;
  }
  pcmCv_.notify_all();
}

void StreamChannel::decodeLoop() {
  std::vector<int16_t> pcm;
  pcm.reserve(kOutputRate);
  for (;;) {
    {
      std::unique_lock lk(pcmM_);
      auto queued = [&] { return (pcm_.size() - pcmRead_) / 2; };
      if (!(playing_ && queued() < kAheadFrames)) {
        // Full enough, or not playing yet: sleep until the output has drained
        // it below the refill mark, play() starts it, or shutdown() stops it;
        // each changes the state under this lock and then wakes us.
        pcmCv_.wait(lk, [&] { return stopping_ || (playing_ && queued() < kRefillFrames); });
      }
      if (stopping_) return;
    }
    pcm.clear();
    int64_t pos = -1;
    // Not heard and nothing wants its PCM (no encoder attached, no cut
    // waiting for the encoders that follow it): read without decoding.
    bool silent = !heard_ && !feed_->wanted();
    bool more = decoder_->decodeNext(pcm, &pos, silent);
    if (stopping_) return;

    // Titles whose audio starts at or before this packet become current.
    uint64_t reached = pos >= 0 ? decoderBase_ + uint64_t(pos) : ring_->consumed();
    std::vector<std::string> due;
    {
      std::lock_guard lk(m_);
      auto it = pending_.begin();
      while (it != pending_.end() && it->offset <= reached) due.push_back(std::move((it++)->text));
      pending_.erase(pending_.begin(), it);
    }
    for (auto &t : due) applyMeta(t, false);
    std::string inband;
    if (decoder_->takeInbandTitle(&inband)) applyMeta(inband, decoder_->formatName() == "asf");

    if (!pcm.empty()) {
      size_t frames = pcm.size() / kOutputChannels;
      feed_->push(pcm.data(), frames);  // to the encoders, before volume; never blocks
      std::lock_guard lk(pcmM_);
      if (pcmRead_ > 0 && pcmRead_ >= pcm_.size() / 2) {
        pcm_.erase(pcm_.begin(), pcm_.begin() + long(pcmRead_));
        pcmRead_ = 0;
      }
      pcm_.insert(pcm_.end(), pcm.begin(), pcm.end());
      size_t queued = (pcm_.size() - pcmRead_) / 2;
      if (queued > kMaxQueuedFrames) pcmRead_ += (queued - kMaxQueuedFrames) * 2;
    }
    if (!more && !restartAtCut()) return;  // the stream ended: the output plays out what is queued
  }
}

bool StreamChannel::restartAtCut() {
  // The old decoder was drained to its last frame; a new one probes what
  // follows the cut. A part that cannot be decoded up to the next cut is passed over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (stopping_ || !ring_->atCut()) return false;
    ring_->passCut();
    uint64_t cut = ring_->consumed();
    auto next = std::make_unique<Decoder>();
    next->setContentType(source_->contentType());
    int error = 0;
    if (!next->open([this](uint8_t *b, int n) { return readForDecoder(b, n); }, &error)) continue;
    {
      std::lock_guard lk(m_);
      wmaTags_ = next->wmaTags();  // a new ASF header brings its own tags
    }
    decoder_ = std::move(next);
    decoderBase_ = cut;
    return !stopping_;
  }
  return false;
}

void StreamChannel::render(float *out, size_t frames) {
  float vol = std::clamp(volume_.load(), 0.0f, 1.0f) / 32768.0f;
  int peakL = 0, peakR = 0;
  bool wake;
  {
    std::lock_guard lk(pcmM_);
    size_t avail = (pcm_.size() - pcmRead_) / 2;
    size_t n = std::min(avail, frames);
    const int16_t *s = pcm_.data() + pcmRead_;
    // The level covers the last 20 ms of what is taken.
    for (size_t i = n > kLevelFrames ? n - kLevelFrames : 0; i < n; ++i) {
      int l = s[2 * i], r = s[2 * i + 1];
      peakL = std::max(peakL, std::abs(l));
      peakR = std::max(peakR, std::abs(r));
    }
    if (out && vol > 0.0f)
      for (size_t i = 0; i < 2 * n; ++i) out[i] += float(s[i]) * vol;
    pcmRead_ += n * 2;
    wake = avail - n < kRefillFrames;
  }
  if (wake) pcmCv_.notify_one();
  // The level is what is heard: after volume, 0..32768 per side.
  float v = std::clamp(volume_.load(), 0.0f, 1.0f);
  auto scale = [&](int p) { return uint32_t(std::min(32768.0f, std::round(float(p) * v))); };
  level_ = scale(peakL) | (scale(peakR) << 16);
  levelAtMs_ = nowMs();
}

DWORD StreamChannel::level() const {
  if (nowMs() - levelAtMs_ > 100) return 0;  // nothing rendered lately
  return level_;
}

QWORD StreamChannel::filePosition(DWORD mode) const {
  switch (mode) {
    case BASS_FILEPOS_CURRENT:
      return ring_->consumed();
    case BASS_FILEPOS_DOWNLOAD:
      return ring_->written();
    case BASS_FILEPOS_END:
      // The buffer's size while the body streams; once it ended there is
      // nothing more to wait for.
      return downloadEnded_ ? QWORD(-1) : QWORD(ring_->capacity());
    default:
      return QWORD(-1);
  }
}

const char *StreamChannel::tags(DWORD type) {
  std::lock_guard lk(m_);
  const std::string *src = nullptr;
  switch (type) {
    case BASS_TAG_META:
      src = &meta_;
      break;
    case BASS_TAG_WMA:
      src = &wmaTags_;
      break;
    case BASS_TAG_WMA_META:
      src = &wmaMeta_;
      break;
    default:
      return nullptr;
  }
  if (src->empty()) return nullptr;
  // Texts handed out stay alive for a few more calls, so a reader on another
  // thread (a sync callback) never holds a pointer that was just replaced.
  auto &kept = returned_[type];
  if (kept.empty() || kept.back() != *src) {
    kept.push_back(*src);
    if (kept.size() > 8) kept.pop_front();
  }
  return kept.back().c_str();
}

bool StreamChannel::addSync(HSYNC handle, DWORD type, SYNCPROC *proc, void *user) {
  if (type != BASS_SYNC_META && type != BASS_SYNC_WMA_META && type != BASS_SYNC_DOWNLOAD) return false;
  std::lock_guard lk(m_);
  syncs_.push_back({handle, type, proc, user});
  if (type == BASS_SYNC_DOWNLOAD && downloadEnded_ && proc) {
    // The download ended before anyone listened: tell the new listener too.
    lateSyncThreads_.emplace_back([this, handle, proc, user] {
      if (!stopping_) proc(handle, handle_, 0, user);
    });
  }
  return true;
}

void StreamChannel::fire(DWORD type) {
  std::vector<Sync> targets;
  {
    std::lock_guard lk(m_);
    for (auto &s : syncs_)
      if (s.type == type && s.proc) targets.push_back(s);
  }
  for (auto &s : targets) {
    if (stopping_) return;
    s.proc(s.handle, handle_, 0, s.user);
  }
}

void StreamChannel::applyMeta(const std::string &text, bool wma) {
  {
    std::lock_guard lk(m_);
    if (text == meta_) return;
    meta_ = text;
    if (wma) wmaMeta_ = wmaCaption(text);
  }
  fire(BASS_SYNC_META);
  if (wma) fire(BASS_SYNC_WMA_META);
}

void StreamChannel::onMeta(std::string text, uint64_t offset) {
  bool now = false;
  {
    std::lock_guard lk(m_);
    if (meta_.empty() && pending_.empty()) {
      now = true;  // the first title of the stream is current at once
    } else {
      if (pending_.size() >= kMaxPendingMeta) pending_.erase(pending_.begin());
      pending_.push_back({offset, std::move(text)});
    }
  }
  if (now) applyMeta(text, false);
}

void StreamChannel::onDownloadEnd() {
  {
    std::lock_guard lk(m_);
    downloadEnded_ = true;
  }
  fire(BASS_SYNC_DOWNLOAD);
}

void StreamChannel::addEncoder(std::shared_ptr<EncoderProcess> encoder, DWORD flags) {
  feed_->attach(std::move(encoder), (flags & BASS_ENCODE_UNCUT)      ? EncoderFeed::Start::ThroughCuts
                                    : (flags & BASS_ENCODE_FROM_CUT) ? EncoderFeed::Start::FromCut
                                                                     : EncoderFeed::Start::Plain);
}

void StreamChannel::stopEncoders() {
  for (auto &e : feed_->takeAll()) e->finish();
}

uint64_t StreamChannel::cutEncoders(uint64_t position) {
  std::vector<std::shared_ptr<EncoderProcess>> ended;
  const uint64_t at = feed_->cut(position, &ended);
  for (auto &e : ended) e->finish();
  return at;
}

uint64_t StreamChannel::cutEncodersQuiet(size_t reach, int64_t *offset) {
  // The decoder runs in real time (about half a second ahead of the output),
  // so the window is decoded within its length; a stalled download ends
  // the wait with what came.
  const int waitMs = int(reach * 1000 / kOutputRate) + 3000;
  std::vector<std::shared_ptr<EncoderProcess>> ended;
  const uint64_t at = feed_->cutQuiet(reach, waitMs, &ended, offset);
  for (auto &e : ended) e->finish();
  return at;
}

void StreamChannel::setEncoderLag(size_t frames) { feed_->setLag(frames); }

}  // namespace engine
