/*
 * Implements the engine's handle-based API on top of Output, StreamChannel and EncoderProcess.
 * Each call leaves its result code in the thread-local t_error (and sometimes a detail in
 * t_errorText), which ErrorGetCode and ErrorGetText read back on the same thread. Init opens the
 * output; StreamCreateURL opens a channel and registers it under a new handle; ChannelPlay hands
 * it to the output; encoders attach to a stream and are tracked by encoder handle in encoders_
 * (its stream) and encoderProcesses_ (a weak reference to the process). Streams, syncs and
 * encoders all draw handles from nextHandle_, and m_ guards these maps and the output while
 * opening and shutting down channels happens outside it.
 */
#include "audio/engine/RealAudioEngine.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "audio/engine/CommandLine.h"
#include "audio/engine/Decoder.h"
#include "audio/engine/EncoderFeed.h"
#include "audio/engine/EncoderProcess.h"
#include "audio/engine/Output.h"
#include "audio/engine/StreamChannel.h"

namespace {
// Thread-local, so a failure on one thread never overwrites the code another thread is about to
// read.
thread_local int t_error = BASS_OK;
// The detailed words for t_error when a call knew more than the code says.
thread_local std::string t_errorText;
constexpr size_t kProxyBytes = 99;  // the longest proxy text taken
}  // namespace

RealAudioEngine::RealAudioEngine() = default;

RealAudioEngine::~RealAudioEngine() { Free(); }

// Clearing the text keeps an earlier failure's detail from showing; callers that know more set
// t_errorText after calling fail. The 0 it returns also serves as the null handle for
// handle-returning calls.
BOOL RealAudioEngine::fail(int code) {
  t_error = code;
  t_errorText.clear();
  return 0;
}

// The detail text is left as it is, but ErrorGetText ignores it once the code is BASS_OK.
BOOL RealAudioEngine::ok() {
  t_error = BASS_OK;
  return 1;
}

// Returns a shared copy, so the caller can keep using the channel after the lock is released even
// if StreamFree removes it meanwhile.
std::shared_ptr<engine::StreamChannel> RealAudioEngine::find(DWORD handle) {
  std::lock_guard lk(m_);
  auto it = streams_.find(handle);
  return it == streams_.end() ? nullptr : it->second;
}

DWORD RealAudioEngine::GetVersion() { return (BASSVERSION << 16) | 0x0100; }

BOOL RealAudioEngine::Init(int device, DWORD, DWORD, void *) {
  // A broken pipe to an encoder or a server must never end the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::lock_guard lk(m_);
  if (output_) return fail(BASS_ERROR_ALREADY);
  output_ = engine::Output::open(device == 0);
  const char *env = std::getenv("KESTROVA_AUDIO");
  // True only when a real device was asked for, the output still fell back to null, and the
  // environment did not request null: a device that could not be opened.
  noDevice_ = output_->isNull() && device != 0 && !(env && std::strcmp(env, "null") == 0);
  return ok();
}

bool RealAudioEngine::NoSoundDevice() {
  std::lock_guard lk(m_);
  // False before Init, since output_ is still empty then.
  return output_ && noDevice_;
}

bool RealAudioEngine::nullOutput() const {
  std::lock_guard lk(m_);
  return !output_ || output_->isNull();
}

BOOL RealAudioEngine::Free() {
  std::map<DWORD, std::shared_ptr<engine::StreamChannel>> all;
  std::unique_ptr<engine::Output> out;
  {
    std::lock_guard lk(m_);
    // Everything is taken out under the lock; the slow teardown below runs without it.
    all.swap(streams_);
    encoders_.clear();
    encoderProcesses_.clear();
    out = std::move(output_);
  }
  for (auto &[h, s] : all) {
    // Removing from the output first means render() of that channel has returned for good before
    // shutdown starts.
    if (out) out->remove(s.get());
    s->shutdown();
  }
  // Without an output no stream could have been created, so the lists were empty and this reports
  // that Init never ran (or Free already did).
  if (!out) return fail(BASS_ERROR_INIT);
  out.reset();
  return ok();
}

HPLUGIN RealAudioEngine::PluginLoad(const void *file, DWORD) {
  // The codecs are built in: a plug-in is accepted and nothing is loaded.
  if (!file) return fail(BASS_ERROR_ILLPARAM);
  t_error = BASS_OK;
  return 1;
}

BOOL RealAudioEngine::SetConfig(DWORD option, DWORD value) {
  switch (option) {
    case BASS_CONFIG_NET_TIMEOUT:
      // Timeouts are clamped to 100 ms..10 minutes (50 becomes 100) and buffers to 500..60000 ms.
      timeoutMs_ = int(std::min<DWORD>(std::max<DWORD>(value, 100), 600000));
      return ok();
    case BASS_CONFIG_NET_BUFFER:
      bufferMs_ = int(std::min<DWORD>(std::max<DWORD>(value, 500), 60000));
      return ok();
    case BASS_CONFIG_NET_PLAYLIST:
      followPlaylists_ = value != 0;
      return ok();
    case BASS_CONFIG_NET_PREBUF:
    case BASS_CONFIG_ENCODE_CAST_TIMEOUT:
      return ok();  // accepted; the program does its own buffer wait, and we cast nothing
    default:
      return fail(BASS_ERROR_ILLTYPE);
  }
}

BOOL RealAudioEngine::SetConfigPtr(DWORD option, const void *value) {
  std::lock_guard lk(m_);
  switch (option) {
    case BASS_CONFIG_NET_AGENT: {
      const char *t = static_cast<const char *>(value);
      // At most 1024 bytes of the caller's text are read.
      userAgent_ = t ? std::string(t, strnlen(t, 1024)) : std::string();
      return ok();
    }
    case BASS_CONFIG_NET_PROXY:
    {
      // A copy: no buffer of the caller's is read on another thread later.
      const char *t = static_cast<const char *>(value);
      proxy_ = t ? std::string(t, strnlen(t, kProxyBytes)) : std::string();
      return ok();
    }
    default:
      return fail(BASS_ERROR_ILLTYPE);
  }
}

HSTREAM RealAudioEngine::StreamCreateURL(const char *url, DWORD offset, DWORD flags, DOWNLOADPROC *, void *) {
  if (!url) return fail(BASS_ERROR_ILLPARAM);
  if (offset != 0) return fail(BASS_ERROR_ILLPARAM);  // live streams start where they are
  engine::OpenOptions o;
  // BASS_UNICODE marks UTF-16 text; plain text is read up to 8192 bytes.
  o.url = (flags & BASS_UNICODE) ? engine::utf16ToUtf8(reinterpret_cast<const char16_t *>(url))
                                 : std::string(url, strnlen(url, 8192));
  {
    std::lock_guard lk(m_);
    if (!output_) return fail(BASS_ERROR_INIT);
    o.userAgent = userAgent_;
    o.proxy = proxy_;  // empty: direct
  }
  o.timeoutMs = timeoutMs_;
  o.bufferMs = bufferMs_;
  o.followPlaylists = followPlaylists_;
  auto channel = std::make_shared<engine::StreamChannel>();
  int error = 0;
  // The channel opens outside the lock, so other calls are not held up while it connects. Its
  // detail text is set after fail(), which would otherwise clear it.
  if (!channel->open(o, &error)) {
    channel->shutdown();
    fail(error ? error : BASS_ERROR_FILEOPEN);
    t_errorText = channel->errorText();
    return 0;
  }
  std::lock_guard lk(m_);
  // The lock was released during open, so Free may have run; the channel is then discarded instead
  // of registered.
  if (!output_) {  // freed meanwhile
    channel->shutdown();
    return fail(BASS_ERROR_INIT);
  }
  HSTREAM h = nextHandle_++;
  channel->setHandle(h);
  streams_[h] = channel;
  t_error = BASS_OK;
  return h;
}

BOOL RealAudioEngine::StreamFree(HSTREAM handle) {
  std::shared_ptr<engine::StreamChannel> s;
  {
    std::lock_guard lk(m_);
    auto it = streams_.find(handle);
    if (it == streams_.end()) return fail(BASS_ERROR_HANDLE);
    s = it->second;
    streams_.erase(it);
    // Encoder entries of this stream are dropped so EncodeIsActive reports their handles as
    // unknown.
    for (auto e = encoders_.begin(); e != encoders_.end();) {
      if (e->second != handle) {
        ++e;
        continue;
      }
      encoderProcesses_.erase(e->first);
      e = encoders_.erase(e);
    }
    if (output_) output_->remove(s.get());
  }
  s->shutdown();  // stops the download, the decoder and the stream's encoders
  return ok();
}

QWORD RealAudioEngine::StreamGetFilePosition(HSTREAM handle, DWORD mode) {
  auto s = find(handle);
  // The comma operator records the error and still returns the -1 position.
  if (!s) return fail(BASS_ERROR_HANDLE), QWORD(-1);
  if (mode != BASS_FILEPOS_CURRENT && mode != BASS_FILEPOS_DOWNLOAD && mode != BASS_FILEPOS_END)
    return fail(BASS_ERROR_ILLTYPE), QWORD(-1);
  t_error = BASS_OK;
  return s->filePosition(mode);
}

const char *RealAudioEngine::ChannelGetTags(DWORD handle, DWORD tags) {
  auto s = find(handle);
  if (!s) return fail(BASS_ERROR_HANDLE), nullptr;
  const char *t = s->tags(tags);
  // A tag type the channel does not have yields null and BASS_ERROR_NOTAVAIL.
  t_error = t ? BASS_OK : BASS_ERROR_NOTAVAIL;
  return t;
}

HSYNC RealAudioEngine::ChannelSetSync(DWORD handle, DWORD type, QWORD, SYNCPROC *proc, void *user) {
  auto s = find(handle);
  if (!s) return fail(BASS_ERROR_HANDLE);
  HSYNC h;
  {
    std::lock_guard lk(m_);
    h = nextHandle_++;
  }
  // The handle number is taken even when addSync rejects the type, so that number is simply
  // skipped.
  if (!s->addSync(h, type, proc, user)) return fail(BASS_ERROR_ILLTYPE);
  t_error = BASS_OK;
  return h;
}

BOOL RealAudioEngine::ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  auto s = find(handle);
  if (!s) return fail(BASS_ERROR_HANDLE);
  // NaN fails the comparison too, so it is treated like a negative value and becomes 0.
  if (!(value >= 0.0f)) value = 0.0f;  // also NaN
  if (attrib == BASS_ATTRIB_ENCODE_LAG) {
    // The lag is given in seconds, capped at 4, and turned into frames: 1.5 becomes 1.5 ×
    // kOutputRate frames.
    s->setEncoderLag(size_t(std::min(value, 4.0f) * float(engine::kOutputRate)));
    return ok();
  }
  if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
  s->setVolume(std::min(value, 1.0f));
  return ok();
}

BOOL RealAudioEngine::ChannelPlay(DWORD handle, BOOL) {
  std::shared_ptr<engine::StreamChannel> s;
  {
    std::lock_guard lk(m_);
    auto it = streams_.find(handle);
    if (it == streams_.end()) return fail(BASS_ERROR_HANDLE);
    s = it->second;
    if (!output_) return fail(BASS_ERROR_START);
    // Output::add ignores a source it already has, so playing twice does not mix the stream twice.
    output_->add(s);
  }
  s->play();
  return ok();
}

DWORD RealAudioEngine::ChannelGetLevel(DWORD handle) {
  auto s = find(handle);
  if (!s) return fail(BASS_ERROR_HANDLE), DWORD(-1);
  // The level exists only while the channel plays; otherwise the error is BASS_ERROR_NOPLAY and
  // the result -1.
  if (!s->playing()) return fail(BASS_ERROR_NOPLAY), DWORD(-1);
  t_error = BASS_OK;
  return s->level();
}

int RealAudioEngine::ErrorGetCode() { return t_error; }

std::string RealAudioEngine::ErrorGetText() {
  if (t_error == BASS_OK) return {};
  // The detail recorded by the failing call wins over the generic text for the code.
  return t_errorText.empty() ? audioErrorText(t_error) : t_errorText;
}

HENCODE RealAudioEngine::EncodeStart(DWORD handle, const void *cmdline, DWORD flags, ENCODEPROC *, void *) {
  auto s = find(handle);
  if (!s) return fail(BASS_ERROR_HANDLE);
  if (!cmdline) return fail(BASS_ERROR_ILLPARAM);
  std::string line = (flags & BASS_UNICODE) ? engine::utf16ToUtf8(static_cast<const char16_t *>(cmdline))
                                            : std::string(static_cast<const char *>(cmdline));
  const std::vector<std::string> args = engine::splitCommandLine(line);
  // An empty line or an empty program name cannot be started.
  if (args.empty() || args[0].empty()) return fail(BASS_ERROR_CREATE);
  return startEncoder(handle, args, flags);
}

HENCODE RealAudioEngine::EncodeStartArgs(DWORD handle, const char *const *argv, DWORD flags, ENCODEPROC *, void *) {
  auto s = find(handle);
  if (!s) return fail(BASS_ERROR_HANDLE);
  if (!argv || !argv[0] || !*argv[0]) return fail(BASS_ERROR_ILLPARAM);
  std::vector<std::string> args;
  // Arguments are copied up to the terminating null pointer.
  for (size_t i = 0; argv[i]; ++i) args.emplace_back(argv[i]);
  return startEncoder(handle, args, flags);
}

HENCODE RealAudioEngine::startEncoder(DWORD handle, const std::vector<std::string> &args, DWORD flags) {
  auto s = find(handle);
  if (!s) return fail(BASS_ERROR_HANDLE);
  std::string folder;
  {
    std::lock_guard lk(m_);
    folder = encoderFolder_;
  }
  std::string why;
  // The process starts outside the lock; the stream is looked up again afterwards in case
  // StreamFree ran meanwhile.
  std::shared_ptr<engine::EncoderProcess> enc =
      engine::EncoderProcess::start(args, folder, engine::kOutputRate, engine::kOutputChannels, &why);
  if (!enc) return fail(BASS_ERROR_CREATE);
  std::lock_guard lk(m_);
  if (streams_.find(handle) == streams_.end()) {  // freed meanwhile
    enc->finish(2000);
    return fail(BASS_ERROR_HANDLE);
  }
  s->addEncoder(enc, flags);
  HENCODE h = nextHandle_++;
  // Both maps use the encoder handle as key: one leads to the stream, the other to the process.
  encoders_[h] = handle;
  encoderProcesses_[h] = enc;
  t_error = BASS_OK;
  return h;
}

BOOL RealAudioEngine::EncodeStop(DWORD handle) {
  std::shared_ptr<engine::StreamChannel> s;
  {
    std::lock_guard lk(m_);
    auto e = encoders_.find(handle);
    // Either handle works, and in both cases every encoder of that stream is stopped, not only the
    // one named.
    DWORD channel = e != encoders_.end() ? e->second : handle;  // an encoder handle stops its channel's encoders
    auto it = streams_.find(channel);
    if (it == streams_.end()) return fail(BASS_ERROR_HANDLE);
    s = it->second;
    for (auto i = encoders_.begin(); i != encoders_.end();) {
      if (i->second != channel) {
        ++i;
        continue;
      }
      encoderProcesses_.erase(i->first);
      i = encoders_.erase(i);
    }
  }
  s->stopEncoders();
  return ok();
}

std::shared_ptr<engine::StreamChannel> RealAudioEngine::encoderChannel(DWORD handle) {
  std::lock_guard lk(m_);
  auto e = encoders_.find(handle);
  // Resolves an encoder handle to its stream the same way EncodeStop does; a stream handle is used
  // directly.
  DWORD channel = e != encoders_.end() ? e->second : handle;
  auto it = streams_.find(channel);
  return it == streams_.end() ? nullptr : it->second;
}

void RealAudioEngine::forgetEndedEncoders() {
  std::lock_guard lk(m_);
  // Entries whose process is no longer referenced anywhere are dropped together with their stream
  // mapping.
  for (auto i = encoderProcesses_.begin(); i != encoderProcesses_.end();) {
    if (!i->second.expired()) {
      ++i;
      continue;
    }
    encoders_.erase(i->first);
    i = encoderProcesses_.erase(i);
  }
}

QWORD RealAudioEngine::EncodeCut(DWORD handle, QWORD position) {
  auto s = encoderChannel(handle);
  if (!s) return fail(BASS_ERROR_HANDLE), QWORD(-1);
  // The ended encoders' processes are gone once it returns; EncodeIsActive
  // then reports them stopped by themselves.
  const QWORD at = s->cutEncoders(position == QWORD(-1) ? engine::EncoderFeed::kNow : position);
  forgetEndedEncoders();
  t_error = BASS_OK;
  return at;
}

QWORD RealAudioEngine::EncodeCutQuiet(DWORD handle, QWORD reach, int64_t *offset) {
  auto s = encoderChannel(handle);
  if (!s) return fail(BASS_ERROR_HANDLE), QWORD(-1);
  // Half a minute at most either side: the history holds no more anyway.
  const QWORD at = s->cutEncodersQuiet(size_t(std::min<QWORD>(reach, QWORD(engine::kOutputRate) * 30)), offset);
  forgetEndedEncoders();
  t_error = BASS_OK;
  return at;
}

DWORD RealAudioEngine::EncodeIsActive(HENCODE handle) {
  std::shared_ptr<engine::EncoderProcess> enc;
  {
    std::lock_guard lk(m_);
    auto e = encoderProcesses_.find(handle);
    // Stopped encoders and those of a freed stream are no longer listed.
    if (e == encoderProcesses_.end()) return fail(BASS_ERROR_HANDLE), BASS_ACTIVE_STOPPED;
    enc = e->second.lock();
  }
  t_error = BASS_OK;
  // Playing only while the process is still referenced and reports itself alive.
  return enc && enc->alive() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED;
}

void RealAudioEngine::SetEncoderFolder(const std::string &utf8Path) {
  std::lock_guard lk(m_);
  // Read by startEncoder under the same lock when the next encoder starts.
  encoderFolder_ = utf8Path;
}
