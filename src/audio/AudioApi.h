#pragma once
// The audio boundary: every call the program makes to play, tag, sync and
// encode a stream. Two implementations sit behind it: the real engine
// (src/audio/engine, libcurl + FFmpeg + PortAudio) and a scriptable test
// double (src/audio/fake). The program calls the BASS_* free functions below,
// which forward to whichever implementation is installed.
#include <cstdint>
#include <string>

using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HSYNC = DWORD;
using HENCODE = DWORD;
using HPLUGIN = DWORD;

// Callbacks. Sync and download callbacks run on engine threads.
typedef void SYNCPROC(HSYNC handle, DWORD channel, DWORD data, void *user);
typedef void DOWNLOADPROC(const void *buffer, DWORD length, void *user);
typedef void ENCODEPROC(HENCODE handle, DWORD channel, const void *buffer, DWORD length, void *user);

constexpr DWORD BASSVERSION = 0x0204;  // high word of BASS_GetVersion()

// Error codes (BASS_ErrorGetCode). Per thread, like errno.
enum : int {
  BASS_OK = 0,
  BASS_ERROR_MEM = 1,        // out of memory
  BASS_ERROR_FILEOPEN = 2,   // could not open: connection refused, unknown host, HTTP error
  BASS_ERROR_DRIVER = 3,     // no output device could be opened
  BASS_ERROR_HANDLE = 5,     // invalid handle
  BASS_ERROR_FORMAT = 6,     // unsupported sample format
  BASS_ERROR_INIT = 8,       // BASS_Init has not been called
  BASS_ERROR_START = 9,      // output not started
  BASS_ERROR_SSL = 10,       // TLS failure (certificate did not verify)
  BASS_ERROR_ALREADY = 14,   // already initialised / already playing
  BASS_ERROR_ILLTYPE = 19,   // unknown tag, sync or attribute type
  BASS_ERROR_ILLPARAM = 20,  // bad parameter
  BASS_ERROR_NOPLAY = 24,    // channel not playing
  BASS_ERROR_NONET = 32,     // no network / bad URL
  BASS_ERROR_CREATE = 33,    // could not create (encoder process failed to start)
  BASS_ERROR_NOTAVAIL = 37,  // requested data not available (no such tag)
  BASS_ERROR_TIMEOUT = 40,   // connection timed out
  BASS_ERROR_FILEFORM = 41,  // not audio / unsupported stream format
  BASS_ERROR_DENIED = 49,    // refused: an encrypted (DRM or AES) stream
  BASS_ERROR_UNKNOWN = -1,
};

// BASS_StreamGetFilePosition modes.
constexpr DWORD BASS_FILEPOS_CURRENT = 0;   // audio bytes consumed by the decoder
constexpr DWORD BASS_FILEPOS_DOWNLOAD = 1;  // audio bytes received
constexpr DWORD BASS_FILEPOS_END = 2;       // network buffer size of a live stream; -1 unknown

// BASS_ChannelGetTags types.
constexpr DWORD BASS_TAG_META = 5;       // ICY text: StreamTitle='...';StreamUrl='...';
constexpr DWORD BASS_TAG_WMA = 8;        // WMA header tags: "key=value\0...\0\0"
constexpr DWORD BASS_TAG_WMA_META = 11;  // WMA mid-stream tag: "caption=..."

// BASS_ChannelSetSync types.
constexpr DWORD BASS_SYNC_META = 4;
constexpr DWORD BASS_SYNC_DOWNLOAD = 7;
constexpr DWORD BASS_SYNC_WMA_META = 0x10101;

// BASS_ChannelSetAttribute.
constexpr DWORD BASS_ATTRIB_VOL = 2;
// Not part of the original boundary: seconds the channel's encoders are fed
// behind its decoder (a delay line, 0 to 4), so EncodeCutQuiet can cut in the
// recent past. Setting it ends a waiting EncodeCutQuiet at once.
constexpr DWORD BASS_ATTRIB_ENCODE_LAG = 0x10400;

// Configuration options.
constexpr DWORD BASS_CONFIG_NET_TIMEOUT = 11;   // ms
constexpr DWORD BASS_CONFIG_NET_BUFFER = 12;    // ms of audio the network buffer holds
constexpr DWORD BASS_CONFIG_NET_PREBUF = 15;    // kept for compatibility; the program waits itself
constexpr DWORD BASS_CONFIG_NET_AGENT = 16;     // pointer: user agent text (copied)
constexpr DWORD BASS_CONFIG_NET_PROXY = 17;     // pointer: proxy text (copied, at most 99 bytes) for the openings that follow; null or empty = direct
constexpr DWORD BASS_CONFIG_NET_PLAYLIST = 21;  // 1: follow .pls/.m3u URLs to their first stream
constexpr DWORD BASS_CONFIG_ENCODE_CAST_TIMEOUT = 0x10300;

// Flags.
constexpr DWORD BASS_STREAM_STATUS = 0x800000;
constexpr DWORD BASS_ENCODE_AUTOFREE = 0x40000;
constexpr DWORD BASS_ENCODE_FROM_CUT = 0x100000;  // EncodeStart: begin at the channel's last cut (EncodeCut)
constexpr DWORD BASS_ENCODE_UNCUT = 0x200000;     // EncodeStart: the encoder runs through cuts (a whole-stream copy)
constexpr DWORD BASS_UNICODE = 0x80000000;  // text arguments are UTF-16 (char16_t)

// BASS_Encode_IsActive results.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;

class AudioApi {
 public:
  virtual ~AudioApi() = default;
  virtual DWORD GetVersion() = 0;
  virtual BOOL Init(int device, DWORD freq, DWORD flags, void *window) = 0;
  virtual BOOL Free() = 0;
  // file: UTF-16 text when flags has BASS_UNICODE, else 8-bit. Our engine has
  // its codecs built in, so loading a plug-in is accepted and does nothing.
  virtual HPLUGIN PluginLoad(const void *file, DWORD flags) = 0;
  virtual BOOL SetConfig(DWORD option, DWORD value) = 0;
  virtual BOOL SetConfigPtr(DWORD option, const void *value) = 0;
  // Blocks until the stream is connected and its format probed, or fails
  // (returns 0, error code set). Safe to call from any thread.
  virtual HSTREAM StreamCreateURL(const char *url, DWORD offset, DWORD flags, DOWNLOADPROC *proc,
                                  void *user) = 0;
  virtual BOOL StreamFree(HSTREAM handle) = 0;
  virtual QWORD StreamGetFilePosition(HSTREAM handle, DWORD mode) = 0;  // (QWORD)-1 on error
  // The returned text stays valid until the next ChannelGetTags call on the
  // same channel and type, or until the stream is freed. Null when absent.
  virtual const char *ChannelGetTags(DWORD handle, DWORD tags) = 0;
  virtual HSYNC ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user) = 0;
  virtual BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value) = 0;
  virtual BOOL ChannelPlay(DWORD handle, BOOL restart) = 0;
  // Peak level of about the last 20 ms: low word left, high word right,
  // 0..32768 each; (DWORD)-1 on error.
  virtual DWORD ChannelGetLevel(DWORD handle) = 0;
  virtual int ErrorGetCode() = 0;
  // cmdline: UTF-16 (char16_t) text when flags has BASS_UNICODE, else UTF-8.
  // The real engine splits it into an argument list (see EncodeStartArgs).
  virtual HENCODE EncodeStart(DWORD handle, const void *cmdline, DWORD flags, ENCODEPROC *proc,
                              void *user) = 0;
  // Not part of the original boundary: as EncodeStart, from an argument list.
  // argv: UTF-8 texts ending with a null pointer, argv[0] the program (the
  // encoder names lame.exe, flac.exe and oggenc2.exe stand for the system's
  // lame, flac and oggenc). Each argument reaches the program exactly as
  // given: no splitting, no quoting, no shell. BASS_UNICODE in flags is
  // ignored. Fails with BASS_ERROR_ILLPARAM for a null or empty argv or an
  // empty program.
  virtual HENCODE EncodeStartArgs(DWORD handle, const char *const *argv, DWORD flags, ENCODEPROC *proc,
                                  void *user) = 0;
  // Ends every encoder on the channel: closes their input and waits (bounded)
  // until each has written its file.
  virtual BOOL EncodeStop(DWORD handle) = 0;
  // Not part of the original boundary: hands the channel's recording from its
  // encoders to the next ones at one decoded frame. The encoders on the
  // channel (all but those started with BASS_ENCODE_UNCUT) get every frame
  // before `position` (frames decoded since the stream opened; (QWORD)-1: the
  // frames decoded up to now) and are ended and waited for (bounded) as by
  // EncodeStop; an encoder started afterwards with BASS_ENCODE_FROM_CUT begins
  // with exactly frame `position`, no gap and no overlap, when it starts
  // within a few seconds. Returns the position used, (QWORD)-1 on error.
  virtual QWORD EncodeCut(DWORD handle, QWORD position) = 0;
  // Not part of the original boundary: as EncodeCut, at the quiet moment
  // between two songs: the middle of the quietest stretch of at least 150 ms
  // within `reach` frames before or after the frame decoded at the call (below
  // -40 dBFS, or 20 dB under the second around it), or that frame itself when
  // none qualifies. Looks back only as far as the channel's encoders have not
  // got yet (see BASS_ATTRIB_ENCODE_LAG). Waits until the decoder has passed
  // the window (bounded; a freed stream or a change of the lag ends the wait
  // with what was decoded). *offset (when not null) gets the cut's distance
  // from the frame decoded at the call, in frames. Returns the position used,
  // (QWORD)-1 on error.
  virtual QWORD EncodeCutQuiet(DWORD handle, QWORD reach, int64_t *offset) = 0;
  // BASS_ACTIVE_PLAYING while the encoder (a handle from EncodeStart) runs;
  // BASS_ACTIVE_STOPPED once it was stopped, its stream freed, or its process
  // ended by itself (it failed: a full disk, a crash). Never blocks.
  virtual DWORD EncodeIsActive(HENCODE handle) = 0;
  // Not part of the original boundary: the folder encoders run in (the
  // application folder), so relative output paths land under it.
  virtual void SetEncoderFolder(const std::string &utf8Path) = 0;
  // Not part of the original boundary: why the last call on this thread
  // failed, in plain words for the user ("connection refused", "host not
  // found", "HTTP 404 Not Found", "not an audio stream", ...), as detailed as
  // the implementation knows; empty after a success. The default gives the
  // words for the error code (audioErrorText).
  virtual std::string ErrorGetText();
  // Not part of the original boundary: true after a successful Init that
  // found no sound device and plays on a silent real-time output instead
  // (false when the silent output was asked for).
  virtual bool NoSoundDevice() { return false; }
};

// An argument list (argv as EncodeStartArgs takes it) spelled as one command
// line for people to read (logs, tests): the texts separated by one space,
// each in double quotes when it is empty or holds a blank (space, tab, CR,
// LF); nothing else is escaped. Never parsed back. Null gives "".
std::string spellArguments(const char *const *argv);

// Plain words for an error code: "timed out", "unsupported stream kind",
// "no sound device", ...; empty for BASS_OK.
std::string audioErrorText(int code);

// The implementation in use. The program installs the real engine at start;
// window tests install the test double. Not owned.
void setAudioApi(AudioApi *api);
AudioApi &audioApi();

inline DWORD BASS_GetVersion() { return audioApi().GetVersion(); }
inline BOOL BASS_Init(int device, DWORD freq, DWORD flags, void *win) { return audioApi().Init(device, freq, flags, win); }
inline BOOL BASS_Free() { return audioApi().Free(); }
inline HPLUGIN BASS_PluginLoad(const void *file, DWORD flags) { return audioApi().PluginLoad(file, flags); }
inline BOOL BASS_SetConfig(DWORD option, DWORD value) { return audioApi().SetConfig(option, value); }
inline BOOL BASS_SetConfigPtr(DWORD option, const void *value) { return audioApi().SetConfigPtr(option, value); }
inline HSTREAM BASS_StreamCreateURL(const char *url, DWORD offset, DWORD flags, DOWNLOADPROC *proc, void *user) {
  return audioApi().StreamCreateURL(url, offset, flags, proc, user);
}
inline BOOL BASS_StreamFree(HSTREAM h) { return audioApi().StreamFree(h); }
inline QWORD BASS_StreamGetFilePosition(HSTREAM h, DWORD mode) { return audioApi().StreamGetFilePosition(h, mode); }
inline const char *BASS_ChannelGetTags(DWORD h, DWORD tags) { return audioApi().ChannelGetTags(h, tags); }
inline HSYNC BASS_ChannelSetSync(DWORD h, DWORD type, QWORD param, SYNCPROC *proc, void *user) {
  return audioApi().ChannelSetSync(h, type, param, proc, user);
}
inline BOOL BASS_ChannelSetAttribute(DWORD h, DWORD attrib, float value) { return audioApi().ChannelSetAttribute(h, attrib, value); }
inline BOOL BASS_ChannelPlay(DWORD h, BOOL restart) { return audioApi().ChannelPlay(h, restart); }
inline DWORD BASS_ChannelGetLevel(DWORD h) { return audioApi().ChannelGetLevel(h); }
inline int BASS_ErrorGetCode() { return audioApi().ErrorGetCode(); }
inline std::string BASS_ErrorGetText() { return audioApi().ErrorGetText(); }
inline HENCODE BASS_Encode_Start(DWORD h, const void *cmd, DWORD flags, ENCODEPROC *proc, void *user) {
  return audioApi().EncodeStart(h, cmd, flags, proc, user);
}
inline HENCODE BASS_Encode_StartArgs(DWORD h, const char *const *argvUtf8, DWORD flags, ENCODEPROC *proc, void *user) {
  return audioApi().EncodeStartArgs(h, argvUtf8, flags, proc, user);
}
inline BOOL BASS_Encode_Stop(DWORD h) { return audioApi().EncodeStop(h); }
inline QWORD BASS_Encode_Cut(DWORD h, QWORD position) { return audioApi().EncodeCut(h, position); }
inline QWORD BASS_Encode_CutQuiet(DWORD h, QWORD reach, int64_t *offset) {
  return audioApi().EncodeCutQuiet(h, reach, offset);
}
inline DWORD BASS_Encode_IsActive(HENCODE h) { return audioApi().EncodeIsActive(h); }
