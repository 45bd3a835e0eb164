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

const QColor kRed(255, 0, 0);
const QColor kLime(0, 255, 0);

bool noTitleShown(const TZUNO_VORTAK *w) {
  const QString shown = w->VrScrollText1->lines().join(QLatin1Char(' '));
  return shown.isEmpty() || shown == QLatin1String("-");
}

const QString kRecordingOff = QStringLiteral("Отключена запись в настройках.");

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

void TZUNO_VORTAK::judgeTrackRecording() { trackRecorder().judge(); }

void TZUNO_VORTAK::CheckBox11Click() {
  settings().setNoRecord(CheckBox11->isChecked());
  if (settings().value().noRecord) {
    // NO RECORD: everything that records stops. A track recording already
    // running would never be judged (the recorder is not armed again) and
    // is removed at the next station change anyway: it ends and goes now.
    trackRecorder().noRecord();
    for (Led *l : {VrLed1, VrLed2}) l->setLit(false);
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
  return RecordDir + trackRelativePath(player().stationLine(), title, kFormats[qBound(0, format, 2)]);
}

void TZUNO_VORTAK::DiscardInterruptedTrack() { trackRecorder().discardInterrupted(); }

void TZUNO_VORTAK::Timer3Timer() { trackRecorder().tick(); }

bool TZUNO_VORTAK::cutAtSilence() const { return settings().cutAtSilence(); }

void TZUNO_VORTAK::applyTrackCutLag() { trackRecorder().applyCutLag(); }

void TZUNO_VORTAK::hurryTrackCut() { trackRecorder().hurryCut(); }

void TZUNO_VORTAK::quietTrackCutPlaced(qint64 offsetMs) {
  // The CUE entry of the title change behind this cut moves with it.
  streamRecorder().quietCutPlaced(offsetMs);
}

void TZUNO_VORTAK::LMDSpeedButton1Click9() {
  // 1. Only with a station playing; the rest is the recorder's.
  if (player().PlayStream == 0) return;
  trackRecorder().recordTrack();
}

void TZUNO_VORTAK::LMDSpeedButton19Click() {
  // 1. Only with a station playing; a reconnect that restores group
  // recording says nothing.
  if (player().PlayStream == 0) return;
  trackRecorder().recordGroup(!trackRecorder().groupRecording(), player().ResumeGroupRecord == QLatin1String("on"));
}

void TZUNO_VORTAK::buildTrackRecorder() {
  core::TrackRecorder::Services services;
  services.recordDir = [this] { return RecordDir; };
  services.appDir = [this] { return AppDir; };
  services.stream = [this] { return player().RecStream; };
  services.jobs = [this]() -> RecorderJobs & { return recorderJobs(); };
  services.tagger = [this]() -> RecordingTagger & { return recordingTagger(); };
  services.startEncoder = [this](HSTREAM stream, RecordFormat f, const EncoderJob &job, quint64 run) {
    startEncoder(this, stream, f, job, true, run);
  };
  services.station = [this] { return player().stationLine(); };
  services.tagStation = [this] { return stationNameForTags(); };
  services.url = [this] { return player().OpenedStationUrl; };
  services.titleShown = [this] { return !noTitleShown(this); };
  services.checkEncoders = [this] { checkRunningEncoders(); };
  services.setRecordLag = [this](int seconds) { player().setRecordLag(seconds); };
  trackRecorder_ = new core::TrackRecorder(std::move(services), settings(), stationLists_, this);
  core::TrackRecorder *r = trackRecorder_;
  using Color = core::TrackRecorder::LedColor;
  connect(r, &core::TrackRecorder::trackLeds, this, [this](Color color, bool lit) {
    for (Led *l : {VrLed6, VrLed13}) {
      if (color != Color::Keep) l->setLitColor(color == Color::Lime ? kLime : kRed);
      l->setLit(lit);
    }
  });
  connect(r, &core::TrackRecorder::trackLabel, this, [this](const QString &text) {
    if (text.isEmpty()) {
      Label37->hide();
      return;
    }
    Label37->setText(text);
    Label37->show();
    Label37->repaint();
  });
  connect(r, &core::TrackRecorder::groupRecordingChanged, this, [this](bool on) {
    CheckBox2->setChecked(on);
    VrLed3->setLit(on);
    VrLed5->setLit(on);
  });
  connect(r, &core::TrackRecorder::countShown, this, &TZUNO_VORTAK::showRecTrackCount);
  connect(r, &core::TrackRecorder::titleCountChanged, this,
          [this](int count) { Label12->setText(QString::number(count)); });
  connect(r, &core::TrackRecorder::message, this, [this](const QString &text) { AdvSmoothMessageDialog1.show(text); });
  connect(r, &core::TrackRecorder::failure, this, &TZUNO_VORTAK::tellRecorderFailureOnce);
  connect(r, &core::TrackRecorder::waitingListSaveWanted, this, &TZUNO_VORTAK::saveWaitingList);
  connect(r, &core::TrackRecorder::listCountersChanged, this, &TZUNO_VORTAK::refreshListCounters);
  connect(r, &core::TrackRecorder::quietCut, this, &TZUNO_VORTAK::quietTrackCutPlaced);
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
  start.station = player().stationLine();
  start.tagStation = stationNameForTags();
  start.url = player().OpenedStationUrl;
  start.title = player().titleLine();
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

void TZUNO_VORTAK::trackRecordingFileLost(const QString &file) { trackRecorder().fileLost(file); }

void TZUNO_VORTAK::trackEncoderFailed(RecordFormat, const QString &file, const QString &message) {
  trackRecorder().encoderFailed(file, message);
}

void TZUNO_VORTAK::streamEncoderFailed(quint64 run, const QString &message) {
  streamRecorder().encoderFailed(run, message);
}

void TZUNO_VORTAK::recorderFileLeftOver(const QString &file) { trackRecorder().fileLeftOver(file); }

void TZUNO_VORTAK::judgeTrackRecordingAtExit() { trackRecorder().judgeAtExit(); }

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
  const core::TrackRecorder &tr = trackRecorder();
  const auto ended = runningEncoders.takeEnded(tr.trackRun, player().RecStream, streamRecorder().run(), player().PlayStream,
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
    if (!tr.trackRecordings.writing() || !tr.trackRecordings.files().contains(e.file)) continue;
    trackRecordingFileLost(e.file);
    messages << encoderDiedMessage(e.format, true);
  }
  for (const QString &m : messages) tellRecorderFailureOnce(m);
}

bool TZUNO_VORTAK::trackRecordingWanted() const { return trackRecorder().wanted(); }

bool TZUNO_VORTAK::endCompleteTrackInDelay() { return trackRecorder().endCompleteTrackInDelay(); }

void TZUNO_VORTAK::queueCutOffTrack(bool exactCase) { trackRecorder().queueCutOff(exactCase); }

void TZUNO_VORTAK::updateRecordingJournal() { trackRecorder().updateJournal(); }

void TZUNO_VORTAK::recoverInterruptedRecording() { trackRecorder().recoverInterrupted(); }
