/*
 * Downloads a plain HTTP or ICY radio stream on its own thread through one libcurl handle. run()
 * sets the transfer up and blocks in curl_easy_perform; onHeader records bitrate, metadata
 * interval and content type under m_ as headers arrive, and the first body chunk goes to
 * beginBody, which decides between collecting a playlist, refusing a web page or streaming. Audio
 * then passes through an IcySplitter whose callbacks write sound into the ring and report metadata
 * with its offset. When the transfer ends, run maps the outcome to a State and a plain error text.
 */
#include "audio/engine/HttpSource.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "audio/AudioApi.h"
#include "audio/engine/IcySplitter.h"
#include "audio/engine/PlaylistUrl.h"

namespace engine {
namespace {

// libcurl's global setup runs at most once for all HttpSource objects.
std::once_flag g_curlInit;

std::string lowerCopy(std::string s) {
  for (auto &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Strips control bytes and spaces at both ends, including the CR LF that ends each header line.
std::string trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return std::string(s);
}

// Reads at most six leading digits, so the value stays below 1,000,000; e.g. 128;x gives 128 and a
// non-digit start gives 0.
int leadingInt(std::string_view s) {
  int n = 0, digits = 0;
  for (char c : s) {
    if (c < '0' || c > '9' || digits >= 6) break;
    n = n * 10 + (c - '0');
    ++digits;
  }
  return n;
}

// Bad addresses count as no network, every TLS failure as BASS_ERROR_SSL, and anything unlisted as
// a failed open.
int mapCurlError(CURLcode rc) {
  switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return BASS_ERROR_NONET;
    case CURLE_OPERATION_TIMEDOUT:
      return BASS_ERROR_TIMEOUT;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
      return BASS_ERROR_SSL;
    case CURLE_OUT_OF_MEMORY:
      return BASS_ERROR_MEM;
    default:
      return BASS_ERROR_FILEOPEN;  // refused, unknown host, HTTP error, redirect loop, reset
  }
}

// The plain words for a failed transfer.
std::string curlFailureText(CURLcode rc, long httpCode) {
  // A listed HTTP status gets its phrase, e.g. 404 gives HTTP 404 Not Found while 418 gives just
  // HTTP 418; TLS failures share one text and other codes fall back to libcurl's own message.
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
      return "connection refused";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "host not found";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "proxy not found";
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out";
    case CURLE_HTTP_RETURNED_ERROR: {
      static const std::pair<long, const char *> phrases[] = {
          {400, "Bad Request"},  {401, "Unauthorized"},          {403, "Forbidden"},
          {404, "Not Found"},    {410, "Gone"},                  {500, "Internal Server Error"},
          {502, "Bad Gateway"},  {503, "Service Unavailable"},   {504, "Gateway Timeout"}};
      std::string text = "HTTP " + std::to_string(httpCode);
      for (const auto &[code, phrase] : phrases)
        if (code == httpCode) text += std::string(" ") + phrase;
      return text;
    }
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "not a valid address";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return "connection closed by the server";
    default:
      break;
  }
  if (mapCurlError(rc) == BASS_ERROR_SSL) return "secure connection failed";
  return curl_easy_strerror(rc);
}

}  // namespace

// Every request allows only http and https, for redirects too, up to maxRedirects hops, verifies
// peer and host certificates, fails on HTTP status 400 and up, and uses no signals since it runs
// on a worker thread. libcurl bounds only the connect phase; idle time is watched by the progress
// callbacks.
void applyTransferOptions(void *curl, const HttpOptions &o) {
  CURL *c = static_cast<CURL *>(curl);
  curl_easy_setopt(c, CURLOPT_URL, o.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(o.maxRedirects));
  curl_easy_setopt(c, CURLOPT_USERAGENT, o.userAgent.c_str());
  // Empty proxy text = direct, and environment proxies are not used either.
  curl_easy_setopt(c, CURLOPT_PROXY, o.proxy.c_str());
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(o.timeoutMs));
  curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
}

int transferError(int curlCode) { return mapCurlError(CURLcode(curlCode)); }

HttpSource::HttpSource(std::shared_ptr<ByteRing> ring, HttpOptions options, MetaFn onMeta, EndFn onEnd)
    : ThreadedSource(std::move(ring)), opt_(std::move(options)), onMeta_(std::move(onMeta)), onEnd_(std::move(onEnd)) {}

HttpSource::~HttpSource() { stop(); }

void HttpSource::start() {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // The clocks start here so the time-out before the first byte counts from the start.
  startedAt_ = lastData_ = std::chrono::steady_clock::now();
  startThread("kes-download");
}

std::string HttpSource::playlistBody() const {
  std::lock_guard lk(m_);
  return playlist_;
}
std::string HttpSource::effectiveUrl() const {
  std::lock_guard lk(m_);
  return effectiveUrl_;
}
int HttpSource::bitrateKbps() const {
  std::lock_guard lk(m_);
  return bitrate_;
}
std::string HttpSource::contentType() const {
  std::lock_guard lk(m_);
  return contentType_;
}

size_t HttpSource::onHeaderThunk(char *p, size_t size, size_t n, void *self) {
  return static_cast<HttpSource *>(self)->onHeader(p, size * n);
}
size_t HttpSource::onBodyThunk(char *p, size_t size, size_t n, void *self) {
  return static_cast<HttpSource *>(self)->onBody(reinterpret_cast<const uint8_t *>(p), size * n);
}
int HttpSource::onProgressThunk(void *self, long long, long long, long long, long long) {
  return static_cast<HttpSource *>(self)->onProgress();
}

// Called once per header line. A status line starts a new response, as after each redirect, so
// values from the previous one are cleared; ICY covers servers answering with an ICY status line.
size_t HttpSource::onHeader(const char *p, size_t n) {
  std::string_view line(p, n);
  if (line.size() >= 5 && (line.substr(0, 5) == "HTTP/" || line.substr(0, 4) == "ICY ")) {
    // A new response (after a redirect): forget what the previous one said.
    std::lock_guard lk(m_);
    bitrate_ = 0;
    metaint_ = 0;
    contentType_.clear();
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  // Names compare without case; values keep theirs.
  std::string name = lowerCopy(trimmed(line.substr(0, colon)));
  std::string value = trimmed(line.substr(colon + 1));
  std::lock_guard lk(m_);
  if (name == "icy-metaint") {
    metaint_ = parseIcyMetaint(value);
  } else if (name == "icy-br") {
    // Bitrates outside 8 to 10000 kbit/s are ignored.
    int br = leadingInt(value);
    if (br >= 8 && br <= 10000) bitrate_ = br;
  } else if (name == "ice-audio-info" && bitrate_ == 0) {
    std::string v = lowerCopy(value);
    size_t at = v.find("bitrate=");
    if (at != std::string::npos) {
      int br = leadingInt(std::string_view(v).substr(at + 8));
      if (br >= 8 && br <= 10000) bitrate_ = br;
    }
  } else if (name == "content-type") {
    contentType_ = value.substr(0, 200);
  }
  return n;
}

// Runs on the first body chunk, when the final response's headers are all in, so the effective URL
// taken here is the one after redirects.
bool HttpSource::beginBody(const uint8_t *p, size_t n) {
  CURL *c = static_cast<CURL *>(curl_);
  char *eff = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &eff);
  std::string ct;
  uint32_t metaint;
  {
    std::lock_guard lk(m_);
    effectiveUrl_ = eff ? eff : opt_.url;
    ct = lowerCopy(contentType_);
    metaint = metaint_;
  }
  // A playlist by its type or its address, or by its first bytes whatever its type says.
  std::string_view first(reinterpret_cast<const char *>(p), std::min<size_t>(n, 16));
  // A UTF-8 byte order mark is skipped before looking for #EXTM3U.
  if (first.substr(0, 3) == "\xEF\xBB\xBF") first.remove_prefix(3);
  if (opt_.detectPlaylists && (isPlaylistResponse(effectiveUrl_, ct) || first.substr(0, 7) == "#EXTM3U")) {
    isPlaylist_ = true;
    return true;
  }
  if (ct.rfind("text/html", 0) == 0 || ct.rfind("application/xhtml", 0) == 0) {
    refused_ = true;  // a web page, not audio
    return false;
  }
  int kbps = bitrateKbps();
  // Sizes the ring to bufferMs of audio: kbit/s times 125 is bytes per second, so 128 kbit/s and
  // 5000 ms give 80000 bytes, never below 8192.
  if (kbps > 0) ring_->setCapacity(std::max<size_t>(8192, size_t(kbps) * 125 * size_t(opt_.bufferMs) / 1000));
  splitter_ = std::make_unique<IcySplitter>(
      metaint,
      [this](const uint8_t *d, size_t len) {
        if (onAudio_) onAudio_(d, len);
        ring_->write(d, len);
      },
      [this](std::string text, uint64_t offset) {
        if (onMeta_) onMeta_(std::move(text), offset);
      });
  setState(State::Streaming);
  return true;
}

// Returning fewer bytes than given makes libcurl abort; that is how a stop, a refusal or a full
// playlist ends the transfer.
size_t HttpSource::onBody(const uint8_t *p, size_t n) {
  if (stop_) return 0;
  if (!bodyStarted_) {
    bodyStarted_ = true;
    if (!beginBody(p, n)) return 0;
  }
  if (isPlaylist_) {
    std::lock_guard lk(m_);
    // Example: 100 bytes of room and a 300-byte chunk keep 100 and return 0, ending with
    // CURLE_WRITE_ERROR, which run accepts. A body filling the room exactly also stops, leaving
    // the text at the cap.
    size_t room = kMaxPlaylistBytes - std::min(kMaxPlaylistBytes, playlist_.size());
    playlist_.append(reinterpret_cast<const char *>(p), std::min(room, n));
    return room > n ? n : 0;  // stop reading once we have enough
  }
  splitter_->feed(p, n);
  lastData_ = std::chrono::steady_clock::now();
  return stop_ ? 0 : n;
}

int HttpSource::onProgress() {
  if (stop_) return 1;
  auto now = std::chrono::steady_clock::now();
  auto limit = std::chrono::milliseconds(opt_.timeoutMs);
  // Before the body, the limit runs from start(), covering connect and headers; afterwards from
  // the last audio chunk.
  if (!bodyStarted_ ? now - startedAt_ > limit : now - lastData_ > limit) {
    timedOut_ = true;
    return 1;
  }
  return 0;
}

void HttpSource::run() {
  CURL *c = curl_easy_init();
  if (!c) {
    setState(State::Failed, BASS_ERROR_MEM);
    return;
  }
  curl_ = c;
  // Icy-MetaData: 1 asks the server to interleave metadata; the alias lets libcurl accept ICY 200
  // OK as a status line.
  curl_slist *headers = curl_slist_append(nullptr, "Icy-MetaData: 1");
  curl_slist *aliases = curl_slist_append(nullptr, "ICY 200 OK");
  char errbuf[CURL_ERROR_SIZE] = {};
  applyTransferOptions(c, opt_);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_HTTP200ALIASES, aliases);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &HttpSource::onHeaderThunk);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &HttpSource::onBodyThunk);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &HttpSource::onProgressThunk);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

  CURLcode rc = curl_easy_perform(c);

  State end;
  int error = 0;
  std::string why;
  // A playlist counts as read when some text arrived and the transfer finished or was cut by the
  // size cap.
  if (isPlaylist_) {
    bool gotSome;
    {
      std::lock_guard lk(m_);
      gotSome = !playlist_.empty();
    }
    end = gotSome && (rc == CURLE_OK || rc == CURLE_WRITE_ERROR) ? State::Playlist : State::Failed;
    error = timedOut_ ? BASS_ERROR_TIMEOUT : BASS_ERROR_FILEOPEN;
    why = timedOut_ ? "timed out" : "the playlist could not be read";
  } else if (splitter_) {
    end = State::Ended;  // the body streamed, whatever ended it
  } else {
    // Nothing streamed: the cause is chosen in order of a refused web page, the idle time-out, an
    // empty body, then libcurl's error with the HTTP status.
    end = State::Failed;
    if (refused_)
      error = BASS_ERROR_FILEFORM, why = "not an audio stream";
    else if (timedOut_)
      error = BASS_ERROR_TIMEOUT, why = "timed out";
    else if (rc == CURLE_OK)
      error = BASS_ERROR_FILEFORM, why = "no audio received";  // an empty body
    else {
      long httpCode = 0;
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &httpCode);
      error = mapCurlError(rc);
      why = curlFailureText(rc, httpCode);
    }
  }
  // curl_ is cleared before the handle is freed; the header lists outlive the handle, which uses
  // them until cleanup.
  curl_ = nullptr;
  curl_easy_cleanup(c);
  curl_slist_free_all(headers);
  curl_slist_free_all(aliases);
  // The ring is finished before the state changes, and onEnd_ is skipped when the download was
  // stopped.
  if (end == State::Ended) ring_->finishWriting();
  if (end == State::Failed) {
    std::lock_guard lk(m_);
    errorText_ = why;
  }
  setState(end, error);
  if (end == State::Ended && !stop_ && onEnd_) onEnd_();
}

}  // namespace engine
