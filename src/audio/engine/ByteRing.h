#pragma once
// The network buffer: a bounded byte ring between the download thread
// (writer) and the decoder (reader). The writer waits while the ring is full,
// which holds the download back (TCP flow control) instead of growing memory.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine {

class ByteRing {
 public:
  explicit ByteRing(size_t capacity);

  // Changes the capacity (bounded by kMaxCapacity). Bytes already buffered
  // are kept: below them the ring takes no more until the reader has drained
  // it under the new capacity.
  void setCapacity(size_t capacity);
  // The capacity, and never less than the bytes buffered now (so buffered
  // bytes read against it never exceed it).
  size_t capacity() const;

  // Writes all bytes, waiting for room. False when closed meanwhile.
  bool write(const uint8_t *data, size_t length);
  // Reads up to length bytes, waiting up to `wait` for the first. Returns the
  // count; 0 at the end (writer finished and ring empty), on close, or on time-out
  // (timedOut tells which).
  size_t read(uint8_t *out, size_t length, std::chrono::milliseconds wait, bool *timedOut = nullptr);

  // The writer has no more data (body ended). Readers drain what is left.
  void finishWriting();
  // Wakes and stops everyone; later writes and reads return at once.
  void close();

  uint64_t written() const;  // total bytes ever written
  uint64_t consumed() const;  // total bytes ever read
  bool finished() const;
  size_t size() const;

  static constexpr size_t kMaxCapacity = 8u << 20;

 private:
  mutable std::mutex m_;
  std::condition_variable canRead_, canWrite_;
  std::vector<uint8_t> buf_;
  size_t capacity_;
  size_t head_ = 0;  // read index into buf_
  size_t size_ = 0;
  uint64_t written_ = 0, consumed_ = 0;
  bool finished_ = false, closed_ = false;
};

}  // namespace engine
