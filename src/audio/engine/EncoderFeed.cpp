#include "audio/engine/EncoderFeed.h"

#include <algorithm>

#include "audio/engine/EncoderProcess.h"

namespace engine {

EncoderFeed::EncoderFeed(int sampleRate, int channels)
    : channels_(std::max(channels, 1)), history_(size_t(std::max(sampleRate, 1)) * 8) {
  ring_.resize(history_ * size_t(channels_));
}

void EncoderFeed::setLag(size_t frames) {
  std::lock_guard lk(m_);
  lag_ = std::min(frames, history_ / 2);
}

void EncoderFeed::feed(Attached &a, uint64_t upTo) {
  if (a.next < oldest()) a.next = oldest();  // fell out of the history (cannot happen with a sane lag)
  while (a.next < upTo) {
    const size_t at = size_t(a.next % history_);
    const size_t n = size_t(std::min<uint64_t>(upTo - a.next, history_ - at));
    a.encoder->push(ring_.data() + at * size_t(channels_), n);
    a.next += n;
  }
}

void EncoderFeed::push(const int16_t *pcm, size_t frames) {
  std::lock_guard lk(m_);
  for (size_t done = 0; done < frames;) {
    const size_t at = size_t(decoded_ % history_);
    const size_t n = std::min(frames - done, history_ - at);
    std::copy(pcm + done * size_t(channels_), pcm + (done + n) * size_t(channels_), ring_.begin() + long(at * size_t(channels_)));
    decoded_ += n;
    fill_ = std::min(history_, fill_ + n);
    done += n;
  }
  if (cutOpen_ && cutAt_ < oldest()) cutOpen_ = false;  // too old to start from
  const uint64_t upTo = decoded_ - std::min<uint64_t>(lag_, fill_);
  for (auto &a : attached_) feed(a, upTo);
}

void EncoderFeed::attach(std::shared_ptr<EncoderProcess> encoder, Start start) {
  std::lock_guard lk(m_);
  const uint64_t upTo = decoded_ - std::min<uint64_t>(lag_, fill_);
  Attached a{std::move(encoder), upTo, start == Start::ThroughCuts};
  if (start == Start::FromCut && cutOpen_ && cutAt_ >= oldest()) {
    a.next = cutAt_;
    feed(a, upTo);  // what was decoded since the cut, at once
  }
  attached_.push_back(std::move(a));
}

uint64_t EncoderFeed::cut(uint64_t position, std::vector<std::shared_ptr<EncoderProcess>> *ended) {
  std::lock_guard lk(m_);
  const uint64_t fedUpTo = decoded_ - std::min<uint64_t>(lag_, fill_);
  uint64_t at = position == kNow ? fedUpTo : std::min(position, decoded_);
  for (const auto &a : attached_)
    if (!a.throughCuts) at = std::max(at, a.next);
  at = std::min(at, decoded_);
  std::vector<Attached> kept;
  for (auto &a : attached_) {
    if (a.throughCuts) {
      kept.push_back(std::move(a));
      continue;
    }
    feed(a, at);
    if (ended) ended->push_back(std::move(a.encoder));
  }
  attached_.swap(kept);
  cutOpen_ = true;
  cutAt_ = at;
  return at;
}

std::vector<std::shared_ptr<EncoderProcess>> EncoderFeed::takeAll() {
  std::lock_guard lk(m_);
  std::vector<std::shared_ptr<EncoderProcess>> all;
  for (auto &a : attached_) all.push_back(std::move(a.encoder));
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
  return !attached_.empty() || cutOpen_;
}

}  // namespace engine
