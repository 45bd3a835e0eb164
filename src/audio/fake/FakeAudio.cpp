/*
 * Implements the scriptable fake audio layer, in which each AudioApi call locks the one mutex,
 * logs itself, finds its stream through live() and records the outcome in a per-thread error code
 * through fail() or ok(). Streams stay in the map for good: freeing only marks them freed, so
 * later calls on the handle fail with BASS_ERROR_HANDLE while inspection still returns their last
 * state. Scripting methods change a stream under the mutex and release it before any sync proc
 * runs, so a proc can call back into the fake without blocking on that mutex. Stream, sync,
 * encoder and plugin handles come from separate counters that start at 1, which keeps 0 free as
 * the failure value.
 */
#include "audio/fake/FakeAudio.h"

#include <QString>

#include <algorithm>
#include <sstream>
#include <thread>

namespace {

// Like the real library: the error code of the last call, per thread.
thread_local int t_error = BASS_OK;
// fail() clears this, so only a scripted creation failure carries its own words; every other error
// falls back to audioErrorText() in ErrorGetText().
thread_local std::string t_errorText;  // the scripted words for t_error

// Returns 0 so a caller can write `return fail(code)` for a failed handle or BOOL;
// pointer-returning calls use `fail(code), nullptr` instead.
int fail(int code) {
  t_error = code;
  t_errorText.clear();
  return 0;
}

// Leaves t_errorText as it is, which does no harm because ErrorGetText() ignores the text while
// t_error is BASS_OK.
template <typename T>
T ok(T value) {
  t_error = BASS_OK;
  return value;
}

// Zero-terminated UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const char16_t *s) { return s ? QString::fromUtf16(s).toStdString() : std::string(); }

// A null pointer gives an empty text, BASS_UNICODE marks UTF-16 that is converted to UTF-8, and
// any other text is taken byte for byte.
std::string text(const void *p, DWORD flags) {
  if (!p) return {};
  if (flags & BASS_UNICODE) return utf16ToUtf8(static_cast<const char16_t *>(p));
  return static_cast<const char *>(p);
}

// Uses the stream's shortest default form, so 0.9 logs as "0.9" rather than std::to_string's
// "0.900000".
std::string formatFloat(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}

}  // namespace

bool FakeStream::hasSync(DWORD type) const {
  for (const auto &s : syncs)
    if (s.type == type) return true;
  return false;
}

// Encoders started with EncodeStart have no arguments and are skipped, so with mixed starts the
// indices here do not match those of encoders.
std::vector<std::vector<std::string>> FakeStream::encoderArguments() const {
  std::vector<std::vector<std::string>> out;
  for (const auto &e : encoders)
    if (!e.arguments.empty()) out.push_back(e.arguments);
  return out;
}

// Unlike encoderArguments(), this has one entry for every encoder, whichever call started it.
std::vector<std::string> FakeStream::encoderCommandLines() const {
  std::vector<std::string> out;
  for (const auto &e : encoders) out.push_back(e.commandLine);
  return out;
}

// ---- Log ----

void FakeAudio::append(std::string entry) { log.push_back(std::move(entry)); }

void FakeAudio::clearLog() {
  std::lock_guard lock(mutex_);
  log.clear();
}

std::vector<std::string> FakeAudio::logCopy() const {
  std::lock_guard lock(mutex_);
  return log;
}

bool FakeAudio::logged(const std::string &prefix) const { return countLogged(prefix) > 0; }

// compare() looks at no more than the entry's own length, so an entry shorter than the prefix
// never matches; an empty prefix matches every entry.
size_t FakeAudio::countLogged(const std::string &prefix) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto &e : log)
    if (e.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

// ---- Scripting ----

void FakeAudio::failCreations(int n, int error, const std::string &text) {
  // Replaces any earlier count rather than adding to it.
  std::lock_guard lock(mutex_);
  failNext_ = n;
  failNextError_ = error;
  failNextText_ = text;
}

// Checked only when no scripted failure count is pending, and against the URL after conversion to
// UTF-8.
void FakeAudio::failUrl(const std::string &url) {
  std::lock_guard lock(mutex_);
  failUrls_.insert(url);
}

// Freed streams are never erased, so they are still returned here, with freed set.
std::optional<FakeStream> FakeAudio::stream(HSTREAM h) const {
  std::lock_guard lock(mutex_);
  auto it = streams_.find(h);
  if (it == streams_.end()) return std::nullopt;
  return it->second.state;
}

std::vector<HSTREAM> FakeAudio::streamHandles() const {
  std::lock_guard lock(mutex_);
  return order_;
}

HSTREAM FakeAudio::lastStream() const {
  std::lock_guard lock(mutex_);
  return order_.empty() ? 0 : order_.back();
}

std::optional<DWORD> FakeAudio::config(DWORD option) const {
  std::lock_guard lock(mutex_);
  auto it = configs_.find(option);
  if (it == configs_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> FakeAudio::proxyText() const {
  std::lock_guard lock(mutex_);
  return proxy_;
}

// Returns the stored pointer itself; only the agent and proxy texts are copied.
const void *FakeAudio::configPtr(DWORD option) const {
  std::lock_guard lock(mutex_);
  auto it = configPtrs_.find(option);
  return it == configPtrs_.end() ? nullptr : it->second;
}

std::string FakeAudio::encoderFolder() const {
  std::lock_guard lock(mutex_);
  return encoderFolder_;
}

bool FakeAudio::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

// Freed streams count as unknown. This writes t_error directly and does not clear t_errorText.
FakeAudio::Stream *FakeAudio::live(DWORD handle) {
  auto it = streams_.find(handle);
  if (it == streams_.end() || it->second.state.freed) {
    t_error = BASS_ERROR_HANDLE;
    return nullptr;
  }
  return &it->second;
}

// Runs without the mutex. With fireOnThread the procs run on a new thread that is joined, so the
// caller still waits until every proc has returned. Each proc receives 0 as its data.
void FakeAudio::callSyncs(const std::vector<FakeSync> &syncs, HSTREAM h) {
  if (syncs.empty()) return;
  auto run = [&syncs, h] {
    for (const auto &s : syncs)
      if (s.proc) s.proc(s.handle, h, 0, s.user);
  };
  bool onThread;
  {
    std::lock_guard lock(mutex_);
    onThread = fireOnThread;
  }
  if (onThread) {
    std::thread t(run);
    t.join();
  } else {
    run();
  }
}

// Copies the matching syncs under the lock and calls them after it is released; a proc that adds
// or removes syncs therefore does not affect this round.
bool FakeAudio::fireSyncs(HSTREAM h, DWORD syncType) {
  std::vector<FakeSync> due;
  {
    std::lock_guard lock(mutex_);
    Stream *s = live(h);
    if (!s) return false;
    for (const auto &sync : s->state.syncs)
      if (sync.type == syncType) due.push_back(sync);
  }
  callSyncs(due, h);
  return true;
}

// With fire false the tag changes silently: the next ChannelGetTags reads the new text, but no
// sync proc runs.
bool FakeAudio::setTag(HSTREAM h, bool wma, const std::string &value, bool fire) {
  {
    std::lock_guard lock(mutex_);
    Stream *s = live(h);
    if (!s) return false;
    (wma ? s->state.wmaMeta : s->state.meta) = value;
  }
  return fire ? fireSyncs(h, wma ? BASS_SYNC_WMA_META : BASS_SYNC_META) : true;
}

bool FakeAudio::setMeta(HSTREAM h, const std::string &value, bool fire) { return setTag(h, false, value, fire); }

bool FakeAudio::setWmaMeta(HSTREAM h, const std::string &value, bool fire) { return setTag(h, true, value, fire); }

// Only runs the download syncs; the stream's position script stays as it is.
bool FakeAudio::endDownload(HSTREAM h) { return fireSyncs(h, BASS_SYNC_DOWNLOAD); }

bool FakeAudio::setLevel(HSTREAM h, DWORD level) {
  std::lock_guard lock(mutex_);
  Stream *s = live(h);
  if (!s) return false;
  s->state.level = level;
  return true;
}

bool FakeAudio::setWmaTags(HSTREAM h, const std::vector<std::string> &tags) {
  std::lock_guard lock(mutex_);
  Stream *s = live(h);
  if (!s) return false;
  s->state.wmaTags = tags;
  return true;
}

// Resetting the index to -1 makes the next END query answer with the first triple.
bool FakeAudio::setPositions(HSTREAM h, const std::vector<FakePositions> &script) {
  std::lock_guard lock(mutex_);
  Stream *s = live(h);
  if (!s) return false;
  s->state.positions = script;
  s->state.positionIndex = -1;
  return true;
}

// ---- AudioApi ----

DWORD FakeAudio::GetVersion() {
  std::lock_guard lock(mutex_);
  append("GetVersion");
  return ok(version);
}

// initOk is tested before initialized_, so a scripted failure wins even over BASS_ERROR_ALREADY.
BOOL FakeAudio::Init(int device, DWORD freq, DWORD, void *) {
  std::lock_guard lock(mutex_);
  append("Init " + std::to_string(device) + " " + std::to_string(freq));
  if (!initOk) return fail(initError);
  if (initialized_) return fail(BASS_ERROR_ALREADY);
  initialized_ = true;
  return ok(1);
}

// Streams, handle counters and configs survive, so handles are not reused after a new Init.
BOOL FakeAudio::Free() {
  std::lock_guard lock(mutex_);
  append("Free");
  for (auto &[h, s] : streams_) {
    s.state.freed = true;
    s.state.playing = false;
    for (auto &e : s.state.encoders) e.stopped = true;
  }
  initialized_ = false;
  return ok(1);
}

// The log entry is written before the null check; a null file logs as "PluginLoad ".
HPLUGIN FakeAudio::PluginLoad(const void *file, DWORD flags) {
  std::lock_guard lock(mutex_);
  append("PluginLoad " + text(file, flags));
  if (!file) return fail(BASS_ERROR_FILEOPEN);
  return ok(nextPlugin_++);
}

BOOL FakeAudio::SetConfig(DWORD option, DWORD value) {
  std::lock_guard lock(mutex_);
  append("SetConfig " + std::to_string(option) + " " + std::to_string(value));
  configs_[option] = value;
  return ok(1);
}

// Only the pointer is stored, but the agent and proxy texts are copied so streams opened later
// record what was in effect.
BOOL FakeAudio::SetConfigPtr(DWORD option, const void *value) {
  std::lock_guard lock(mutex_);
  append("SetConfigPtr " + std::to_string(option));
  configPtrs_[option] = value;
  if (option == BASS_CONFIG_NET_AGENT) agent_ = value ? static_cast<const char *>(value) : "";
  // The proxy text is copied, as the engine does.
  if (option == BASS_CONFIG_NET_PROXY)
    proxy_ = value ? std::optional<std::string>(std::string(static_cast<const char *>(value))) : std::nullopt;
  return ok(1);
}

// Holds the lock only to choose the outcome and to create the stream, so other calls go on during
// createDelay. A pending failure count comes before the URL set: after failCreations(2), the first
// two calls fail with the scripted error and the third succeeds unless its URL was marked by
// failUrl().
HSTREAM FakeAudio::StreamCreateURL(const char *url, DWORD, DWORD flags, DOWNLOADPROC *, void *) {
  std::string u = text(url, flags);
  int error = BASS_OK;
  std::string why;
  std::chrono::milliseconds delay;
  {
    std::lock_guard lock(mutex_);
    append("StreamCreateURL " + u);
    if (failNext_ > 0) {
      --failNext_;
      error = failNextError_;
      why = failNextText_;
    } else if (!url || failUrls_.count(u)) {
      error = BASS_ERROR_FILEOPEN;
    }
    delay = createDelay;
  }
  // Applies to failures and successes alike.
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  if (error != BASS_OK) {
    // The error is set here, after the sleep, on the caller's thread, because t_error is
    // thread-local.
    fail(error);
    // Set after fail(), which would otherwise clear the scripted words.
    t_errorText = why;
    return 0;
  }

  // Another creation can take the lock between the two sections, so handle order follows this
  // second lock and can differ from the log order. The next* fields are copied now, so changing
  // them later leaves existing streams alone.
  std::lock_guard lock(mutex_);
  HSTREAM h = nextStream_++;
  Stream &s = streams_[h];
  s.state.handle = h;
  s.state.url = u;
  s.state.flags = flags;
  s.state.meta = nextMeta;
  s.state.wmaTags = nextWmaTags;
  s.state.level = nextLevel;
  s.state.positions = positionScript;
  s.state.agent = agent_;
  s.state.proxy = proxy_;
  order_.push_back(h);
  return ok(h);
}

// A second StreamFree on the same handle is still logged but fails with BASS_ERROR_HANDLE.
BOOL FakeAudio::StreamFree(HSTREAM handle) {
  std::lock_guard lock(mutex_);
  append("StreamFree " + std::to_string(handle));
  Stream *s = live(handle);
  if (!s) return 0;
  s->state.freed = true;
  s->state.playing = false;
  for (auto &e : s->state.encoders) e.stopped = true;  // freeing a stream ends its encoders
  return ok(1);
}

// Only an END query moves through the script, and it stays on the last triple once it gets there.
// DOWNLOAD and CURRENT read the triple that END reached. With two triples: END→0, DOWNLOAD→0,
// END→1, END→1. An empty script answers -1 for END and 0 for the others.
QWORD FakeAudio::StreamGetFilePosition(HSTREAM handle, DWORD mode) {
  std::lock_guard lock(mutex_);
  if (logQueries) append("StreamGetFilePosition " + std::to_string(handle) + " " + std::to_string(mode));
  Stream *s = live(handle);
  if (!s) return QWORD(-1);
  FakeStream &st = s->state;
  if (mode != BASS_FILEPOS_END && mode != BASS_FILEPOS_DOWNLOAD && mode != BASS_FILEPOS_CURRENT) {
    fail(BASS_ERROR_ILLPARAM);
    return QWORD(-1);
  }
  if (st.positions.empty()) return ok(mode == BASS_FILEPOS_END ? QWORD(-1) : QWORD(0));
  if (mode == BASS_FILEPOS_END && st.positionIndex + 1 < long(st.positions.size())) ++st.positionIndex;
  // Before any END query the index is -1, so this reads the first triple.
  const FakePositions &p = st.positions[size_t(std::max(st.positionIndex, 0L))];
  switch (mode) {
    case BASS_FILEPOS_END: return ok(p.end);
    case BASS_FILEPOS_DOWNLOAD: return ok(p.download);
    default: return ok(p.current);
  }
}

// Each tag kind has its own buffer in a map node that does not move. A returned pointer stays
// valid until the same kind is queried again on that stream.
const char *FakeAudio::ChannelGetTags(DWORD handle, DWORD tags) {
  std::lock_guard lock(mutex_);
  if (logQueries) append("ChannelGetTags " + std::to_string(handle) + " " + std::to_string(tags));
  Stream *s = live(handle);
  if (!s) return nullptr;
  const FakeStream &st = s->state;
  switch (tags) {
    case BASS_TAG_META:
      if (!st.meta) return fail(BASS_ERROR_NOTAVAIL), nullptr;
      s->tagBuffer[0] = *st.meta;
      return ok(s->tagBuffer[0].c_str());
    case BASS_TAG_WMA: {
      if (st.wmaTags.empty()) return fail(BASS_ERROR_NOTAVAIL), nullptr;
      std::string list;
      for (const auto &t : st.wmaTags) {
        list += t;
        list += '\0';
      }
      list += '\0';  // c_str() adds one more: the list ends with an empty text either way
      s->tagBuffer[1] = std::move(list);
      return ok(s->tagBuffer[1].c_str());
    }
    case BASS_TAG_WMA_META:
      if (!st.wmaMeta) return fail(BASS_ERROR_NOTAVAIL), nullptr;
      s->tagBuffer[2] = *st.wmaMeta;
      return ok(s->tagBuffer[2].c_str());
    default:
      return fail(BASS_ERROR_ILLTYPE), nullptr;
  }
}

HSYNC FakeAudio::ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user) {
  std::lock_guard lock(mutex_);
  append("ChannelSetSync " + std::to_string(handle) + " " + std::to_string(type));
  Stream *s = live(handle);
  if (!s) return 0;
  // Only these three sync types are accepted; param is stored but never used when syncs fire.
  if (type != BASS_SYNC_META && type != BASS_SYNC_DOWNLOAD && type != BASS_SYNC_WMA_META) return fail(BASS_ERROR_ILLTYPE);
  if (!proc) return fail(BASS_ERROR_ILLPARAM);
  FakeSync sync{nextSync_++, type, param, proc, user};
  s->state.syncs.push_back(sync);
  return ok(sync.handle);
}

// The call is logged before the handle is checked, and the volume is stored without a range check.
BOOL FakeAudio::ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  std::lock_guard lock(mutex_);
  append("ChannelSetAttribute " + std::to_string(handle) + " " + std::to_string(attrib) + " " + formatFloat(value));
  Stream *s = live(handle);
  if (!s) return 0;
  if (attrib == BASS_ATTRIB_ENCODE_LAG) {
    s->state.encodeLag = value;
    return ok(1);
  }
  if (attrib != BASS_ATTRIB_VOL) return fail(BASS_ERROR_ILLTYPE);
  s->state.volume = value;
  return ok(1);
}

BOOL FakeAudio::ChannelPlay(DWORD handle, BOOL) {
  std::lock_guard lock(mutex_);
  append("ChannelPlay " + std::to_string(handle));
  Stream *s = live(handle);
  if (!s) return 0;
  s->state.playing = true;
  return ok(1);
}

DWORD FakeAudio::ChannelGetLevel(DWORD handle) {
  std::lock_guard lock(mutex_);
  if (logQueries) append("ChannelGetLevel " + std::to_string(handle));
  Stream *s = live(handle);
  if (!s) return DWORD(-1);
  return ok(s->state.level);
}

// Reads this thread's error; the mutex is taken only for the log entry.
int FakeAudio::ErrorGetCode() {
  std::lock_guard lock(mutex_);
  if (logQueries) append("ErrorGetCode");
  return t_error;
}

// Takes no lock and writes no log entry; it reads thread-local state only.
std::string FakeAudio::ErrorGetText() {
  if (t_error == BASS_OK) return {};
  return t_errorText.empty() ? audioErrorText(t_error) : t_errorText;
}

// The checks run in order: handle, refusal, then encodeStartOk. The log entry is written even when
// the start fails, and only a started encoder draws a handle.
HENCODE FakeAudio::addEncoder(DWORD handle, FakeEncoder e, int refusal) {
  append("EncodeStart " + std::to_string(handle) + " " + e.commandLine);
  Stream *s = live(handle);
  if (!s) return 0;
  if (refusal != BASS_OK) return fail(refusal);
  if (!encodeStartOk) return fail(BASS_ERROR_CREATE);
  e.handle = nextEncoder_++;
  s->state.encoders.push_back(e);
  return ok(e.handle);
}

HENCODE FakeAudio::EncodeStart(DWORD handle, const void *cmdline, DWORD flags, ENCODEPROC *, void *) {
  std::lock_guard lock(mutex_);
  FakeEncoder e;
  e.commandLine = text(cmdline, flags);
  e.flags = flags;
  // A null or empty command line is refused with BASS_ERROR_CREATE.
  const int refusal = cmdline && !e.commandLine.empty() ? BASS_OK : BASS_ERROR_CREATE;
  return addEncoder(handle, std::move(e), refusal);
}

HENCODE FakeAudio::EncodeStartArgs(DWORD handle, const char *const *argv, DWORD flags, ENCODEPROC *, void *) {
  std::lock_guard lock(mutex_);
  FakeEncoder e;
  e.commandLine = spellArguments(argv);
  for (size_t i = 0; argv && argv[i]; ++i) e.arguments.emplace_back(argv[i]);
  e.flags = flags;
  // An empty argv, or an empty program name, is refused with BASS_ERROR_ILLPARAM.
  const int refusal = !e.arguments.empty() && !e.arguments[0].empty() ? BASS_OK : BASS_ERROR_ILLPARAM;
  return addEncoder(handle, std::move(e), refusal);
}

// Takes the stream's handle and stops every encoder on that stream.
BOOL FakeAudio::EncodeStop(DWORD handle) {
  std::lock_guard lock(mutex_);
  append("EncodeStop " + std::to_string(handle));
  Stream *s = live(handle);
  if (!s) return 0;
  for (auto &e : s->state.encoders) e.stopped = true;
  return ok(1);
}

// Encoders flagged BASS_ENCODE_UNCUT keep running. EncodeCut(3, 5000) logs "EncodeCut 3 5000" and
// returns 5000; with position -1 it logs "EncodeCut 3" and returns 0.
QWORD FakeAudio::EncodeCut(DWORD handle, QWORD position) {
  std::lock_guard lock(mutex_);
  append("EncodeCut " + std::to_string(handle) + (position == QWORD(-1) ? std::string() : " " + std::to_string(position)));
  Stream *s = live(handle);
  if (!s) return QWORD(-1);
  for (auto &e : s->state.encoders)
    if (!(e.flags & BASS_ENCODE_UNCUT)) e.stopped = true;
  ok(1);
  return position == QWORD(-1) ? 0 : position;
}

QWORD FakeAudio::EncodeCutQuiet(DWORD handle, QWORD reach, int64_t *offset) {
  std::lock_guard lock(mutex_);
  append("EncodeCutQuiet " + std::to_string(handle) + " " + std::to_string(reach));
  Stream *s = live(handle);
  if (!s) return QWORD(-1);
  for (auto &e : s->state.encoders)
    if (!(e.flags & BASS_ENCODE_UNCUT)) e.stopped = true;
  // Writes quietCutOffset only when the caller passes a place for it; the call always returns 0.
  if (offset) *offset = quietCutOffset;
  ok(1);
  return 0;
}

// Searches every stream, freed ones included. An encoder is active only while its stream is live
// and it is neither stopped nor died. An unknown handle reports stopped and sets
// BASS_ERROR_HANDLE.
DWORD FakeAudio::EncodeIsActive(HENCODE handle) {
  std::lock_guard lock(mutex_);
  if (logQueries) append("EncodeIsActive " + std::to_string(handle));
  for (auto &[h, s] : streams_)
    for (const FakeEncoder &e : s.state.encoders)
      if (e.handle == handle) return ok(DWORD(!s.state.freed && !e.stopped && !e.died ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED));
  return fail(BASS_ERROR_HANDLE), BASS_ACTIVE_STOPPED;
}

// Sets died without stopped and writes no log entry; it returns false when no stream holds the
// handle.
bool FakeAudio::killEncoder(HENCODE handle) {
  std::lock_guard lock(mutex_);
  for (auto &[h, s] : streams_)
    for (FakeEncoder &e : s.state.encoders)
      if (e.handle == handle) {
        e.died = true;
        return true;
      }
  return false;
}

void FakeAudio::SetEncoderFolder(const std::string &utf8Path) {
  std::lock_guard lock(mutex_);
  append("SetEncoderFolder " + utf8Path);
  encoderFolder_ = utf8Path;
}
