// The recorders: the track recorder (Timer3), RECORD TRACK, RECORD GROUP,
// RECORD STREAM (its recording and CUE sheet are the core's StreamRecorder,
// made and wired here), the waiting list's queueing, NO RECORD, the format
// boxes and the encoder settings.
//
// Encoders are started and stopped, and CUE sheets written, on the recorder
// job thread in the order they are handed in, so the window never waits on an
// encoder process or a disk; what goes wrong there is posted back and told.
// A kept recording gets its tags after its encoder is done, on the tagger's
// own thread.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cstdio>

#include "core/StreamRecorder.h"
#include "recording/EncoderFailure.h"
#include "recording/OutputNames.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingTags.h"
#include "storage/Placeholders.h"
#include "window/MainWindow.h"

namespace {

constexpr RecordFormat kFormats[] = {RecordFormat::Mp3, RecordFormat::Flac, RecordFormat::Ogg};

// The chosen formats, in the order MP3, FLAC, OGG.
std::vector<RecordFormat> checkedFormats(const TZUNO_VORTAK *w) { return w->settings().value().formats(); }

// The encoder settings as the settings hold them now.
RecordOptions recordOptions(const TZUNO_VORTAK *w) { return w->settings().value().recordOptions(); }

void setTrackLeds(TZUNO_VORTAK *w, const QColor &color, bool lit) {
  for (Led *l : {w->VrLed6, w->VrLed13}) {
    l->setLitColor(color);
    l->setLit(lit);
  }
}

const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);

bool noTitleShown(const TZUNO_VORTAK *w) {
  const QString shown = w->VrScrollText1->lines().join(QLatin1Char(' '));
  return shown.isEmpty() || shown == QLatin1String("-");
}

const QString kRecordingOff = QStringLiteral("Отключена запись в настройках.");
constexpr int kRecordRate = 44100;  // the engine's decoded frames per second

// Runs fn on the UI thread later, unless the window is gone by then.
template <typename Fn>
void postToWindow(QPointer<TZUNO_VORTAK> w, Fn fn) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [w, fn] {
        if (w) fn(w.data());
      },
      Qt::QueuedConnection);
}

// Hands an encoder start to the job thread: the job's program with its
// arguments as made, no command line in between. A track's encoders begin at
// the record stream's last cut, so consecutive tracks join without a gap or
// an overlap. A start that fails is posted back
// with the reason; a start on a stream freed meanwhile (its recording was cut
// off) only reports a file the engine may have left behind.
void startEncoder(TZUNO_VORTAK *w, HSTREAM stream, RecordFormat f, const EncoderJob &job, bool track, quint64 run) {
  QPointer<TZUNO_VORTAK> self(w);
  const QString file = w->RecordDir + job.outputFile;
  w->recorderJobs().post([self, stream, f, args = job.utf8(), file, track, run] {
    const DWORD flags = BASS_ENCODE_AUTOFREE | (track ? BASS_ENCODE_FROM_CUT : 0);
    const HENCODE h = BASS_Encode_StartArgs(stream, argvOf(args).data(), flags, nullptr, nullptr);
    if (h != 0) {
      const RunningEncoder e{h, stream, f, file, track, run};
      postToWindow(self, [e](TZUNO_VORTAK *win) { win->encoderStarted(e); });
      return;
    }
    const int error = BASS_ErrorGetCode();
    if (error == BASS_ERROR_HANDLE) {
      if (track) postToWindow(self, [file](TZUNO_VORTAK *win) { win->recorderFileLeftOver(file); });
      return;
    }
    const QString message = encoderStartFailureMessage(f, encoderStartFailureReason(f, file, error));
    postToWindow(self, [f, file, message, track, run](TZUNO_VORTAK *win) {
      if (track) win->trackEncoderFailed(f, file, message);
      else win->streamEncoderFailed(run, message);
    });
  });
}

// The format a recording's file is written in, by its extension.
RecordFormat formatOfFile(const QString &file) {
  for (RecordFormat f : kFormats)
    if (file.endsWith(extensionOf(f))) return f;
  return RecordFormat::Mp3;
}

}  // namespace

RecorderJobs &TZUNO_VORTAK::recorderJobs() {
  if (!recorderJobs_) recorderJobs_ = std::make_unique<RecorderJobs>();
  return *recorderJobs_;
}

RecordingTagger &TZUNO_VORTAK::recordingTagger() {
  if (!recordingTagger_) {
    QPointer<TZUNO_VORTAK> self(this);
    recordingTagger_ = std::make_unique<RecordingTagger>([self](const QString &path, const QString &reason) {
      // Every failure on the terminal; the window tells the first one.
      std::fprintf(stderr, "kestrova: could not write the tags into %s: %s\n",
                   QFile::encodeName(QDir::toNativeSeparators(path)).constData(), reason.toLocal8Bit().constData());
      std::fflush(stderr);
      postToWindow(self, [path, reason](TZUNO_VORTAK *w) { w->recordingTagsFailed(path, reason); });
    });
  }
  return *recordingTagger_;
}

QString TZUNO_VORTAK::stationNameForTags() const {
  return player().stationNameForTags();
}

void TZUNO_VORTAK::recordingTagsFailed(const QString &path, const QString &reason) {
  if (recordingTagsFailureTold || destroyed_) return;
  recordingTagsFailureTold = true;
  tellUser(QStringLiteral("Could not write the artist and title tags into \"%1\": %2.\r\n"
                                              "The recording is kept as it was recorded, without tags.")
                                   .arg(QFileInfo(path).fileName(), reason));
}

void TZUNO_VORTAK::tagWhenEncodersStopped(const QStringList &files, const std::vector<RecordingTagSet> &tags,
                                          const std::vector<RecordFormat> &formats) {
  if (files.isEmpty()) return;
  RecordingTagger *tagger = &recordingTagger();
  // Queued behind the encoder stops handed in before, so every file is
  // complete when the tagger takes it. A stream recording's encoder that
  // never started left no file, or an empty one: nothing to tag.
  recorderJobs().post([tagger, files, tags, formats] {
    for (qsizetype i = 0; i < files.size(); ++i)
      if (QFileInfo(files[i]).size() > 0) tagger->tag(files[i], formats[i], tags[i]);
  });
}

void TZUNO_VORTAK::judgeTrackRecording() {
  // The verdict counts only for an ended recording; its files are the ones it
  // really wrote, in the folder of the station it was recorded from.
  const bool ended = trackRecordings.state() == TrackRecordings::State::Ended;
  const QStringList files = trackRecordings.files();
  const QString title = trackRecordings.title();
  const bool fromWaitingList = trackRecordings.fromWaitingList();
  const QStringList doomed = trackRecordings.judge(SavingTrack || CheckBox2->isChecked());
  if (ended) clearRecordingJournal(AppDir);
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
    if (stationLists_.takeWaitingTitle(title)) refreshListCounters();
  }
  tagWhenEncodersStopped(kept, tags, formats);
}

void TZUNO_VORTAK::CheckBox11Click() {
  settings().setNoRecord(CheckBox11->isChecked());
  if (settings().value().noRecord) {
    // NO RECORD: everything that records stops. A track recording already
    // running would never be judged (the recorder is not armed again) and
    // is removed at the next station change anyway: it ends and goes now.
    if (trackRecordings.writing()) {
      const HSTREAM rec = player().RecStream;
      recorderJobs().post([rec] { BASS_Encode_Stop(rec); });
      DiscardInterruptedTrack();
    }
    SavingTrack = false;
    CheckBox2->setChecked(false);
    for (Led *l : {VrLed6, VrLed13, VrLed1, VrLed3, VrLed5, VrLed2}) l->setLit(false);
    Timer3->setEnabled(false);
    if (streamRecorder().recording()) stopStreamRecording();
  } else {
    AdvSmoothMessageDialog1.show(QStringLiteral("В данном режиме возможно закрытие программы\r\n          "
                                                "из-за нестабильности трансляции"));
  }
}

// The three format boxes: the settings keep at most one format chosen, and
// the boxes show it.
void TZUNO_VORTAK::CheckBox12Click() { settings().setRecordFormat(RecordFormat::Mp3, CheckBox12->isChecked()); }

void TZUNO_VORTAK::CheckBox13Click() { settings().setRecordFormat(RecordFormat::Flac, CheckBox13->isChecked()); }

void TZUNO_VORTAK::CheckBox14Click() { settings().setRecordFormat(RecordFormat::Ogg, CheckBox14->isChecked()); }

void TZUNO_VORTAK::AdvTrackBar2Change() {
  settings().setFlacCompression(AdvTrackBar2->position());
  Label63->setText(QString::number(settings().value().flacCompression));
}

void TZUNO_VORTAK::AdvTrackBar3Change() {
  settings().setOggQuality(AdvTrackBar3->position());
  Label65->setText(oggBitrateCaption(settings().value().oggQuality));
}

void TZUNO_VORTAK::CheckBox2Click() {}

QString TZUNO_VORTAK::trackFilePath(const QString &title, int format) const {
  return RecordDir + trackRelativePath(VrLabel1->text(), title, kFormats[qBound(0, format, 2)]);
}

void TZUNO_VORTAK::DiscardInterruptedTrack() {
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
  hurryTrackCut();
  recorderJobs().waitIdle();
  applyTrackCutLag();
  QStringList cut = trackRecordings.cutOff();
  if (flagged && !cut.contains(TrackFilePath)) cut << TrackFilePath;
  QStringList remaining;
  for (const QString &file : cut + discardLeftovers)
    if (QFile::exists(file) && !QFile::remove(file)) remaining << file;
  discardLeftovers = remaining;
  clearRecordingJournal(AppDir);
  // The recording was counted when it started; it no longer exists.
  if (!cut.isEmpty()) {
    ++trackRun;
    if (RecTrackCount > 0) --RecTrackCount;
  }
}

void TZUNO_VORTAK::Timer3Timer() {
  // An encoder that died since the last look makes its recording a cut-off
  // one before it could be taken for a finished track.
  checkRunningEncoders();
  // 1.-2. One run per arming; the recording in progress ends here, at the
  // frame where the next one (started below) begins.
  Timer3->setEnabled(false);
  const HSTREAM rec = player().RecStream;
  ++trackRun;
  if (cutAtSilence()) {
    // At the quiet moment near here; the job waits (a few seconds) until the
    // decoder has passed the look-ahead, and the encoders of the next
    // recording, queued behind it, start exactly there.
    QPointer<TZUNO_VORTAK> self(this);
    recorderJobs().post([self, rec] {
      int64_t offset = 0;
      if (BASS_Encode_CutQuiet(rec, QWORD(kTrackCutReachSeconds) * kRecordRate, &offset) == QWORD(-1)) return;
      postToWindow(self, [offset](TZUNO_VORTAK *w) { w->quietTrackCutPlaced(offset * 1000 / kRecordRate); });
    });
  } else {
    recorderJobs().post([rec] { BASS_Encode_Cut(rec, QWORD(-1)); });
  }
  trackRecordings.ended();
  TrackFileUnfinished = false;

  // 3. After an opening, what it cut off is removed once more if it is still there.
  if (PendingTrackDiscard) {
    PendingTrackDiscard = false;
    DiscardInterruptedTrack();
  }

  // 4. A track recorded before, in any format, is not recorded again; the
  // recording that just ended waits for a later verdict.
  if (trackRecordingExists(TrackTitle)) return;

  // 5. Recording switched off.
  if (settings().value().noRecord) return;

  // 6. The track indicators go back to red and dark.
  Label37->hide();
  setTrackLeds(this, kRed, false);

  // 7. The ended recording is kept (and tagged) when it was marked or group
  // recording is on, and deleted otherwise.
  judgeTrackRecording();

  // 8. The new recording starts unmarked.
  PrevTrackTitle = TrackTitle;
  SavingTrack = false;

  // 9.-11. The station's folder, then the encoders of the checked formats on
  // the silent stream.
  const QString station = VrLabel1->text();
  QDir().mkpath(RecordDir + QStringLiteral("record track/") + safeNamePart(station));
  const RecordOptions options = recordOptions(this);
  QStringList files;
  for (RecordFormat f : checkedFormats(this)) files << RecordDir + trackRelativePath(station, TrackTitle, f);
  // The journal names the files before any of them exists.
  trackRecordings.started(TrackTitle, files);
  if (TrackState == TrackStateKind::Wait) trackRecordings.mark(true);
  updateRecordingJournal();
  for (RecordFormat f : checkedFormats(this))
    startEncoder(this, rec, f, trackEncoderJob(f, station, TrackTitle, options), true, trackRun);

  // 12. TrackFilePath names the last checked format's file.
  if (!files.isEmpty()) TrackFilePath = files.last();
  // Tagged with the title of the same title change that named the files.
  trackRecordingTagSet = trackRecordingTags(TrackTagTitle.isEmpty() ? TrackTitle : TrackTagTitle,
                                            stationNameForTags(), player().OpenedStationUrl, QDate::currentDate());
  TrackFileUnfinished = !files.isEmpty();

  // 13. One more recording; the running one is not shown as finished.
  ++RecTrackCount;
  showRecTrackCount(RecTrackCount - 1);

  // 14.-15. A title wanted from the waiting list is kept without a press.
  Label37->hide();
  setTrackLeds(this, kRed, false);
  if (TrackState == TrackStateKind::Wait) {
    setTrackLeds(this, kLime, true);
    SavingTrack = true;
    Label37->setText(QStringLiteral("SAVE WAITING"));
    Label37->show();
    Label37->repaint();
  }
}

bool TZUNO_VORTAK::cutAtSilence() const { return settings().cutAtSilence(); }

void TZUNO_VORTAK::applyTrackCutLag() { player().setRecordLag(cutAtSilence() ? kTrackCutReachSeconds : 0); }

void TZUNO_VORTAK::hurryTrackCut() {
  if (player().RecStream != 0 && cutAtSilence()) BASS_ChannelSetAttribute(player().RecStream, BASS_ATTRIB_ENCODE_LAG, 0.0f);
}

void TZUNO_VORTAK::quietTrackCutPlaced(qint64 offsetMs) {
  // The CUE entry of the title change behind this cut moves with it.
  streamRecorder().quietCutPlaced(offsetMs);
}

void TZUNO_VORTAK::LMDSpeedButton1Click9() {
  // 1.-5. Checks, the first that applies decides.
  if (player().PlayStream == 0) return;
  if (settings().value().noRecord) {
    AdvSmoothMessageDialog1.show(kRecordingOff);
    return;
  }
  if (TrackState == TrackStateKind::Wait) {
    AdvSmoothMessageDialog1.show(QStringLiteral("Идет запись из списка ожидания."));
    return;
  }
  if (TrackState == TrackStateKind::Old) {
    AdvSmoothMessageDialog1.show(QStringLiteral("Данный трек уже записан."));
    return;
  }
  if (noTitleShown(this)) {
    AdvSmoothMessageDialog1.show(QStringLiteral("Отсутствует название трека"));
    return;
  }

  // 6. Heard from its beginning: the running (or about to start) recording
  // is kept, and group recording ends.
  if (RecTitleCount >= 2) {
    SavingTrack = true;
    trackRecordings.mark();
    VrLed6->setLit(true);
    VrLed13->setLit(true);
    CheckBox2->setChecked(false);
    VrLed3->setLit(false);
    VrLed5->setLit(false);
    updateRecordingJournal();
    return;
  }

  // 7. Joined in the middle: wait for the track to come again.
  bool wasQueued = false;
  stationLists_.QueueTitle(TrackTitle, &wasQueued);
  AdvSmoothMessageDialog1.show(wasQueued ? QStringLiteral("Трек играет не с начала. Уже есть в очереди.")
                                         : QStringLiteral("Запись трека не начата. Ставим в очередь."));
  saveWaitingList();
  refreshListCounters();
}

void TZUNO_VORTAK::LMDSpeedButton19Click() {
  // 1.-2. Only with a station playing and recording switched on.
  if (player().PlayStream == 0) return;
  if (settings().value().noRecord) {
    AdvSmoothMessageDialog1.show(kRecordingOff);
    return;
  }

  // 3.-4. Toggle; switching off ends here.
  CheckBox2->setChecked(!CheckBox2->isChecked());
  const bool on = CheckBox2->isChecked();
  VrLed3->setLit(on);
  VrLed5->setLit(on);
  updateRecordingJournal();
  if (!on) return;

  // 5. An old or waiting track shows its state.
  if (TrackState == TrackStateKind::Old || TrackState == TrackStateKind::Wait) {
    VrLed6->setLit(true);
    VrLed13->setLit(true);
    Label37->setText(TrackState == TrackStateKind::Old ? QStringLiteral("OLD TRACK") : QStringLiteral("SAVE WAITING"));
    Label37->show();
    Label37->repaint();
    return;
  }

  // 6.-8. A new track heard from its beginning is recorded and now kept.
  VrLed6->setLit(false);
  VrLed13->setLit(false);
  Label37->hide();
  if (RecTitleCount >= 2) return;
  if (noTitleShown(this)) return;

  // 9.-10. Joined in the middle: the track is queued; a reconnect that
  // restores group recording says nothing.
  bool wasQueued = false;
  stationLists_.QueueTitle(TrackTitle, &wasQueued);
  if (player().ResumeGroupRecord != QLatin1String("on"))
    AdvSmoothMessageDialog1.show(wasQueued ? QStringLiteral("Трек играет не с начала. Уже есть в очереди.")
                                           : QStringLiteral("Трек играет не с начала. Ставим в очередь."));
  saveWaitingList();
  refreshListCounters();
}

void TZUNO_VORTAK::buildStreamRecorder() {
  core::StreamRecorder::Services services;
  services.recordDir = [this] { return RecordDir; };
  services.stream = [this] { return player().PlayStream; };
  services.jobs = [this]() -> RecorderJobs & { return recorderJobs(); };
  services.tagger = [this]() -> RecordingTagger & { return recordingTagger(); };
  services.startEncoder = [this](HSTREAM stream, RecordFormat f, const EncoderJob &job, quint64 run) {
    startEncoder(this, stream, f, job, false, run);
  };
  streamRecorder_ = new core::StreamRecorder(std::move(services), this);
  // The stream LEDs blink (Timer2) while a recording runs, and go dark at its end.
  connect(streamRecorder_, &core::StreamRecorder::recordingChanged, this, [this](bool on) {
    Timer2->setEnabled(on);
    if (!on) {
      VrLed1->setLit(false);
      VrLed2->setLit(false);
    }
  });
  connect(streamRecorder_, &core::StreamRecorder::countChanged, this, [this] { showRecStreamCount(); });
  connect(streamRecorder_, &core::StreamRecorder::message, this, &TZUNO_VORTAK::tellRecorderFailureOnce);
}

void TZUNO_VORTAK::stopStreamRecording() { streamRecorder().stop(); }

void TZUNO_VORTAK::LMDSpeedButton4Click() {
  // 1.-2. Only with a station playing and recording switched on.
  if (player().PlayStream == 0) return;
  if (settings().value().noRecord) {
    AdvSmoothMessageDialog1.show(kRecordingOff);
    return;
  }

  // 3. A running recording stops; its files stay as they are.
  if (streamRecorder().recording()) {
    stopStreamRecording();
    return;
  }

  // 4. A new recording of the audible stream, in the checked formats, its
  // sheet starting with the title heard now.
  core::StreamRecorder::Start start;
  start.station = VrLabel1->text();
  start.tagStation = stationNameForTags();
  start.url = player().OpenedStationUrl;
  start.title = Label58->text();
  start.formats = checkedFormats(this);
  start.options = recordOptions(this);
  streamRecorder().start(start);
}

// Recorder failures are told through the queued notices: the dialog comes
// after the recorder has made every decision the failure asks for, and
// nothing waits for its Ok.
void TZUNO_VORTAK::tellRecorderFailureOnce(const QString &message) {
  if (recorderMessagesShown.contains(message)) return;
  recorderMessagesShown << message;
  tellUser(message);
}

void TZUNO_VORTAK::trackRecordingFileLost(const QString &file) {
  if (!trackRecordings.writing() || !trackRecordings.files().contains(file)) return;
  trackRecordings.dropFile(file);
  if (QFile::exists(file)) QFile::remove(file);
  if (!trackRecordings.files().isEmpty()) {
    // The counter and TrackFilePath follow the files really written.
    TrackFilePath = trackRecordings.files().last();
    updateRecordingJournal();
    return;
  }
  // No file left: a cut-off recording. Not counted; a wanted title waits on
  // the list for its next full play.
  const QString title = trackRecordings.title();
  const bool wanted = trackRecordingWanted();
  trackRecordings.cutOff();
  clearRecordingJournal(AppDir);
  TrackFileUnfinished = false;
  --RecTrackCount;
  showRecTrackCount(qMax(0, RecTrackCount - 1));
  if (wanted && !title.isEmpty() && title != QLatin1String("-")) {
    stationLists_.QueueTitle(title);
    saveWaitingList();
    refreshListCounters();
  }
  // The indicators belong to this recording unless the next title's delay runs.
  if (!Timer3->isEnabled()) {
    SavingTrack = false;
    setTrackLeds(this, kRed, false);
    Label37->hide();
  } else {
    SavingTrack = false;
  }
}

void TZUNO_VORTAK::trackEncoderFailed(RecordFormat, const QString &file, const QString &message) {
  trackRecordingFileLost(file);
  tellRecorderFailureOnce(message);
}

void TZUNO_VORTAK::streamEncoderFailed(quint64 run, const QString &message) {
  streamRecorder().encoderFailed(run, message);
}

void TZUNO_VORTAK::recorderFileLeftOver(const QString &file) {
  // A start that raced with the freeing of its stream may leave a stub file.
  if (trackRecordings.files().contains(file)) return;
  if (QFile::exists(file) && !QFile::remove(file)) discardLeftovers << file;
}

void TZUNO_VORTAK::judgeTrackRecordingAtExit() {
  // An ended recording has no later run to judge it; nor has one that the
  // exit cuts off while an old track plays (the exit's discard skips old
  // tracks). Both are kept when marked or in group recording, else removed.
  recorderJobs().waitIdle();
  if (trackRecordings.state() == TrackRecordings::State::None) return;
  if (trackRecordings.writing() && TrackState != TrackStateKind::Old) return;  // the exit's discard handles it
  trackRecordings.ended();
  TrackFileUnfinished = false;
  judgeTrackRecording();
  SavingTrack = false;  // it belonged to the recording just judged
}

void TZUNO_VORTAK::encoderStarted(const RunningEncoder &e) {
  runningEncoders.add(e);
  if (!encoderWatch) {
    encoderWatch = new QTimer(this);
    encoderWatch->setInterval(1000);
    connect(encoderWatch, &QTimer::timeout, this, &TZUNO_VORTAK::checkRunningEncoders);
  }
  if (!encoderWatch->isActive()) encoderWatch->start();
}

void TZUNO_VORTAK::checkRunningEncoders() {
  const auto ended = runningEncoders.takeEnded(trackRun, player().RecStream, streamRecorder().run(), player().PlayStream,
                                               [](HENCODE h) { return BASS_Encode_IsActive(h) == BASS_ACTIVE_PLAYING; });
  if (runningEncoders.empty() && encoderWatch) encoderWatch->stop();
  // Every ended encoder is handled first; the messages follow, queued.
  QStringList messages;
  for (const RunningEncoder &e : ended) {
    if (!e.track) {
      // The stream file keeps what was written; with no encoder left the
      // recording ends, its CUE sheet as complete as the audio.
      messages << encoderDiedMessage(e.format, false);
      streamRecorder().encoderDied(e.run);
      continue;
    }
    // A track file cut short is no track: it goes, and the counter with it. A
    // track that was to be kept waits on the list for its next full play.
    if (!trackRecordings.writing() || !trackRecordings.files().contains(e.file)) continue;
    trackRecordingFileLost(e.file);
    messages << encoderDiedMessage(e.format, true);
  }
  for (const QString &m : messages) tellRecorderFailureOnce(m);
}

bool TZUNO_VORTAK::trackRecordingWanted() const {
  return trackRecordings.state() != TrackRecordings::State::None &&
         (SavingTrack || trackRecordings.marked() || CheckBox2->isChecked());
}

bool TZUNO_VORTAK::endCompleteTrackInDelay() {
  if (!Timer3->isEnabled() || !trackRecordings.writing()) return false;
  checkRunningEncoders();  // an encoder that died makes it a cut-off one after all
  if (!trackRecordings.writing()) return false;
  Timer3->setEnabled(false);
  const HSTREAM rec = player().RecStream;
  ++trackRun;
  recorderJobs().post([rec] { BASS_Encode_Stop(rec); });
  trackRecordings.ended();
  TrackFileUnfinished = false;
  judgeTrackRecording();
  SavingTrack = false;
  return true;
}

void TZUNO_VORTAK::queueCutOffTrack(bool exactCase) {
  QString title;
  if (trackRecordings.writing() && !trackRecordings.files().isEmpty()) {
    if (!trackRecordingWanted()) return;
    title = trackRecordings.title();  // the recording's own title, not a newer one
  } else if (trackRecordings.state() == TrackRecordings::State::None && (TrackFileUnfinished || SavingTrack) &&
             (SavingTrack || CheckBox2->isChecked())) {
    title = TrackTitle;  // marked before its recording started, or a file named by TrackFilePath alone
  } else {
    return;
  }
  if (title.isEmpty() || title == QLatin1String("-")) return;
  // A title from the waiting list is still there (in the letter case it was queued in).
  stationLists_.QueueTitle(title, nullptr, exactCase && !trackRecordings.fromWaitingList());
  saveWaitingList();
  refreshListCounters();
}

void TZUNO_VORTAK::updateRecordingJournal() {
  if (!trackRecordings.writing() || trackRecordings.files().isEmpty()) return;
  RecordingJournalEntry e;
  e.title = trackRecordings.title();
  e.wanted = trackRecordingWanted();
  e.files = trackRecordings.files();
  writeRecordingJournal(AppDir, e);
}

void TZUNO_VORTAK::recoverInterruptedRecording() {
  const RecordingRecovery r = ::recoverInterruptedRecording(AppDir, RecordDir);
  for (const QString &f : r.removed)
    std::fprintf(stderr, "kestrova: removed the partial recording %s\n", QFile::encodeName(f).constData());
  if (r.requeue.isEmpty()) return;
  bool was = false;
  stationLists_.QueueTitle(r.requeue, &was);
  if (!was) saveWaitingList();
}
