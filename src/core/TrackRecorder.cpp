#include "core/TrackRecorder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cstdio>

#include "core/Settings.h"
#include "core/StationLists.h"
#include "lists/RowSearch.h"
#include "recording/RecorderJobs.h"
#include "recording/RecordingJournal.h"
#include "titles/TitleText.h"

namespace core {

namespace {

constexpr RecordFormat kFormats[] = {RecordFormat::Mp3, RecordFormat::Flac, RecordFormat::Ogg};
constexpr int kRecordRate = 44100;  // the engine's decoded frames per second

// The format a recording's file is written in, by its extension.
RecordFormat formatOfFile(const QString &file) {
  for (RecordFormat f : kFormats)
    if (file.endsWith(extensionOf(f))) return f;
  return RecordFormat::Mp3;
}

bool isNoTitle(const QString &t) { return t.isEmpty() || t == QLatin1String("-"); }

}  // namespace

TrackRecorder::TrackRecorder(Services services, const Settings &settings, StationLists &lists, QObject *parent)
    : QObject(parent), Timer3(new IntervalTimer(4000, this)), services_(std::move(services)), settings_(settings),
      lists_(lists) {
  Timer3->setObjectName(QStringLiteral("Timer3"));
  Timer3->setEnabled(false);
  connect(Timer3, &IntervalTimer::timeout, this, &TrackRecorder::tick);
}

TrackRecorder::~TrackRecorder() = default;

void TrackRecorder::setGroupRecording(bool on) {
  groupRecording_ = on;
  emit groupRecordingChanged(on);
}

void TrackRecorder::setCount(int count) {
  RecTrackCount = count;
  emit countShown(RecTrackCount);
}

void TrackRecorder::resetTitles() {
  RecTitleCount = 0;
  emit titleCountChanged(0);
}

bool TrackRecorder::exists(const QString &title) const {
  const QString dir = services_.recordDir(), station = services_.station();
  for (RecordFormat f : kFormats)
    if (QFile::exists(dir + trackRelativePath(station, title, f))) return true;
  return false;
}

bool TrackRecorder::wanted() const {
  return trackRecordings.state() != TrackRecordings::State::None &&
         (SavingTrack || trackRecordings.marked() || groupRecording_);
}

void TrackRecorder::tagWhenEncodersStopped(const QStringList &files, const std::vector<RecordingTagSet> &tags,
                                           const std::vector<RecordFormat> &formats) {
  if (files.isEmpty()) return;
  RecordingTagger *tagger = &services_.tagger();
  // Queued behind the encoder stops handed in before, so every file is
  // complete when the tagger takes it.
  services_.jobs().post([tagger, files, tags, formats] {
    for (qsizetype i = 0; i < files.size(); ++i)
      if (QFileInfo(files[i]).size() > 0) tagger->tag(files[i], formats[i], tags[i]);
  });
}

void TrackRecorder::judge() {
  // The verdict counts only for an ended recording; its files are the ones it
  // really wrote, in the folder of the station it was recorded from.
  const bool ended = trackRecordings.state() == TrackRecordings::State::Ended;
  const QStringList files = trackRecordings.files();
  const QString title = trackRecordings.title();
  const bool fromWaitingList = trackRecordings.fromWaitingList();
  const QStringList doomed = trackRecordings.judge(SavingTrack || groupRecording_);
  if (ended) clearRecordingJournal(services_.appDir());
  for (const QString &file : doomed) {
    if (QFile::exists(file)) {
      QFile::remove(file);
      --RecTrackCount;
    }
  }
  if (!ended) return;
  QStringList kept;
  std::vector<RecordingTagSet> tags;
  std::vector<RecordFormat> formats;
  for (const QString &file : files) {
    if (doomed.contains(file)) continue;
    kept << file;
    tags.push_back(trackRecordingTagSet);
    formats.push_back(formatOfFile(file));
  }
  // A title wanted from the waiting list leaves it now that its recording is kept.
  if (fromWaitingList && !kept.isEmpty()) {
    if (lists_.takeWaitingTitle(title)) emit listCountersChanged();
  }
  tagWhenEncodersStopped(kept, tags, formats);
}

void TrackRecorder::noRecord() {
  // Everything that records stops. A track recording already running would
  // never be judged (the recorder is not armed again) and is removed at the
  // next station change anyway: it ends and goes now.
  if (trackRecordings.writing()) {
    const HSTREAM rec = services_.stream();
    services_.jobs().post([rec] { BASS_Encode_Stop(rec); });
    discardInterrupted();
  }
  SavingTrack = false;
  setGroupRecording(false);
  emit trackLeds(LedColor::Keep, false);
  Timer3->setEnabled(false);
}

void TrackRecorder::discardInterrupted() {
  // Only files still being written are removed; a finished recording that
  // TrackFilePath still names (kept, or waiting for its verdict) stays.
  // TrackFilePath with TrackFileUnfinished names a file being written too
  // (both follow the recorder's bookkeeping).
  const bool flagged = TrackFileUnfinished && !TrackFilePath.isEmpty();
  TrackFileUnfinished = false;
  if (!trackRecordings.writing() && !flagged && discardLeftovers.isEmpty()) return;
  // Starts handed in before have run, so every file of the recording exists
  // by now and none appears after it was removed (a cut at the silence that
  // still waits for the decoder is made at once).
  hurryCut();
  services_.jobs().waitIdle();
  applyCutLag();
  QStringList cut = trackRecordings.cutOff();
  if (flagged && !cut.contains(TrackFilePath)) cut << TrackFilePath;
  QStringList remaining;
  for (const QString &file : cut + discardLeftovers)
    if (QFile::exists(file) && !QFile::remove(file)) remaining << file;
  discardLeftovers = remaining;
  clearRecordingJournal(services_.appDir());
  // The recording was counted when it started; it no longer exists.
  if (!cut.isEmpty()) {
    ++trackRun;
    if (RecTrackCount > 0) --RecTrackCount;
  }
}

void TrackRecorder::tick() {
  // An encoder that died since the last look makes its recording a cut-off
  // one before it could be taken for a finished track.
  if (services_.checkEncoders) services_.checkEncoders();
  // 1.-2. One run per arming; the recording in progress ends here, at the
  // frame where the next one (started below) begins.
  Timer3->setEnabled(false);
  const HSTREAM rec = services_.stream();
  ++trackRun;
  if (settings_.cutAtSilence()) {
    // At the quiet moment near here; the job waits (a few seconds) until the
    // decoder has passed the look-ahead, and the encoders of the next
    // recording, queued behind it, start exactly there.
    QPointer<TrackRecorder> self(this);
    services_.jobs().post([self, rec] {
      int64_t offset = 0;
      if (BASS_Encode_CutQuiet(rec, QWORD(kTrackCutReachSeconds) * kRecordRate, &offset) == QWORD(-1)) return;
      const qint64 ms = offset * 1000 / kRecordRate;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, ms] {
            if (self) emit self->quietCut(ms);
          },
          Qt::QueuedConnection);
    });
  } else {
    services_.jobs().post([rec] { BASS_Encode_Cut(rec, QWORD(-1)); });
  }
  trackRecordings.ended();
  TrackFileUnfinished = false;

  // 3. After an opening, what it cut off is removed once more if it is still there.
  if (PendingTrackDiscard) {
    PendingTrackDiscard = false;
    discardInterrupted();
  }

  // 4. A track recorded before, in any format, is not recorded again; the
  // recording that just ended waits for a later verdict.
  if (exists(TrackTitle)) return;

  // 5. Recording switched off.
  if (settings_.value().noRecord) return;

  // 6. The track indicators go back to red and dark.
  emit trackLabel(QString());
  emit trackLeds(LedColor::Red, false);

  // 7. The ended recording is kept (and tagged) when it was marked or group
  // recording is on, and deleted otherwise.
  judge();

  // 8. The new recording starts unmarked.
  PrevTrackTitle = TrackTitle;
  SavingTrack = false;

  // 9.-11. The station's folder, then the encoders of the checked formats on
  // the silent stream.
  const QString recordDir = services_.recordDir();
  const QString station = services_.station();
  QDir().mkpath(recordDir + QStringLiteral("record track/") + safeNamePart(station));
  const RecordOptions options = settings_.value().recordOptions();
  const std::vector<RecordFormat> formats = settings_.value().formats();
  QStringList files;
  for (RecordFormat f : formats) files << recordDir + trackRelativePath(station, TrackTitle, f);
  // The journal names the files before any of them exists.
  trackRecordings.started(TrackTitle, files);
  if (TrackState == TrackStateKind::Wait) trackRecordings.mark(true);
  updateJournal();
  for (RecordFormat f : formats) services_.startEncoder(rec, f, trackEncoderJob(f, station, TrackTitle, options), trackRun);

  // 12. TrackFilePath names the last checked format's file.
  if (!files.isEmpty()) TrackFilePath = files.last();
  // Tagged with the title of the same title change that named the files.
  trackRecordingTagSet = trackRecordingTags(TrackTagTitle.isEmpty() ? TrackTitle : TrackTagTitle,
                                            services_.tagStation(), services_.url(), QDate::currentDate());
  TrackFileUnfinished = !files.isEmpty();

  // 13. One more recording; the running one is not shown as finished.
  ++RecTrackCount;
  emit countShown(RecTrackCount - 1);

  // 14.-15. A title wanted from the waiting list is kept without a press.
  emit trackLabel(QString());
  emit trackLeds(LedColor::Red, false);
  if (TrackState == TrackStateKind::Wait) {
    emit trackLeds(LedColor::Lime, true);
    SavingTrack = true;
    emit trackLabel(QStringLiteral("SAVE WAITING"));
  }
}

void TrackRecorder::applyCutLag() {
  if (services_.setRecordLag) services_.setRecordLag(settings_.cutAtSilence() ? kTrackCutReachSeconds : 0);
}

void TrackRecorder::hurryCut() {
  const HSTREAM rec = services_.stream();
  if (rec != 0 && settings_.cutAtSilence()) BASS_ChannelSetAttribute(rec, BASS_ATTRIB_ENCODE_LAG, 0.0f);
}

void TrackRecorder::titleChanged(const QString &decoded) {
  // 3.-4. The new track.
  TrackTitle = CleanTitleText(decoded);
  TrackTagTitle = StreamTitleValue(decoded);
  TrackState = TrackStateKind::Not;

  // 5.-7. Recorded before in any format?
  if (exists(TrackTitle)) TrackState = TrackStateKind::Old;
  emit trackLeds(LedColor::Red, false);
  emit trackLabel(QString());
  if (TrackState == TrackStateKind::Old) {
    emit trackLeds(LedColor::Lime, true);
    emit trackLabel(QStringLiteral("OLD TRACK"));
  }

  // 8. A track without a title is named by date and time.
  if (isNoTitle(TrackTitle)) {
    TrackTitle = MakeDateTimeName(QDateTime::currentDateTime());
    TrackTagTitle = TrackTitle;
  }

  // 9.-10. Only a track that began after the station was joined is recorded.
  ++RecTitleCount;
  emit titleCountChanged(RecTitleCount);
  if (RecTitleCount < 2) return;

  // 11. Wanted from the waiting list? A title to record stays on the list
  // until its recording is kept; one recorded before leaves it now.
  if (lastRowNamed(lists_.waitlist, TrackTitle) >= 0) {
    if (TrackState != TrackStateKind::Old) TrackState = TrackStateKind::Wait;
    else lists_.takeWaitingTitle(TrackTitle);
  }

  // 12.-13. Arm the track recorder unless recording is switched off (a
  // running delay is not restarted).
  if (!settings_.value().noRecord) Timer3->setEnabled(true);
}

void TrackRecorder::recordTrack() {
  // 2.-5. Checks, the first that applies decides (1., a station plays, is the owner's).
  if (settings_.value().noRecord) {
    emit message(QStringLiteral("Отключена запись в настройках."));
    return;
  }
  if (TrackState == TrackStateKind::Wait) {
    emit message(QStringLiteral("Идет запись из списка ожидания."));
    return;
  }
  if (TrackState == TrackStateKind::Old) {
    emit message(QStringLiteral("Данный трек уже записан."));
    return;
  }
  if (!services_.titleShown()) {
    emit message(QStringLiteral("Отсутствует название трека"));
    return;
  }

  // 6. Heard from its beginning: the running (or about to start) recording
  // is kept, and group recording ends.
  if (RecTitleCount >= 2) {
    SavingTrack = true;
    trackRecordings.mark();
    emit trackLeds(LedColor::Keep, true);
    setGroupRecording(false);
    updateJournal();
    return;
  }

  // 7. Joined in the middle: wait for the track to come again.
  bool wasQueued = false;
  lists_.QueueTitle(TrackTitle, &wasQueued);
  emit message(wasQueued ? QStringLiteral("Трек играет не с начала. Уже есть в очереди.")
                         : QStringLiteral("Запись трека не начата. Ставим в очередь."));
  emit waitingListSaveWanted();
  emit listCountersChanged();
}

void TrackRecorder::recordGroup(bool on, bool quiet) {
  // 1.-2. (a station plays: the owner's check) recording switched on.
  if (settings_.value().noRecord) {
    emit message(QStringLiteral("Отключена запись в настройках."));
    return;
  }

  // 3.-4. Toggle; switching off ends here.
  setGroupRecording(on);
  updateJournal();
  if (!on) return;

  // 5. An old or waiting track shows its state.
  if (TrackState == TrackStateKind::Old || TrackState == TrackStateKind::Wait) {
    emit trackLeds(LedColor::Keep, true);
    emit trackLabel(TrackState == TrackStateKind::Old ? QStringLiteral("OLD TRACK") : QStringLiteral("SAVE WAITING"));
    return;
  }

  // 6.-8. A new track heard from its beginning is recorded and now kept.
  emit trackLeds(LedColor::Keep, false);
  emit trackLabel(QString());
  if (RecTitleCount >= 2) return;
  if (!services_.titleShown()) return;

  // 9.-10. Joined in the middle: the track is queued; a reconnect that
  // restores group recording says nothing.
  bool wasQueued = false;
  lists_.QueueTitle(TrackTitle, &wasQueued);
  if (!quiet)
    emit message(wasQueued ? QStringLiteral("Трек играет не с начала. Уже есть в очереди.")
                           : QStringLiteral("Трек играет не с начала. Ставим в очередь."));
  emit waitingListSaveWanted();
  emit listCountersChanged();
}

void TrackRecorder::fileLost(const QString &file) {
  if (!trackRecordings.writing() || !trackRecordings.files().contains(file)) return;
  trackRecordings.dropFile(file);
  if (QFile::exists(file)) QFile::remove(file);
  if (!trackRecordings.files().isEmpty()) {
    // The counter and TrackFilePath follow the files really written.
    TrackFilePath = trackRecordings.files().last();
    updateJournal();
    return;
  }
  // No file left: a cut-off recording. Not counted; a wanted title waits on
  // the list for its next full play.
  const QString title = trackRecordings.title();
  const bool want = wanted();
  trackRecordings.cutOff();
  clearRecordingJournal(services_.appDir());
  TrackFileUnfinished = false;
  --RecTrackCount;
  emit countShown(qMax(0, RecTrackCount - 1));
  if (want && !isNoTitle(title)) {
    lists_.QueueTitle(title);
    emit waitingListSaveWanted();
    emit listCountersChanged();
  }
  // The indicators belong to this recording unless the next title's delay runs.
  SavingTrack = false;
  if (!Timer3->isEnabled()) {
    emit trackLeds(LedColor::Red, false);
    emit trackLabel(QString());
  }
}

void TrackRecorder::encoderFailed(const QString &file, const QString &text) {
  fileLost(file);
  emit failure(text);
}

void TrackRecorder::fileLeftOver(const QString &file) {
  // A start that raced with the freeing of its stream may leave a stub file.
  if (trackRecordings.files().contains(file)) return;
  if (QFile::exists(file) && !QFile::remove(file)) discardLeftovers << file;
}

void TrackRecorder::judgeAtExit() {
  // An ended recording has no later run to judge it; nor has one that the
  // exit cuts off while an old track plays (the exit's discard skips old
  // tracks). Both are kept when marked or in group recording, else removed.
  services_.jobs().waitIdle();
  if (trackRecordings.state() == TrackRecordings::State::None) return;
  if (trackRecordings.writing() && TrackState != TrackStateKind::Old) return;  // the exit's discard handles it
  trackRecordings.ended();
  TrackFileUnfinished = false;
  judge();
  SavingTrack = false;  // it belonged to the recording just judged
}

bool TrackRecorder::endCompleteTrackInDelay() {
  if (!Timer3->isEnabled() || !trackRecordings.writing()) return false;
  if (services_.checkEncoders) services_.checkEncoders();  // an encoder that died makes it a cut-off one after all
  if (!trackRecordings.writing()) return false;
  Timer3->setEnabled(false);
  const HSTREAM rec = services_.stream();
  ++trackRun;
  services_.jobs().post([rec] { BASS_Encode_Stop(rec); });
  trackRecordings.ended();
  TrackFileUnfinished = false;
  judge();
  SavingTrack = false;
  return true;
}

void TrackRecorder::queueCutOff(bool exactCase) {
  QString title;
  if (trackRecordings.writing() && !trackRecordings.files().isEmpty()) {
    if (!wanted()) return;
    title = trackRecordings.title();  // the recording's own title, not a newer one
  } else if (trackRecordings.state() == TrackRecordings::State::None && (TrackFileUnfinished || SavingTrack) &&
             (SavingTrack || groupRecording_)) {
    title = TrackTitle;  // marked before its recording started, or a file named by TrackFilePath alone
  } else {
    return;
  }
  if (isNoTitle(title)) return;
  // A title from the waiting list is still there (in the letter case it was queued in).
  lists_.QueueTitle(title, nullptr, exactCase && !trackRecordings.fromWaitingList());
  emit waitingListSaveWanted();
  emit listCountersChanged();
}

void TrackRecorder::updateJournal() {
  if (!trackRecordings.writing() || trackRecordings.files().isEmpty()) return;
  RecordingJournalEntry e;
  e.title = trackRecordings.title();
  e.wanted = wanted();
  e.files = trackRecordings.files();
  writeRecordingJournal(services_.appDir(), e);
}

void TrackRecorder::recoverInterrupted() {
  const RecordingRecovery r = ::recoverInterruptedRecording(services_.appDir(), services_.recordDir());
  for (const QString &f : r.removed)
    std::fprintf(stderr, "kestrova: removed the partial recording %s\n", QFile::encodeName(f).constData());
  if (r.requeue.isEmpty()) return;
  bool was = false;
  lists_.QueueTitle(r.requeue, &was);
  if (!was) emit waitingListSaveWanted();
}

}  // namespace core
