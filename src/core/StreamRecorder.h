#pragma once
// RECORD STREAM: the recording of the audible stream into one file per
// checked format, with its CUE sheet.
//
// Promises:
// - recording() is the one place that says whether a stream recording runs
//   (its seconds timer Timer8 runs exactly then); recordingChanged(true) at
//   every start, recordingChanged(false) at every stop.
// - start() names the recording "<station>/<date>-<time>-<station>" (a start
//   within the second of the last one gets the next second), counts it
//   (RecStreamCount, countChanged), writes its sheet with track 01 and has
//   the encoders started through the owner's startEncoder.
// - titleChanged() adds a CUE entry for a new title (timed at the seconds
//   plus the track delay given) and rewrites the sheet, at most once a
//   second; the last state is always written, and stop() writes a rewrite
//   still waiting. Past 99 tracks the entries go on in "<name>-2.cue" ...
// - A recording none of whose encoders could start ends, is not counted and
//   leaves no sheet and no empty audio file; one whose last encoder died
//   ends, its sheet ending there. The stopped recording's files get their
//   tags once their encoders are done.
// - Failures for the user come out as message() with the text to show.
//
// Who calls it: the window's handlers (RECORD STREAM, NO RECORD, the
// opening, the lost connection, the title change, the watch on running
// encoders) and the start results the recorder jobs post back.
// Thread: an object of the UI thread. Encoder stops, CUE writes and file
// removals run on the recorder job thread (Services::jobs) in the order they
// are handed in; a CUE write failure comes back as a queued message.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "audio/AudioApi.h"
#include "core/IntervalTimer.h"
#include "recording/OutputNames.h"
#include "storage/Rows.h"

class QTimer;
class RecorderJobs;
class RecordingTagger;

namespace core {

class StreamRecorder : public QObject {
  Q_OBJECT
 public:
  // What the recorder reaches through its owner.
  struct Services {
    // The folder holding "record stream/", with its trailing '/'.
    std::function<QString()> recordDir;
    // The audible stream now: what the encoders record, and stop on.
    std::function<HSTREAM()> stream;
    // The job thread for encoder stops and file writes, and the tagger.
    std::function<RecorderJobs &()> jobs;
    std::function<RecordingTagger &()> tagger;
    // Starts the encoder job (format f) on stream, off the caller's thread;
    // its output file is relative to the record folder. A start that fails
    // is reported back through encoderFailed(run, message).
    std::function<void(HSTREAM stream, RecordFormat f, const EncoderJob &job, quint64 run)> startEncoder;
  };

  // What a recording starts from: the settings and the station as they are now.
  struct Start {
    QString station;            // the station's shown name: folder and file names
    QString tagStation;         // the station's name in the tags
    QString url;                // the station's URL in the tags
    QString title;              // the title heard now: track 01
    std::vector<RecordFormat> formats;  // the checked formats, MP3, FLAC, OGG order
    RecordOptions options;
  };

  explicit StreamRecorder(Services services, QObject *parent = nullptr);
  ~StreamRecorder() override;

  bool recording() const { return Timer8->isEnabled(); }
  // Counts the recordings started (the encoders of older ones are stale).
  quint64 run() const { return streamRun_; }
  // A rewrite of the sheet waits for its second.
  bool cueRewritePending() const;

  // ---- Verbs ----
  void start(const Start &s);
  void stop();
  // A new title on the audible stream; delaySeconds is the track delay the
  // entry is timed after; followQuietCut: the entry follows the quiet cut
  // placed for it (quietCutPlaced).
  void titleChanged(const QString &title, int delaySeconds, bool followQuietCut);
  // The last quiet cut landed offsetMs from its nominal point.
  void quietCutPlaced(qint64 offsetMs);
  // An encoder of recording `run` could not start.
  void encoderFailed(quint64 run, const QString &message);
  // An encoder of recording `run` ended by itself (its message is the caller's).
  void encoderDied(quint64 run);
  // Timer8: one more second.
  void tick();
  void setCount(int count);

  // ---- State (the names the window used) ----
  IntervalTimer *Timer8;          // the seconds; runs while a recording runs
  qint32 StreamRecordSeconds = 0;
  QString StreamRecordName;       // "<station>/<yyyymmdd-hhmmss>-<station>"
  QString LastCueTitle;
  qint32 CueTrackNumber = 0;
  Rows LMDListBox9{QChar('\t')};  // the lines of the CUE sheet being written
  qint32 RecStreamCount = 0;

 signals:
  void recordingChanged(bool on);
  void secondsChanged(int seconds);
  void countChanged(int count);
  void message(const QString &text);

 private:
  void writeCueSheet();
  void writeCueSheetNow();
  void tagStoppedRecording();

  Services services_;
  quint64 streamRun_ = 0;
  int encodersPending_ = 0;     // encoders of the current recording not known to have failed
  qint64 startMs_ = 0;          // monotonic start, for the seconds
  QDateTime lastStart_;         // the start time the last recording is named by
  // What the running recording's tags are made of.
  std::vector<RecordFormat> tagFormats_;
  QString tagStation_, tagUrl_;
  QDate tagDate_;
  // The CUE sheet is rewritten at most once a second; a pending rewrite.
  QTimer *cueWriteTimer_ = nullptr;
  qint64 lastCueWriteMs_ = -1000000;
  QString cueRecordName_;  // the recording whose sheets the pending rewrite goes to
  // The last CUE entry made to follow a quiet cut, while its cut is not known.
  struct QuietCueEntry {
    quint64 run = 0;
    qsizetype line = -1;  // its INDEX line in LMDListBox9
    qint64 nominalSeconds = 0;
  } quietCueEntry_;
};

}  // namespace core
