#pragma once
// The track recorder: one file per track heard from its beginning, kept when
// it was wanted (RECORD TRACK, RECORD GROUP, a title from the waiting list)
// and deleted otherwise.
//
// Promises:
// - It is the one place of the track recorder's facts: the title heard on the
//   record stream (TrackTitle, TrackTagTitle, TrackState, RecTitleCount), the
//   recording started last (trackRecordings, TrackFilePath,
//   TrackFileUnfinished, its tags), the keep marks (SavingTrack, the
//   recording's mark, groupRecording()), the counter RecTrackCount, and the
//   track delay Timer3 (its interval set by the owner from the settings).
// - titleChanged() arms Timer3 for a title change; tick() (Timer3) ends the
//   running recording at the record stream's cut, judges the one ended
//   before, and starts the encoders of the new title through the owner's
//   startEncoder with the typed job. A recording is kept (and tagged once its
//   encoders are done) only when it ended whole and was wanted; a recording
//   cut off (station change, reload, exit, lost connection, an encoder that
//   died) leaves no partial file, is not counted, and a wanted title goes back
//   on the waiting list. data/recording.journal follows the running recording.
// - What the window shows comes out as signals: the track LEDs, the
//   "OLD TRACK"/"SAVE WAITING" label, group recording, the counters, messages
//   (message(): the presses' answers; failure(): recorder failures).
//
// Who calls it: the window's handlers (RECORD TRACK, RECORD GROUP, NO RECORD,
// the title change of the record stream, the opening, the lost connection,
// EXTREME RELOAD, the exit) and the encoder results posted back.
// Thread: an object of the UI thread. Encoder starts, cuts and stops run on
// the recorder job thread (Services::jobs) in the order they are handed in.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "audio/AudioApi.h"
#include "core/IntervalTimer.h"
#include "recording/OutputNames.h"
#include "recording/RecordingTags.h"
#include "recording/TrackRecordings.h"

class RecorderJobs;
class RecordingTagger;

namespace core {

class Settings;
class StationLists;

class TrackRecorder : public QObject {
  Q_OBJECT
 public:
  // What the recorder reaches through its owner.
  struct Services {
    // The folder holding "record track/", with its trailing '/'.
    std::function<QString()> recordDir;
    // The application folder (data/recording.journal), with its trailing '/'.
    std::function<QString()> appDir;
    // The record stream now: what the encoders record, and are cut on.
    std::function<HSTREAM()> stream;
    std::function<RecorderJobs &()> jobs;
    std::function<RecordingTagger &()> tagger;
    // Starts the encoder job (format f) on stream from its last cut, off the
    // caller's thread; a failed start comes back through encoderFailed().
    std::function<void(HSTREAM stream, RecordFormat f, const EncoderJob &job, quint64 run)> startEncoder;
    // The station's shown name (folders and files), its name and URL in tags.
    std::function<QString()> station;
    std::function<QString()> tagStation;
    std::function<QString()> url;
    // A title is shown on the face now.
    std::function<bool()> titleShown;
    // The owner looks at its running encoders (one that died cuts its file off).
    std::function<void()> checkEncoders;
    // The record stream's delay line, in seconds.
    std::function<void(int seconds)> setRecordLag;
  };

  enum class LedColor { Keep, Red, Lime };
  static constexpr int kTrackCutReachSeconds = 4;  // the delay line, and the look either side

  TrackRecorder(Services services, const Settings &settings, StationLists &lists, QObject *parent = nullptr);
  ~TrackRecorder() override;

  bool groupRecording() const { return groupRecording_; }
  // Sets the fact without the press's rules (openings, NO RECORD, resets).
  void setGroupRecording(bool on);
  bool exists(const QString &title) const;  // recorded before, in any format
  bool wanted() const;                      // the running recording is to be kept

  // ---- Verbs ----
  void recordTrack();             // RECORD TRACK (playing: the owner checked a station plays)
  void recordGroup(bool on, bool quiet = false);  // RECORD GROUP switched on/off; quiet: a resume
  // A new title on the record stream, decoded as the station's text mode says.
  void titleChanged(const QString &decoded);
  void tick();                    // Timer3: the track delay ran out
  void discardInterrupted();      // the running recording is cut off: its files go
  bool endCompleteTrackInDelay(); // a whole track still in the delay ends and is judged now
  void queueCutOff(bool exactCase = false);
  void judge();                   // the ended recording's verdict
  void judgeAtExit();
  void noRecord();                // NO RECORD switched on
  void encoderFailed(const QString &file, const QString &message);
  void fileLost(const QString &file);
  void fileLeftOver(const QString &file);
  void updateJournal();
  void recoverInterrupted();
  void applyCutLag();
  void hurryCut();
  void setCount(int count);       // RecTrackCount as read from the settings
  void resetTitles();             // a fresh station: no title counted yet

  // ---- State (the names the window used) ----
  IntervalTimer *Timer3;          // the track delay; armed by a title change
  QString TrackFilePath;
  bool TrackFileUnfinished = false;  // the file in TrackFilePath is still being written
  TrackStateKind TrackState = TrackStateKind::Not;
  bool SavingTrack = false;
  bool PendingTrackDiscard = false;
  QString TrackTitle;
  QString TrackTagTitle;          // the same title as the station sent it: the tags'
  qint32 RecTitleCount = 0;
  QString PrevTrackTitle;         // the title whose recording started last
  TrackRecordings trackRecordings;
  RecordingTagSet trackRecordingTagSet;
  quint64 trackRun = 0;           // counts the recorder's runs (older encoders are stale)
  QStringList discardLeftovers;   // files of a cut-off recording not removable yet
  qint32 RecTrackCount = 0;

 signals:
  void trackLeds(core::TrackRecorder::LedColor color, bool lit);
  void trackLabel(const QString &text);  // empty: hidden
  void groupRecordingChanged(bool on);
  void countShown(int shown);            // "RECORD TRACK: n"
  void titleCountChanged(int count);
  void message(const QString &text);
  void failure(const QString &text);
  void waitingListSaveWanted();
  void listCountersChanged();
  // A quiet cut landed offsetMs from its nominal point.
  void quietCut(qint64 offsetMs);

 private:
  void tagWhenEncodersStopped(const QStringList &files, const std::vector<RecordingTagSet> &tags,
                              const std::vector<RecordFormat> &formats);
  Services services_;
  const Settings &settings_;
  StationLists &lists_;
  bool groupRecording_ = false;
};

}  // namespace core
