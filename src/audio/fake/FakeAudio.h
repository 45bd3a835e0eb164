#pragma once
// A scriptable stand-in for the audio layer. Window tests install it with
// setAudioApi(&fake), drive the program's handlers and then look at what the
// program asked for (log, per-stream state) or make things happen (a new
// title, the end of a download, a level) whenever they like.
//
// Thread safety: every AudioApi call and every method below takes one mutex,
// which is never held while a sync callback runs. The plain scripting fields
// (version, initOk, nextMeta, positionScript, createDelay, ...) are read under
// that mutex by the calls; set them before the calls they should affect (for
// example before the click that starts a worker thread). The `log` field is
// written under the mutex too: read it directly only while no call can be in
// flight, otherwise use logCopy() / logged().
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioApi.h"

// One (end, download, current) answer of StreamGetFilePosition.
struct FakePositions {
  QWORD end = 100000;
  QWORD download = 80000;
  QWORD current = 0;
};

struct FakeSync {
  HSYNC handle = 0;
  DWORD type = 0;
  QWORD param = 0;
  SYNCPROC *proc = nullptr;
  void *user = nullptr;
};

struct FakeEncoder {
  HENCODE handle = 0;
  std::string commandLine;  // UTF-8 (converted when started with BASS_UNICODE); spellArguments(argv) for EncodeStartArgs
  std::vector<std::string> arguments;  // EncodeStartArgs: argv as given, program first; empty for EncodeStart
  DWORD flags = 0;
  bool stopped = false;
  bool died = false;  // killEncoder(): the process ended by itself
};

struct FakeStream {
  HSTREAM handle = 0;
  std::string url;
  DWORD flags = 0;
  bool freed = false;
  bool playing = false;
  float volume = 1.0f;
  float encodeLag = 0.0f;  // BASS_ATTRIB_ENCODE_LAG, seconds
  std::vector<FakeSync> syncs;
  std::optional<std::string> meta;     // BASS_TAG_META text; nullopt: no tag
  std::optional<std::string> wmaMeta;  // BASS_TAG_WMA_META text; nullopt: no tag
  std::vector<std::string> wmaTags;    // BASS_TAG_WMA texts; empty: no tag
  std::vector<FakeEncoder> encoders;
  DWORD level = 0;
  std::vector<FakePositions> positions;
  long positionIndex = -1;            // the triple the last END query moved to (-1: none yet)
  std::optional<std::string> proxy;   // the proxy text in effect when the stream was opened; nullopt: direct
  std::string agent;                  // user agent when the stream was opened

  // Convenience for checks.
  bool hasSync(DWORD type) const;
  std::vector<std::string> encoderCommandLines() const;
  std::vector<std::vector<std::string>> encoderArguments() const;  // EncodeStartArgs argument lists, in order
};

class FakeAudio : public AudioApi {
 public:
  FakeAudio() = default;
  FakeAudio(const FakeAudio &) = delete;
  FakeAudio &operator=(const FakeAudio &) = delete;
  ~FakeAudio() override = default;

  // ---- Scripting fields ----
  DWORD version = 0x02040000;
  bool initOk = true;                 // Init fails when false ...
  int initError = BASS_ERROR_DRIVER;  // ... with this error code
  bool noSoundDevice = false;         // Init found no device and plays silently
  bool encodeStartOk = true;          // EncodeStart and EncodeStartArgs fail (BASS_ERROR_CREATE) when false
  int64_t quietCutOffset = 0;         // what EncodeCutQuiet reports as the cut's distance from the present, in frames
  std::chrono::milliseconds createDelay{0};  // StreamCreateURL sleeps this long (mutex not held)
  // Defaults copied into every new stream.
  std::optional<std::string> nextMeta;     // META tag the stream starts with; nullopt: none
  std::vector<std::string> nextWmaTags;    // non-empty: the stream is a WMA stream
  DWORD nextLevel = 0;
  std::vector<FakePositions> positionScript{FakePositions{}};
  // Sync procs are called on the caller's thread, or from a short-lived
  // thread that is joined before the scripting call returns.
  bool fireOnThread = false;
  // When false, the query calls (StreamGetFilePosition, ChannelGetTags,
  // ChannelGetLevel, ErrorGetCode) are not logged.
  bool logQueries = true;

  // Every call in order, e.g. "Init -1 44100", "StreamCreateURL http://x",
  // "ChannelSetSync 3 4", "ChannelSetAttribute 3 2 0.9", "EncodeStart 4 lame.exe ...".
  // EncodeStartArgs logs as "EncodeStart <handle> <spellArguments(argv)>", so
  // a check of the command line holds for either way of starting.
  std::vector<std::string> log;

  // ---- Log ----
  void clearLog();
  std::vector<std::string> logCopy() const;
  bool logged(const std::string &prefix) const;        // some entry starts with prefix
  size_t countLogged(const std::string &prefix) const;  // entries that start with prefix

  // ---- Creation failures ----
  // The next n StreamCreateURL calls fail with error; ErrorGetText then says
  // `text` (the words for the code when empty).
  void failCreations(int n, int error = BASS_ERROR_FILEOPEN, const std::string &text = {});
  void failUrl(const std::string &url);                        // this URL always fails (BASS_ERROR_FILEOPEN)

  // ---- Inspection ----
  std::optional<FakeStream> stream(HSTREAM h) const;  // a copy; nullopt for an unknown handle
  std::vector<HSTREAM> streamHandles() const;         // every stream created, in order
  HSTREAM lastStream() const;                         // the newest stream, 0 when none
  std::optional<DWORD> config(DWORD option) const;    // last SetConfig value
  const void *configPtr(DWORD option) const;          // last SetConfigPtr value
  std::optional<std::string> proxyText() const;       // the proxy text set last (copied); nullopt: direct
  std::string encoderFolder() const;
  bool initialized() const;

  // ---- Events (return false for an unknown or freed stream) ----
  bool setMeta(HSTREAM h, const std::string &text, bool fire = true);     // BASS_SYNC_META
  bool setWmaMeta(HSTREAM h, const std::string &text, bool fire = true);  // BASS_SYNC_WMA_META
  bool endDownload(HSTREAM h);                                            // BASS_SYNC_DOWNLOAD
  bool fireSyncs(HSTREAM h, DWORD syncType);                              // any type
  bool setLevel(HSTREAM h, DWORD level);
  bool setWmaTags(HSTREAM h, const std::vector<std::string> &tags);
  bool setPositions(HSTREAM h, const std::vector<FakePositions> &script);  // restarts the script
  bool killEncoder(HENCODE e);  // the encoder process ends by itself (a full disk, a crash)

  // ---- AudioApi ----
  DWORD GetVersion() override;
  BOOL Init(int device, DWORD freq, DWORD flags, void *window) override;
  BOOL Free() override;
  HPLUGIN PluginLoad(const void *file, DWORD flags) override;
  BOOL SetConfig(DWORD option, DWORD value) override;
  BOOL SetConfigPtr(DWORD option, const void *value) override;
  HSTREAM StreamCreateURL(const char *url, DWORD offset, DWORD flags, DOWNLOADPROC *proc, void *user) override;
  BOOL StreamFree(HSTREAM handle) override;
  QWORD StreamGetFilePosition(HSTREAM handle, DWORD mode) override;
  const char *ChannelGetTags(DWORD handle, DWORD tags) override;
  HSYNC ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user) override;
  BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value) override;
  BOOL ChannelPlay(DWORD handle, BOOL restart) override;
  DWORD ChannelGetLevel(DWORD handle) override;
  int ErrorGetCode() override;
  std::string ErrorGetText() override;
  bool NoSoundDevice() override { return noSoundDevice; }
  HENCODE EncodeStart(DWORD handle, const void *cmdline, DWORD flags, ENCODEPROC *proc, void *user) override;
  HENCODE EncodeStartArgs(DWORD handle, const char *const *argv, DWORD flags, ENCODEPROC *proc, void *user) override;
  BOOL EncodeStop(DWORD handle) override;
  QWORD EncodeCut(DWORD handle, QWORD position) override;
  QWORD EncodeCutQuiet(DWORD handle, QWORD reach, int64_t *offset) override;
  DWORD EncodeIsActive(HENCODE handle) override;
  void SetEncoderFolder(const std::string &utf8Path) override;

 private:
  struct Stream {
    FakeStream state;
    std::string tagBuffer[3];  // what ChannelGetTags last returned: META, WMA, WMA_META
  };

  void append(std::string entry);      // mutex held
  Stream *live(DWORD handle);          // mutex held; null (and error HANDLE) for unknown / freed
  // Mutex held: logs the start and adds the encoder, unless the stream is
  // unknown (HANDLE), `refusal` is an error code, or encodeStartOk is false.
  HENCODE addEncoder(DWORD handle, FakeEncoder e, int refusal);
  bool setTag(HSTREAM h, bool wma, const std::string &text, bool fire);
  void callSyncs(const std::vector<FakeSync> &syncs, HSTREAM h);  // mutex NOT held

  mutable std::mutex mutex_;
  std::map<HSTREAM, Stream> streams_;  // node-based: tag buffers keep their address
  std::vector<HSTREAM> order_;
  HSTREAM nextStream_ = 1;
  HSYNC nextSync_ = 1;
  HENCODE nextEncoder_ = 1;
  HPLUGIN nextPlugin_ = 1;
  int failNext_ = 0;
  int failNextError_ = BASS_ERROR_FILEOPEN;
  std::string failNextText_;
  std::set<std::string> failUrls_;
  std::map<DWORD, DWORD> configs_;
  std::map<DWORD, const void *> configPtrs_;
  std::string agent_;
  std::optional<std::string> proxy_;  // the proxy text set last; nullopt: direct
  std::string encoderFolder_;
  bool initialized_ = false;
};
