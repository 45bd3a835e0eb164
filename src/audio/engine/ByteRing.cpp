/*
 * Blocking byte queue between a writer and a reader, guarded by one mutex with one condition for
 * each side. Storage grows lazily up to the capacity; close ends both sides at once, while
 * finishWriting lets the reader drain what is left.
 */
#include "audio/engine/ByteRing.h"

#include <algorithm>
#include <cstring>

namespace engine {

ByteRing::ByteRing(size_t capacity) : capacity_(std::clamp<size_t>(capacity, 1, kMaxCapacity)) {}

void ByteRing::setCapacity(size_t capacity) {
  std::lock_guard lk(m_);
  // Bytes of a live stream are never thrown away: a ring holding more than
  // the new capacity simply takes nothing until it drained below it.
  capacity_ = std::clamp<size_t>(capacity, 1, kMaxCapacity);
  canWrite_.notify_all();
}

size_t ByteRing::capacity() const {
  std::lock_guard lk(m_);
  // After a lowered capacity the ring may still hold more, so the larger of the two is reported.
  return std::max(capacity_, size_);
}

bool ByteRing::write(const uint8_t *data, size_t length) {
  std::unique_lock lk(m_);
  while (length > 0) {
    canWrite_.wait(lk, [&] { return closed_ || size_ < capacity_; });
    // A close in mid-write returns false after earlier chunks were already stored.
    if (closed_) return false;
    // Grow the storage lazily up to the capacity; a ring that never fills stays small.
    if (buf_.size() < capacity_ && size_ + length > buf_.size()) {
      // Capacity 100, empty storage: 30 bytes give 30 slots; 10 more then give min(100, max(60,
      // 40)) = 60, the oldest byte moved to index 0.
      std::vector<uint8_t> fresh(std::min(capacity_, std::max(buf_.size() * 2, size_ + length)));
      for (size_t i = 0; i < size_; ++i) fresh[i] = buf_[(head_ + i) % buf_.size()];
      buf_ = std::move(fresh);
      head_ = 0;
    }
    // The wait ensures size_ < capacity_ and storage never shrinks, so room stays positive after a
    // lowered capacity.
    size_t room = std::min(capacity_, buf_.size()) - size_;
    size_t n = std::min(room, length);
    size_t tail = (head_ + size_) % buf_.size();
    size_t first = std::min(n, buf_.size() - tail);
    std::memcpy(buf_.data() + tail, data, first);
    std::memcpy(buf_.data(), data + first, n - first);
    size_ += n;
    written_ += n;
    data += n;
    length -= n;
    canRead_.notify_all();
  }
  return true;
}

size_t ByteRing::read(uint8_t *out, size_t length, std::chrono::milliseconds wait, bool *timedOut) {
  std::unique_lock lk(m_);
  if (timedOut) *timedOut = false;
  // A finished, empty ring passes the wait and returns 0 with timedOut false, which tells the end
  // of the stream apart from a timeout.
  if (!canRead_.wait_for(lk, wait, [&] { return closed_ || finished_ || size_ > 0; })) {
    if (timedOut) *timedOut = true;
    return 0;
  }
  // A closed ring returns 0 even with bytes still in it.
  if (closed_) return 0;
  size_t n = std::min(length, size_);
  size_t first = std::min(n, buf_.size() - head_);
  std::memcpy(out, buf_.data() + head_, first);
  std::memcpy(out + first, buf_.data(), n - first);
  // Guards the modulo when storage was never allocated and a finished, empty ring is read.
  head_ = buf_.empty() ? 0 : (head_ + n) % buf_.size();
  size_ -= n;
  consumed_ += n;
  canWrite_.notify_all();
  return n;
}

void ByteRing::finishWriting() {
  std::lock_guard lk(m_);
  finished_ = true;
  canRead_.notify_all();
}

void ByteRing::close() {
  std::lock_guard lk(m_);
  closed_ = true;
  canRead_.notify_all();
  canWrite_.notify_all();
}

uint64_t ByteRing::written() const {
  std::lock_guard lk(m_);
  return written_;
}
uint64_t ByteRing::consumed() const {
  std::lock_guard lk(m_);
  return consumed_;
}
bool ByteRing::finished() const {
  std::lock_guard lk(m_);
  return finished_;
}
size_t ByteRing::size() const {
  std::lock_guard lk(m_);
  return size_;
}

}  // namespace engine
