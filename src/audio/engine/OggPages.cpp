/*
 * Reads Ogg page headers, verifies page checksums and recognises Opus, Vorbis and FLAC first
 * pages. RateMeter uses these on a byte stream in arbitrary chunks: it buffers only page headers,
 * skipping bodies, except for a link's first page, which it reads whole to learn the codec and
 * sample rate. From granule positions and page sizes of that link it computes a bit rate and
 * reports it through its callback.
 */
#include "audio/engine/OggPages.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engine::ogg {
namespace {

constexpr uint8_t kCapture[4] = {'O', 'g', 'g', 'S'};

// Builds a 256-entry table once for a byte-at-a-time, most-significant-bit-first checksum.
const std::array<uint32_t, 256> &crcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

int parseHeader(const uint8_t *p, size_t avail, PageHeader *h) {
  // Compares only the bytes present, so a partial prefix of the pattern still counts as possible
  // (0 or 1), not as a mismatch.
  if (std::memcmp(p, kCapture, std::min<size_t>(avail, 4)) != 0) return -1;
  if (avail > 4 && p[4] != 0) return -1;  // only version 0 exists
  if (avail < kHeaderMin) return 0;
  size_t segments = p[26];
  if (avail < kHeaderMin + segments) return 0;
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += p[kHeaderMin + i];
  uint64_t granule = uint64_t(le32(p + 6)) | uint64_t(le32(p + 10)) << 32;
  h->flags = p[5];
  // All-ones means the page has no position and becomes -1; other values have the top bit cleared
  // so they fit int64_t.
  h->granule = granule == ~uint64_t(0) ? -1 : int64_t(granule & 0x7fffffffffffffffull);
  h->serial = le32(p + 14);
  h->headerSize = kHeaderMin + segments;
  h->size = h->headerSize + body;
  return 1;
}

bool checksumOk(const uint8_t *page, size_t size) {
  if (size < kHeaderMin) return false;
  const auto &t = crcTable();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    // Bytes 22 to 25 hold the stored checksum, so they are hashed as zeros and compared
    // afterwards.
    uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];  // the checksum field counts as zero
    crc = (crc << 8) ^ t[((crc >> 24) ^ b) & 0xff];
  }
  return crc == le32(page + 22);
}

LinkFormat identify(const uint8_t *b, size_t size) {
  LinkFormat f;
  if (size >= 19 && std::memcmp(b, "OpusHead", 8) == 0) {
    f.codec = Codec::Opus;
    f.sampleRate = 48000;  // Opus granule positions always count 48 kHz samples
    f.channels = b[9];
  } else if (size >= 16 && std::memcmp(b, "\x01vorbis", 7) == 0) {
    f.codec = Codec::Vorbis;
    f.channels = b[11];
    f.sampleRate = int(std::min<uint32_t>(le32(b + 12), 768000));
  } else if (size >= 31 && std::memcmp(b, "\x7f" "FLAC", 5) == 0 && std::memcmp(b + 9, "fLaC", 4) == 0) {
    // Ogg FLAC mapping header, then the STREAMINFO block (after its 4-byte block header).
    const uint8_t *si = b + 17;
    f.codec = Codec::Flac;
    // STREAMINFO packs the rate into 20 bits, then channels minus one in 3 bits and bits per
    // sample minus one in 5 bits.
    f.sampleRate = int(si[10]) << 12 | int(si[11]) << 4 | si[12] >> 4;
    f.channels = ((si[12] >> 1) & 7) + 1;
    f.bits = ((si[12] & 1) << 4 | si[13] >> 4) + 1;
  }
  // A recognised codec with a zero rate or channel count is reported as Unknown.
  if (f.codec != Codec::Unknown && (f.sampleRate <= 0 || f.channels <= 0)) f = LinkFormat{};
  return f;
}

void RateMeter::feed(const uint8_t *p, size_t n) {
  if (notOgg_) return;
  if (started_ < 4) {
    const size_t k = std::min(n, 4 - started_);
    std::memcpy(start_ + started_, p, k);
    started_ += k;
    // A stream whose first four bytes are not the capture pattern is ignored for good.
    if (started_ == 4 && std::memcmp(start_, kCapture, 4) != 0) {
      notOgg_ = true;
      pending_.clear();
      return;
    }
  }
  while (n > 0) {
    if (skip_ > 0) {
      size_t k = std::min(skip_, n);
      skip_ -= k;
      p += k;
      n -= k;
      continue;
    }
    size_t k = std::min<size_t>(n, 4096);
    pending_.insert(pending_.end(), p, p + k);
    p += k;
    n -= k;
    // Take every complete page (or page header) out of what was collected.
    for (;;) {
      PageHeader h;
      int r = pending_.size() >= 4 ? parseHeader(pending_.data(), pending_.size(), &h) : 0;
      if (r < 0) {
        // Out of step: go on at the next capture pattern.
        auto at = std::search(pending_.begin() + 1, pending_.end(), kCapture, kCapture + 4);
        // When no pattern follows, the last three bytes are kept, as they could be the start of
        // one.
        if (at == pending_.end()) at = pending_.end() - long(std::min<size_t>(3, pending_.size() - 1));
        pending_.erase(pending_.begin(), at);
        if (pending_.size() < 4) break;
        continue;
      }
      if (r == 0) break;
      if (h.bos()) {
        if (pending_.size() < h.size) break;  // a link's first page is read whole
        onPage(h, pending_.data());
        pending_.erase(pending_.begin(), pending_.begin() + long(h.size));
        continue;
      }
      onPage(h, nullptr);
      if (pending_.size() >= h.size) {
        pending_.erase(pending_.begin(), pending_.begin() + long(h.size));
        continue;
      }
      // Only the header was needed: the rest of the page body is skipped without buffering it.
      skip_ = h.size - pending_.size();
      pending_.clear();
      break;
    }
  }
}

void RateMeter::onPage(const PageHeader &h, const uint8_t *page) {
  if (h.bos()) {
    if (!checksumOk(page, h.size)) return;
    LinkFormat f = identify(page + h.headerSize, h.size - h.headerSize);
    if (f.codec == Codec::Unknown) return;  // another kind of logical stream
    haveLink_ = true;
    serial_ = h.serial;
    rate_ = f.sampleRate;
    lastGranule_ = -1;
    bytesSince_ = bytes_ = 0;
    samples_ = 0;
    return;
  }
  if (!haveLink_ || h.serial != serial_) return;
  bytesSince_ += h.size;
  if (h.granule < 0) return;
  // Header pages sit at granule 0; a page that jumps by more than a minute
  // is a damaged or joined-late page, not a measure.
  int64_t delta = lastGranule_ > 0 ? h.granule - lastGranule_ : 0;
  if (delta > 0 && delta < int64_t(rate_) * 60) {
    bytes_ += bytesSince_;
    samples_ += delta;
  }
  lastGranule_ = h.granule;
  bytesSince_ = 0;
  // The first report comes after a quarter second of samples, later ones every two seconds.
  // Example: 20000 bytes over 96000 samples at 48000 Hz give 20000*8*48000/96000/1000 = 80 kbps.
  int64_t window = reported_ ? int64_t(rate_) * 2 : rate_ / 4;
  if (samples_ >= window && samples_ > 0) {
    int64_t kbps = int64_t(bytes_ * 8 * uint64_t(rate_) / uint64_t(samples_) / 1000);
    bytes_ = 0;
    samples_ = 0;
    reported_ = true;
    if (kbps > 0 && report_) report_(int(std::min<int64_t>(kbps, 100000)));
  }
}

}  // namespace engine::ogg
