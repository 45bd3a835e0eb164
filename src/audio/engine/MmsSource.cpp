/*
 * Plays an MMS address by trying, in order, the addresses mmsAttempts derives from it. HTTP
 * attempts use libcurl: a describe request whose MmshFramer keeps only the ASF header, then a play
 * request for the streams that header lists, its framer writing header and padded packets into the
 * ring. TCP attempts read raw bytes through FFmpeg's avio. deadlineMs_ is pushed forward on every
 * arrival of data and checked by the curl progress and avio interrupt callbacks, so both a slow
 * connect and a stalled stream give up after timeoutMs. run reports Failed only if no attempt ever
 * streamed.
 */
#include "audio/engine/MmsSource.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "audio/AudioApi.h"

namespace engine {
namespace {

// Network set-up for both libraries happens once per process, on the first start().
std::once_flag g_networkInit;
// A header announcing a packet size above this marks the body bad.
constexpr size_t kMaxChunk = 65535 + 4;
// What Windows Media servers expect of a player speaking MMS over HTTP.
constexpr const char *kPlayerAgent = "NSPlayer/7.10.0.3059";
constexpr const char *kClientGuid = "Pragma: xClientGUID={3300AD50-2C39-46c0-AE0A-2B5D6E5C5A5F}";

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string schemeOf(const std::string &url) {
  size_t colon = url.find("://");
  if (colon == std::string::npos || colon > 10) return {};
  std::string s = url.substr(0, colon);
  for (auto &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

uint32_t le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// ASF object GUIDs as they appear in the file.
const uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                     0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                       0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// Calls fn(object, size) for each top-level object inside the ASF header object.
template <typename Fn>
void eachHeaderObject(const std::vector<uint8_t> &h, Fn fn) {
  // The first 30 bytes are the header object's own fields; each child starts with a 16-byte GUID
  // and a 64-bit little-endian size that includes those 24 bytes.
  if (h.size() < 30) return;
  for (size_t at = 30; at + 24 <= h.size();) {
    uint64_t size = uint64_t(le32(h.data() + at + 16)) | uint64_t(le32(h.data() + at + 20)) << 32;
    // A size below 24 or running past the end stops the walk, so fn never sees bytes outside h.
    if (size < 24 || size > h.size() - at) return;
    fn(h.data() + at, size_t(size));
    at += size_t(size);
  }
}

}  // namespace

bool isMmsUrl(const std::string &url) {
  std::string s = schemeOf(url);
  return s == "mms" || s == "mmsh" || s == "mmst";
}

std::vector<std::string> mmsAttempts(const std::string &url) {
  std::string s = schemeOf(url);
  if (!isMmsUrl(url)) return {};
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return {};
  std::string rest = url.substr(s.size());  // "://host/path"
  // Nothing after "://", or a '/' right after it (no host), yields no attempts.
  if (rest.size() <= 3 || rest[3] == '/') return {};
  if (s == "mms") return {"http" + rest, "mmst" + rest};
  return {(s == "mmsh" ? "http" : "mmst") + rest};
}

// ---- MMS-over-HTTP framing

bool MmshFramer::feed(const uint8_t *data, size_t size) {
  while (size > 0) {
    if (bad_ || ended_) return false;
    // The chunk header: '$' (or 0xA4), the kind, the length of what follows.
    size_t want = 4;
    // Once the four header bytes are in, the chunk length is the little-endian value in bytes 2
    // and 3.
    if (pending_.size() >= 4) want = 4 + (size_t(pending_[2]) | size_t(pending_[3]) << 8);
    size_t take = std::min(size, want - pending_.size());
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    size -= take;
    if (pending_.size() == 4) {
      // The kind is checked exactly when four bytes have been gathered; the NUL test is needed
      // because strchr also matches the string's terminator.
      if ((pending_[0] != '$' && pending_[0] != 0xA4) || !std::strchr("HDCE", pending_[1]) || pending_[1] == 0) {
        bad_ = true;
        return false;
      }
      continue;
    }
    if (pending_.size() < want) continue;
    uint8_t kind = pending_[1];
    // C and E chunks carry four extra bytes before the payload, H and D eight; a chunk shorter
    // than that makes this call return false.
    size_t ext = kind == 'C' || kind == 'E' ? 4 : 8;
    size_t len = want - 4;
    bool ok = len >= ext && chunk(kind, pending_.data() + 4 + ext, len - ext);
    // Cleared before returning so the next call starts a fresh chunk.
    pending_.clear();
    if (!ok) return false;
  }
  return !bad_ && !ended_;
}

bool MmshFramer::chunk(uint8_t kind, const uint8_t *p, size_t n) {
  switch (kind) {
    case 'H': {
      std::vector<uint8_t> h(p, p + n);
      // A header again without a change is the same stream: nothing new.
      if (wroteHeader_ && !changed_) return true;
      header_ = std::move(h);
      packetSize_ = 0;
      eachHeaderObject(header_, [&](const uint8_t *o, size_t size) {
        // The packet size comes from the file properties object, at offset 92 of an object of at
        // least 100 bytes.
        if (std::memcmp(o, kFileProperties, 16) == 0 && size >= 100) packetSize_ = le32(o + 92);
      });
      if (packetSize_ == 0 || packetSize_ > kMaxChunk) {
        bad_ = true;
        return false;
      }
      // The cut goes out before the new header so the decoder restarts at a header boundary.
      if (wroteHeader_ && sink_.cut) sink_.cut();
      wroteHeader_ = true;
      changed_ = false;
      return sink_.write(header_.data(), header_.size());
    }
    case 'D': {
      // Packets arriving before any header, or between $C and the next header, are dropped.
      if (!wroteHeader_ || changed_) return true;  // no header to go with it
      if (n >= packetSize_) return sink_.write(p, packetSize_);
      std::vector<uint8_t> packet(p, p + n);
      // Example: packet size 3200 with 1000 bytes received writes 2200 zero bytes after them;
      // longer payloads are cut to the packet size.
      packet.resize(packetSize_, 0);  // packets come without their padding
      return sink_.write(packet.data(), packet.size());
    }
    case 'C':
      changed_ = true;  // the header of the new stream comes next
      return true;
    case 'E':
      ended_ = true;
      // Returning false ends feed and, through onBody, the transfer.
      return false;
    default:
      return true;
  }
}

std::string MmshFramer::streamSelection() const {
  std::string out;
  eachHeaderObject(header_, [&](const uint8_t *o, size_t size) {
    if (std::memcmp(o, kStreamProperties, 16) == 0 && size >= 74 && out.size() < 1000) {
      // The stream number is the low seven bits at offset 72; with streams 1 and 2 the result is
      // "ffff:1:0 ffff:2:0 ", capped near 1000 characters.
      int number = (o[72] | o[73] << 8) & 0x7F;
      out += "ffff:" + std::to_string(number) + ":0 ";
    }
  });
  return out;
}

// ---- the source

MmsSource::MmsSource(std::shared_ptr<ByteRing> ring, HttpOptions options, EndFn onEnd)
    : ThreadedSource(std::move(ring)), opt_(std::move(options)), onEnd_(std::move(onEnd)) {
  // Set before the thread starts so effectiveUrl() has a value while connecting.
  effectiveUrl_ = opt_.url;
}

MmsSource::~MmsSource() { stop(); }

void MmsSource::start() {
  std::call_once(g_networkInit, [] {
    avformat_network_init();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
  startThread("kes-mms");
}

std::string MmsSource::effectiveUrl() const {
  std::lock_guard lk(m_);
  return effectiveUrl_;
}

int MmsSource::interruptThunk(void *self) {
  auto *s = static_cast<MmsSource *>(self);
  // A non-zero return makes avio abandon its blocking call, on stop or once the deadline has
  // passed.
  return s->stop_ || nowMs() > s->deadlineMs_ ? 1 : 0;
}

bool MmsSource::playOverHttp(const std::string &url, int *error) {
  // One curl handle serves both the describe and the play request and is cleaned up on every
  // return path.
  CURL *c = curl_easy_init();
  if (!c) {
    *error = BASS_ERROR_MEM;
    return false;
  }
  struct Transfer {
    MmsSource *self;
    MmshFramer *framer;
    bool describeOnly;
  };
  // The unary plus turns each captureless lambda into a plain function pointer, as curl's C
  // callbacks need.
  auto onBody = +[](char *p, size_t size, size_t n, void *user) -> size_t {
    auto *t = static_cast<Transfer *>(user);
    if (t->self->stop_) return 0;
    // Every piece of body moves the deadline forward, so onProgress aborts only when no data has
    // arrived for timeoutMs.
    t->self->deadlineMs_ = nowMs() + t->self->opt_.timeoutMs;
    bool more = t->framer->feed(reinterpret_cast<const uint8_t *>(p), size * n);
    // Returning less than was given makes curl stop with CURLE_WRITE_ERROR, which the describe
    // error check treats as normal.
    if (t->describeOnly && t->framer->sawHeader()) return 0;  // the header is all a describe request wants
    return more ? size * n : 0;
  };
  auto onProgress = +[](void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
    auto *t = static_cast<Transfer *>(user);
    return t->self->stop_ || nowMs() > t->self->deadlineMs_ ? 1 : 0;
  };
  auto request = [&](MmshFramer &framer, bool describe, const std::string &pragmas) {
    HttpOptions o = opt_;
    o.url = url;
    o.userAgent = kPlayerAgent;
    applyTransferOptions(c, o);
    curl_slist *headers = nullptr;
    for (const char *h : {"Accept: */*", kClientGuid}) headers = curl_slist_append(headers, h);
    size_t from = 0;
    while (from < pragmas.size()) {  // one header line each
      size_t nl = pragmas.find('\n', from);
      headers = curl_slist_append(headers, pragmas.substr(from, nl - from).c_str());
      from = nl == std::string::npos ? pragmas.size() : nl + 1;
    }
    // Transfer lives on the stack and is valid only during perform; the header list is detached
    // from the handle before being freed.
    Transfer t{this, &framer, describe};
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    deadlineMs_ = nowMs() + opt_.timeoutMs;
    CURLcode rc = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    return rc;
  };

  // Describe: the header names the streams to ask for.
  MmshFramer describe({[](const uint8_t *, size_t) { return true; }, {}});
  CURLcode rc = request(describe, true,
                        "Pragma: no-cache,rate=1.000000,stream-time=0,stream-offset=0:0,request-context=1,max-duration=0");
  // No header after an OK or a deliberate stop means the body was not MMS framing; otherwise the
  // deadline tells a time-out from curl's own error.
  if (!describe.sawHeader()) {
    *error = rc == CURLE_OK || rc == CURLE_WRITE_ERROR ? BASS_ERROR_FILEFORM
             : nowMs() > deadlineMs_                    ? BASS_ERROR_TIMEOUT
                                                        : transferError(rc);
    curl_easy_cleanup(c);
    return false;
  }
  std::string selection = describe.streamSelection();
  // Each selection entry ends in a space, so counting spaces counts streams.
  size_t streams = size_t(std::count(selection.begin(), selection.end(), ' '));
  // The first ASF bytes switch the source to Streaming; a false return from the ring stops the
  // framer and the transfer.
  MmshFramer play({[this](const uint8_t *p, size_t n) {
                     if (!streamed_) {
                       streamed_ = true;
                       setState(State::Streaming);
                     }
                     if (onAudio_) onAudio_(p, n);
                     return ring_->write(p, n);
                   },
                   [this] { ring_->markCut(); }});
  // Its return code is not examined; success is whether anything streamed.
  request(play, false,
          "Pragma: no-cache,rate=1.000000,request-context=2\nPragma: xPlayStrm=1\nPragma: stream-switch-count=" +
              std::to_string(streams) + "\nPragma: stream-switch-entry=" + selection);
  curl_easy_cleanup(c);
  if (!streamed_) *error = nowMs() > deadlineMs_ ? BASS_ERROR_TIMEOUT : BASS_ERROR_FILEFORM;
  return streamed_;
}

bool MmsSource::playOverTcp(const std::string &url, int *error) {
  AVIOInterruptCB interrupt{&MmsSource::interruptThunk, this};
  AVIOContext *io = nullptr;
  deadlineMs_ = nowMs() + opt_.timeoutMs;
  if (avio_open2(&io, url.c_str(), AVIO_FLAG_READ, &interrupt, nullptr) < 0) {
    *error = nowMs() > deadlineMs_ ? BASS_ERROR_TIMEOUT : BASS_ERROR_FILEOPEN;
    return false;
  }
  // Streaming is declared as soon as the connection opens, before any byte is read.
  streamed_ = true;
  setState(State::Streaming);
  std::vector<uint8_t> buf(16384);
  while (!stop_) {
    deadlineMs_ = nowMs() + opt_.timeoutMs;  // a stalled stream ends after the time-out
    int n = avio_read_partial(io, buf.data(), int(buf.size()));
    // Zero or negative covers end of stream, a read error and an interrupt from the deadline or
    // stop.
    if (n <= 0) break;
    if (onAudio_) onAudio_(buf.data(), size_t(n));
    if (!ring_->write(buf.data(), size_t(n))) break;
  }
  avio_closep(&io);
  // An opened connection counts as played whatever ended the loop, so no later attempt runs.
  return true;
}

void MmsSource::run() {
  auto attempts = mmsAttempts(opt_.url);
  // With no usable attempts the failure is BASS_ERROR_NONET; each attempt may overwrite error.
  int error = attempts.empty() ? BASS_ERROR_NONET : BASS_ERROR_FILEOPEN;
  for (const auto &url : attempts) {
    if (stop_) break;
    {
      std::lock_guard lk(m_);
      effectiveUrl_ = url;
    }
    // HTTP forms go through libcurl, mmst forms through avio; for an mms address a failed HTTP
    // attempt falls through to TCP.
    bool played = url.rfind("http", 0) == 0 ? playOverHttp(url, &error) : playOverTcp(url, &error);
    if (played || stop_) break;
  }
  if (!streamed_) {
    setState(State::Failed, error);
    return;
  }
  // The ring is closed before Ended is set; onEnd is skipped when the end came from a stop
  // request.
  ring_->finishWriting();
  setState(State::Ended);
  if (!stop_ && onEnd_) onEnd_();
}

}  // namespace engine
