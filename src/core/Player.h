#pragma once
// The player session: the two connections to the station (the audible stream
// and the silent one the recorders use), the opening that makes them, and
// the facts about what plays that the window, the desktop's media controls
// and the recorders read.
//
// The opening is a state machine driven by events, never a nested event
// loop: open() frees the old streams and connects on a worker thread
// (Connecting); the result comes back as a queued event; a failure ends in
// Failed with the engine's words; a connection goes to Buffering, where a
// 20 ms timer reads the network buffer and reports its fill until more than
// three quarters are there (or the download ended, which the end position
// reading -1 says: the wait cannot hang); then the syncs are attached, both
// streams start (the silent one at volume 0, behind the record delay line)
// and the state is Playing. A newer open() or close() supersedes an opening
// under way: its streams are freed when they arrive and nothing of it is
// reported.
//
// Facts with one home here: the streams (`PlayStream`, `RecStream`), the
// streams whose syncs are attached (events of any other stream are dropped),
// `IsWmaStream`, the URL opened last (`OpenedStationUrl`), why the last
// opening failed or the station dropped (`StationFailure`), `PlayState`
// (muted by stop/play or not), whether the station is heard (`audible`), the
// volume, and the station line and the title line as shown.
//
// The rest of the session lives here too:
// - the audible stream's title: readPlayTitle() (the window's PlayTitleChanged
//   calls it on every title event and when a station opened) forgets the old
//   tag and the advert state, counts the play (`PlayCount`, announced by
//   playCountChanged), reads the tag into the tag memory `LMDListBox1`
//   (split at a tab: the name, then the raw text), decodes it in the playing
//   station's text mode (decodeForPlayingStation, which copies that mode into
//   `TextMode`), cleans it, shows it as the title line, checks the advert
//   list (`AdvertPlaying`) and starts the delayed volume `Timer6`; then it
//   announces the title with playTitleRead();
// - the record stream's title: readRecTitle() reads it into its own tag
//   memory `LMDListBox5` and hands it, decoded in the same text mode, to the
//   track recorder (nothing for a WMA station or a repeated tag);
// - the delayed volume: Timer6Timer() (on Timer6's tick, the timer stops)
//   sets the audible stream to the advert volume of the settings while an
//   advert plays, else to the wheel's volume; only while PlayState is "play";
// - the CODE button's rule: switchTextMode() flips the playing row between
//   "original" and "utf8" (other modes stay) and gives the title read anew;
// - the playing list and row (`PlayingList`, `PlayingRow`: 1 radio list,
//   2 favourites, 0 none), whose fifth field is the station's text mode;
// - the resume flags (`ResumePlayback`, `ResumeStreamRecord`,
//   `ResumeGroupRecord`: "on", "off", or empty when nothing waits), set by
//   rememberForResume() when the connection is lost and cleared by
//   clearResume() once the reopened station took them over;
// - the station's name: `OpeningStationName` (the name of the station being
//   opened; null when none is known) and `OpenedStationName` (the name of
//   the station that plays, set by setOpenedStationName(); emptied by
//   open()); stationNameForTags() is what the recordings' tags say.
// The title rules read the settings (advert volume, UTF-8 detection) and the
// station lists (text modes, the advert list, the selection) handed over by
// useSettings()/useStationLists(); without them the defaults hold (detection
// on, no playing list, no adverts, the settings' default advert volume).
//
// Every change of what the desktop's media controls show is announced by
// stateChanged().
//
// Threads: a QObject of the UI thread; every verb is called and every signal
// emitted there. The engine's sync callbacks run on engine threads and only
// post an event to the UI thread, where it is dropped unless its stream is
// the current one.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

#include "audio/AudioApi.h"
#include "core/IntervalTimer.h"
#include "storage/Rows.h"

namespace core {

class Settings;
class StationLists;

class Player : public QObject {
  Q_OBJECT
 public:
  enum class Opening { Idle, Connecting, Buffering, Playing, Failed };
  Q_ENUM(Opening)

  explicit Player(QObject *parent = nullptr);
  ~Player() override;  // an opening under way is dropped; the streams stay with the engine

  // ---- Verbs --------------------------------------------------------------
  // Forgets the old streams (their encoders stop with them) and starts
  // connecting to url. An empty url fails like a station that does not answer.
  void open(const QByteArray &url);
  // Frees both streams and supersedes an opening under way (EXTREME RELOAD).
  void close();
  // Supersedes an opening under way and leaves the streams as they are (the
  // shut-down frees them with the audio library).
  void abandonOpening();
  // The audible stream's volume (0..1) the volume wheel asks for: applied
  // now while PlayState is "play", and to every stream opened later.
  void setVolume(float volume);
  float volume() const { return volume_; }
  // The record stream's delay line in seconds (the silence cut): applied now
  // and before every record stream starts.
  void setRecordLag(int seconds);
  // "play", or "stop" while stop/play mutes the station.
  void setPlayState(const QString &state);
  // What the station line and the title line show, for the media controls.
  void setStationLine(const QString &text);
  void setTitleLine(const QString &text);
  // Why the station does not play (empty once it plays).
  void setStationFailure(const QString &text);
  // Whether the station is heard: on once it opened, off while it is muted,
  // opening again, or lost (the streams stay until the next opening).
  void setAudible(bool on);

  // The settings and the station lists the title rules read (not owned;
  // they outlive the player or are handed over as null before they go).
  void useSettings(const Settings *settings) { settings_ = settings; }
  void useStationLists(StationLists *lists) { lists_ = lists; }

  // Reads the audible stream's title (see above) and returns it as shown.
  QString readPlayTitle();
  // Reads the record stream's title into its tag memory `LMDListBox5` and
  // returns it decoded (not cleaned) for the track recorder; nothing for a
  // WMA station (its titles never arm the recorder) or when the tag is the
  // one read last.
  std::optional<QString> readRecTitle();
  // Decodes a raw title in the playing station's text mode (copied into
  // TextMode). A station without a mode (an empty field, or no playing list)
  // gets the UTF-8 reading when its title is UTF-8, unless the detection is
  // switched off; every other mode decodes as it says.
  QString decodeForPlayingStation(const QString &raw);
  // The CODE button: with a selected station and a tag read since the
  // opening, an "original" (or empty) mode becomes "utf8" and "utf8" becomes
  // "original", on the playing row and in TextMode; returns the title read
  // in the new mode (the caller shows it and saves the lists). Nothing
  // happens (nullopt) otherwise.
  std::optional<QString> switchTextMode();
  // The list and row the station plays from.
  void setPlayingRow(int list, int row) {
    PlayingList = list;
    PlayingRow = row;
  }
  Rows *playingStationList() const;
  QString playingStationMode() const;  // the playing row's fifth field
  void setPlayCount(int count);
  // On a lost connection: what is to run again once the station reopens.
  void rememberForResume(bool playback, bool streamRecord, bool groupRecord);
  void clearResume();
  // The name of the station that plays; the station line shows it cleaned.
  void setOpenedStationName(const QString &name);
  QString stationNameForTags() const { return OpenedStationName.isEmpty() ? stationLine_ : OpenedStationName; }
  // Timer6's tick: the delayed volume after a title change.
  void Timer6Timer();

  // ---- Facts --------------------------------------------------------------
  HSTREAM PlayStream = 0, RecStream = 0;
  HSTREAM SyncedPlayStream = 0, SyncedRecStream = 0;
  bool IsWmaStream = false;
  QString OpenedStationUrl;  // as handed to the engine, decoded from the 8-bit code page
  QString StationFailure;
  QString PlayState;
  Opening opening() const { return opening_; }
  // An opening is under way (connecting or buffering).
  bool openingBusy() const { return opening_ == Opening::Connecting || opening_ == Opening::Buffering; }
  int bufferPercent() const { return bufferPercent_; }
  bool audible() const { return audible_; }
  QString stationLine() const { return stationLine_; }
  QString titleLine() const { return titleLine_; }
  qint32 PlayCount = 0;
  qint32 PlayingList = 0, PlayingRow = 0;
  QString TextMode;
  QString ResumePlayback, ResumeStreamRecord, ResumeGroupRecord;
  QString OpenedStationName, OpeningStationName;
  bool AdvertPlaying = false;
  Rows LMDListBox1{QChar('\t')};  // the audible stream's last tag, split at a tab
  Rows LMDListBox5{QChar('\t')};  // the record stream's last tag
  // The delayed volume after a title change (object name "Timer6"; 4000 ms
  // until the track delay sets it).
  IntervalTimer *const Timer6;
  // Counts openings; an opening superseded by a newer one stops quietly.
  quint64 openingGeneration = 0;

  // Connection workers of any player still at work (a superseded opening's
  // worker runs on until its connection attempt ends); tests wait for none
  // before they replace the audio layer.
  static int workersRunning();

  // The buffer poll's period in ms (tests may shorten it).
  static constexpr int kBufferPollMs = 20;

 signals:
  void openingChanged(core::Player::Opening state);
  void buffering(int percent);
  // Both streams play; the syncs are attached.
  void opened();
  void failed(const QString &why);
  // The engine's events of the current streams.
  void playTitleChanged();
  void recTitleChanged();
  void downloadEnded();
  void audibleChanged(bool on);
  void stationLineChanged(const QString &text);
  void playCountChanged(int count);
  // The audible stream's title as readPlayTitle() read it (every read, also
  // of the same title again).
  void playTitleRead(const QString &title);
  void titleLineChanged(const QString &text);
  // Something the desktop's media controls show changed.
  void stateChanged();

 private:
  struct Creation;
  void connected(HSTREAM play, HSTREAM rec, const QString &why);
  void pollBuffer();
  void start();
  void setOpening(Opening s);
  void freeStreams();
  static void titleSync(HSYNC, DWORD channel, DWORD, void *user);
  static void recTitleSync(HSYNC, DWORD channel, DWORD, void *user);
  static void downloadSync(HSYNC, DWORD channel, DWORD, void *user);

  Opening opening_ = Opening::Idle;
  int bufferPercent_ = 0;
  QTimer bufferPoll_;
  float volume_ = 1.0f;
  int recordLag_ = 0;
  bool audible_ = false;
  QString stationLine_, titleLine_;
  const Settings *settings_ = nullptr;
  StationLists *lists_ = nullptr;
};

}  // namespace core
