/*
 * Keeps a circular history of decoded PCM frames, numbered from 0, and hands each attached encoder
 * the frames from its own next number up to a limit set by the lag and by any waiting quiet cut.
 * push() copies into the ring under the one mutex and then feeds every attached encoder. cut() and
 * cutQuiet() feed the encoders that do not run through cuts exactly up to the cut frame, detach
 * them and remember the cut, so a later FromCut attach continues at that frame. cutQuiet() sleeps
 * on decodedCv_ with the lock released; push, setLag and close wake it. The ring is allocated only
 * once the PCM is first wanted; until then push only counts frames.
 */
#include "audio/engine/EncoderFeed.h"

#include <algorithm>
#include <chrono>

#include "audio/engine/EncoderProcess.h"
#include "audio/engine/QuietSpot.h"

namespace engine {

EncoderFeed::EncoderFeed(int sampleRate, int channels)
    : channels_(std::max(channels, 1)), rate_(std::max(sampleRate, 1)), history_(size_t(rate_) * 12) {}

void EncoderFeed::ensureRing() {
  if (ring_.empty()) {
    ring_.assign(history_ * size_t(channels_), 0);
    // fill_ starts at 0 so oldest() equals decoded_: frames counted before the ring existed are
    // not in the history, and no feed or cut can reach back to them.
    fill_ = 0;  // nothing before now was kept
  }
}

void EncoderFeed::setLag(size_t frames) {
  {
    std::lock_guard lk(m_);
    // Clamping to a third of the history keeps every held-back frame inside the ring, so fedUpTo
    // never points before oldest().
    lag_ = std::min(frames, maxLag());
    if (lag_ > 0) ensureRing();
    // A new epoch makes a waiting cutQuiet() predicate true, so it stops waiting and looks at what
    // is decoded now.
    ++lagEpoch_;
  }
  decodedCv_.notify_all();
}

void EncoderFeed::close() {
  {
    std::lock_guard lk(m_);
    closed_ = true;
    ++lagEpoch_;
  }
  decodedCv_.notify_all();
}

uint64_t EncoderFeed::fedUpTo(const Attached &a) const {
  // Taking the smaller of lag_ and fill_ keeps the result at or above oldest(); for example, with
  // decoded_ 1000, lag 300 and only 200 frames held, the encoder may be fed up to 800.
  uint64_t upTo = decoded_ - std::min<uint64_t>(lag_, fill_);
  // Encoders that run through cuts are never held at a quiet cut's window start; they follow the
  // lag alone.
  if (quietWaiting_ && !a.throughCuts) upTo = std::min(upTo, quietFrom_);
  return upTo;
}

void EncoderFeed::feed(Attached &a, uint64_t upTo) {
  if (a.next < oldest()) a.next = oldest();  // fell out of the history (cannot happen with a sane lag)
  while (a.next < upTo) {
    const size_t at = size_t(a.next % history_);
    // Each chunk stops at the ring's end: with history 100, next 95 and upTo 110, it pushes 5
    // frames from slot 95, then 10 frames from slot 0.
    const size_t n = size_t(std::min<uint64_t>(upTo - a.next, history_ - at));
    a.encoder->push(ring_.data() + at * size_t(channels_), n);
    a.next += n;
  }
}

bool EncoderFeed::wantedLocked() const { return !attached_.empty() || cutOpen_ || lag_ > 0 || quietWaiting_; }

void EncoderFeed::push(const int16_t *pcm, size_t frames) {
  bool wake = false;
  {
    std::lock_guard lk(m_);
    // Without a ring and with nobody wanting the PCM, the frame counter still advances, so frame
    // numbers stay the decoder's numbers.
    if (ring_.empty() && !wantedLocked()) {
      decoded_ += frames;  // nobody wants this stream's PCM yet: only count it
      return;
    }
    ensureRing();
    for (size_t done = 0; done < frames;) {
      const size_t at = size_t(decoded_ % history_);
      const size_t n = std::min(frames - done, history_ - at);
      std::copy(pcm + done * size_t(channels_), pcm + (done + n) * size_t(channels_),
                ring_.begin() + long(at * size_t(channels_)));
      decoded_ += n;
      // fill_ saturates at history_, so once the ring has wrapped, oldest() advances by exactly
      // the frames written.
      fill_ = std::min(history_, fill_ + n);
      done += n;
    }
    // Once the cut frame has been overwritten, a FromCut attach can no longer start there and
    // falls back to a plain start.
    if (cutOpen_ && cutAt_ < oldest()) cutOpen_ = false;  // too old to start from
    for (auto &a : attached_) feed(a, fedUpTo(a));
    // A waiting cutQuiet() has to re-check whether decoded_ has passed its window's end.
    wake = quietWaiting_;
  }
  if (wake) decodedCv_.notify_all();
}

void EncoderFeed::attach(std::shared_ptr<EncoderProcess> encoder, Start start) {
  std::lock_guard lk(m_);
  ensureRing();
  // A plain start begins with the frame decoded next; a lag only delays
  // when the frames reach it.
  Attached a{std::move(encoder), decoded_, start == Start::ThroughCuts};
  if (start == Start::FromCut && cutOpen_ && cutAt_ >= oldest()) {
    a.next = cutAt_;
    feed(a, fedUpTo(a));  // what was decoded since the cut, as far as the lag lets
  }
  attached_.push_back(std::move(a));
}

uint64_t EncoderFeed::cutLocked(uint64_t at, std::vector<std::shared_ptr<EncoderProcess>> *ended) {
  ensureRing();
  // The cut is raised to the furthest frame any cut encoder already got, so none is asked to go
  // backwards and a FromCut successor never overlaps it.
  for (const auto &a : attached_)
    if (!a.throughCuts) at = std::max(at, a.next);
  at = std::min(at, decoded_);
  std::vector<Attached> kept;
  for (auto &a : attached_) {
    if (a.throughCuts) {
      kept.push_back(std::move(a));
      continue;
    }
    // Fed up to the cut frame regardless of the lag, so frames the lag held back still reach the
    // ending encoder.
    feed(a, at);
    if (ended) ended->push_back(std::move(a.encoder));
  }
  // Only through-cut encoders remain attached; the others were moved into kept or handed to
  // *ended.
  attached_.swap(kept);
  cutOpen_ = true;
  cutAt_ = at;
  return at;
}

uint64_t EncoderFeed::cut(uint64_t position, std::vector<std::shared_ptr<EncoderProcess>> *ended) {
  std::lock_guard lk(m_);
  return cutLocked(position == kNow ? decoded_ : std::min(position, decoded_), ended);
}

uint64_t EncoderFeed::cutQuiet(size_t reach, int waitMs, std::vector<std::shared_ptr<EncoderProcess>> *ended,
                               int64_t *offset) {
  std::unique_lock lk(m_);
  ensureRing();
  const uint64_t centre = decoded_;
  // The lower bound stops at frame 0 instead of wrapping: with centre 100 and reach 300, the
  // window is frames 0 to 400.
  const uint64_t lo = centre - std::min<uint64_t>(reach, centre);
  const uint64_t hi = centre + reach;
  // The encoders to be cut wait at the window's start until the cut is made.
  quietWaiting_ = true;
  quietFrom_ = lo;
  const uint64_t epoch = lagEpoch_;
  // The wait releases the mutex so push can keep decoding; a negative waitMs becomes 0, which
  // checks the predicate once without sleeping.
  decodedCv_.wait_for(lk, std::chrono::milliseconds(std::max(waitMs, 0)),
                      [&] { return decoded_ >= hi || closed_ || lagEpoch_ != epoch; });
  // Clearing the flag lets the next push feed the held encoders again, as far as the lag allows.
  quietWaiting_ = false;

  uint64_t from = std::max(lo, oldest());
  for (const auto &a : attached_)
    if (!a.throughCuts) from = std::max(from, a.next);
  const uint64_t to = std::min(hi, decoded_);
  uint64_t at = centre;
  if (to > from) {
    // The window is copied into one contiguous buffer because it may wrap round the ring's end.
    std::vector<int16_t> window(size_t(to - from) * size_t(channels_));
    for (uint64_t f = from; f < to;) {
      const size_t i = size_t(f % history_);
      const size_t n = size_t(std::min<uint64_t>(to - f, history_ - i));
      std::copy(ring_.begin() + long(i * size_t(channels_)), ring_.begin() + long((i + n) * size_t(channels_)),
                window.begin() + long((f - from) * size_t(channels_)));
      f += n;
    }
    // quietestMiddle returns a frame index relative to the window's start; without a result the
    // cut stays at the centre.
    if (auto middle = quietestMiddle(window.data(), size_t(to - from), channels_, rate_)) at = from + *middle;
  }
  const uint64_t done = cutLocked(at, ended);
  // The offset is negative when the quiet spot lies before the centre, or when an encoder had
  // already gone past it.
  if (offset) *offset = int64_t(done) - int64_t(centre);
  return done;
}

std::vector<std::shared_ptr<EncoderProcess>> EncoderFeed::takeAll() {
  std::lock_guard lk(m_);
  std::vector<std::shared_ptr<EncoderProcess>> all;
  for (auto &a : attached_) {
    // Feeding up to decoded_ ignores the lag; with no ring nothing was kept, so there is nothing
    // to feed.
    if (!ring_.empty()) feed(a, decoded_);  // what the lag held back
    all.push_back(std::move(a.encoder));
  }
  attached_.clear();
  cutOpen_ = false;
  return all;
}

uint64_t EncoderFeed::decoded() const {
  std::lock_guard lk(m_);
  return decoded_;
}

bool EncoderFeed::wanted() const {
  std::lock_guard lk(m_);
  return wantedLocked();
}

}  // namespace engine
