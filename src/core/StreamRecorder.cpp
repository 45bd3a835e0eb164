#include "core/StreamRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "recording/CueSheet.h"
#include "recording/RecorderJobs.h"
#include "recording/RecordingTags.h"

namespace core {

namespace {

constexpr RecordFormat kFormats[] = {RecordFormat::Mp3, RecordFormat::Flac, RecordFormat::Ogg};

qint64 monotonicMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

}  // namespace

StreamRecorder::StreamRecorder(Services services, QObject *parent)
    : QObject(parent), Timer8(new IntervalTimer(1000, this)), services_(std::move(services)) {
  Timer8->setObjectName(QStringLiteral("Timer8"));
  connect(Timer8, &IntervalTimer::timeout, this, &StreamRecorder::tick);
}

StreamRecorder::~StreamRecorder() = default;

bool StreamRecorder::cueRewritePending() const { return cueWriteTimer_ && cueWriteTimer_->isActive(); }

void StreamRecorder::setCount(int count) {
  RecStreamCount = count;
  emit countChanged(RecStreamCount);
}

void StreamRecorder::start(const Start &s) {
  const QString recordDir = services_.recordDir();

  // An empty sheet, the seconds, the counter.
  LMDListBox9.clear();
  CueTrackNumber = 1;
  Timer8->setEnabled(true);
  startMs_ = monotonicMs();
  ++RecStreamCount;
  emit countChanged(RecStreamCount);
  emit recordingChanged(true);

  // Folder and name. A recording started within the same second as the
  // last one still gets a name of its own, so it never overwrites that
  // one's files.
  QDir().mkpath(recordDir + QStringLiteral("record stream/") + safeNamePart(s.station));
  QDateTime startTime = QDateTime::currentDateTime();
  startTime = startTime.addMSecs(-startTime.time().msec());
  if (lastStart_.isValid() && startTime <= lastStart_) startTime = lastStart_.addSecs(1);
  lastStart_ = startTime;
  StreamRecordName = streamRecordName(s.station, startTime);
  const QString baseName = StreamRecordName.section(QLatin1Char('/'), -1);
  tagFormats_ = s.formats;
  tagStation_ = s.tagStation;
  tagUrl_ = s.url;
  tagDate_ = startTime.date();

  // The sheet with track 01, the title heard now.
  LastCueTitle = s.title;
  LMDListBox9.setItems(cueSheetStart(baseName, s.formats, LastCueTitle));
  writeCueSheet();

  // The encoders on the audible stream.
  ++streamRun_;
  encodersPending_ = static_cast<int>(s.formats.size());
  const HSTREAM stream = services_.stream();
  for (RecordFormat f : s.formats) services_.startEncoder(stream, f, streamEncoderJob(f, StreamRecordName, s.options), streamRun_);
}

void StreamRecorder::stop() {
  ++streamRun_;
  Timer8->setEnabled(false);
  StreamRecordSeconds = 0;
  emit secondsChanged(0);
  emit recordingChanged(false);
  const HSTREAM stream = services_.stream();
  if (stream != 0) services_.jobs().post([stream] { BASS_Encode_Stop(stream); });
  // A rewrite still waiting goes out now: the sheet ends as complete as the audio.
  if (cueRewritePending()) {
    cueWriteTimer_->stop();
    writeCueSheetNow();
  }
  tagStoppedRecording();
}

void StreamRecorder::tagStoppedRecording() {
  if (tagFormats_.empty()) return;
  const QString recordDir = services_.recordDir();
  QStringList files;
  std::vector<RecordingTagSet> tags;
  for (RecordFormat f : tagFormats_) {
    const QString file = recordDir + streamRelativePath(StreamRecordName, f);
    const QFileInfo info(file);
    files << file;
    tags.push_back(streamRecordingTags(info.completeBaseName(), tagStation_, tagUrl_, tagDate_,
                                       f == RecordFormat::Flac ? LMDListBox9.items() : QStringList(), info.fileName()));
  }
  const std::vector<RecordFormat> formats = tagFormats_;
  tagFormats_.clear();
  RecordingTagger *tagger = &services_.tagger();
  // Queued behind the encoder stop handed in before, so every file is
  // complete when the tagger takes it. An encoder that never started left no
  // file, or an empty one: nothing to tag.
  services_.jobs().post([tagger, files, tags, formats] {
    for (qsizetype i = 0; i < files.size(); ++i)
      if (QFileInfo(files[i]).size() > 0) tagger->tag(files[i], formats[i], tags[i]);
  });
}

void StreamRecorder::titleChanged(const QString &title, int delaySeconds, bool followQuietCut) {
  if (!recording() || title == LastCueTitle || title.isEmpty() || title == QLatin1String("-")) return;
  const qint64 total = StreamRecordSeconds + delaySeconds;
  LastCueTitle = title;
  ++CueTrackNumber;
  for (const QString &line : cueTrackEntry(CueTrackNumber, title, cueIndexTime(total))) LMDListBox9.add(line);
  // With the cut at the silence, the INDEX follows where the cut lands.
  if (followQuietCut) quietCueEntry_ = {streamRun_, LMDListBox9.count() - 1, total};
  writeCueSheet();
}

void StreamRecorder::quietCutPlaced(qint64 offsetMs) {
  // The CUE entry of the title change behind this cut moves with it; an
  // entry stays at or after the one before it.
  QuietCueEntry &e = quietCueEntry_;
  if (e.line < 0 || !recording() || e.run != streamRun_) return;
  const QStringList &items = LMDListBox9.items();
  if (e.line >= items.size() || !items[e.line].startsWith(QLatin1String("    INDEX 01 "))) return;
  qint64 ms = e.nominalSeconds * 1000 + offsetMs;
  for (qsizetype i = e.line - 1; i >= 0; --i) {
    if (!items[i].startsWith(QLatin1String("    INDEX 01 "))) continue;
    const QStringList mmssff = items[i].mid(13).split(QLatin1Char(':'));
    if (mmssff.size() == 3) {
      const qint64 before =
          (mmssff[0].toLongLong() * 60 + mmssff[1].toLongLong()) * 1000 + mmssff[2].toLongLong() * 1000 / 75;
      ms = std::max(ms, before + 1000);  // never before the entry above it
    }
    break;
  }
  LMDListBox9.setText(int(e.line), QStringLiteral("    INDEX 01 ") + cueIndexTimeMs(ms));
  e.line = -1;
  writeCueSheet();
}

void StreamRecorder::tick() {
  // Whole seconds since the start; a late tick catches up with the clock.
  ++StreamRecordSeconds;
  const qint64 elapsed = (monotonicMs() - startMs_) / 1000;
  if (startMs_ > 0 && elapsed > StreamRecordSeconds && elapsed < StreamRecordSeconds + 60)
    StreamRecordSeconds = static_cast<qint32>(elapsed);
  emit secondsChanged(StreamRecordSeconds);
}

void StreamRecorder::encoderFailed(quint64 run, const QString &text) {
  if (run == streamRun_ && encodersPending_ > 0 && --encodersPending_ == 0) {
    // Nothing of this recording is written: it ends, is not counted and
    // leaves no file (its sheet and any empty audio file go, after the
    // writes handed in before).
    --RecStreamCount;
    emit countChanged(RecStreamCount);
    const QString name = StreamRecordName;
    if (recording()) stop();
    if (cueWriteTimer_) cueWriteTimer_->stop();
    const QString recordDir = services_.recordDir();
    const QString cue = recordDir + cueRelativePath(name);
    QStringList audio;
    for (RecordFormat f : kFormats) audio << recordDir + streamRelativePath(name, f);
    services_.jobs().post([cue, audio] {
      QFile::remove(cue);
      for (const QString &f : audio)
        if (QFileInfo(f).isFile() && QFileInfo(f).size() == 0) QFile::remove(f);
    });
  }
  emit message(text);
}

void StreamRecorder::encoderDied(quint64 run) {
  // The stream file keeps what was written; with no encoder left the
  // recording ends, its CUE sheet as complete as the audio.
  if (run == streamRun_ && encodersPending_ > 0 && --encodersPending_ == 0 && recording()) stop();
}

// A station that changes its title many times a second would have the
// sheet rewritten (and synced) as often: the rewrites are spaced at least a
// second apart; the last one always follows.
void StreamRecorder::writeCueSheet() {
  constexpr qint64 kMinCueIntervalMs = 1000;
  cueRecordName_ = StreamRecordName;
  const qint64 now = monotonicMs();
  if (now - lastCueWriteMs_ >= kMinCueIntervalMs && !cueRewritePending()) {
    writeCueSheetNow();
    return;
  }
  if (!cueWriteTimer_) {
    cueWriteTimer_ = new QTimer(this);
    cueWriteTimer_->setSingleShot(true);
    connect(cueWriteTimer_, &QTimer::timeout, this, &StreamRecorder::writeCueSheetNow);
  }
  if (!cueWriteTimer_->isActive())
    cueWriteTimer_->start(
        static_cast<int>(qBound<qint64>(0, kMinCueIntervalMs - (now - lastCueWriteMs_), kMinCueIntervalMs)));
}

void StreamRecorder::writeCueSheetNow() {
  lastCueWriteMs_ = monotonicMs();
  // Past 99 tracks the entries go on in a further sheet; only the last two
  // sheets can have changed since the last rewrite.
  std::vector<CueSheetFile> sheets = cueSheetFiles(cueRecordName_, LMDListBox9.items());
  if (sheets.size() > 2) sheets.erase(sheets.begin(), sheets.end() - 2);
  const QString recordDir = services_.recordDir();
  QPointer<StreamRecorder> self(this);
  services_.jobs().post([self, recordDir, sheets] {
    for (const CueSheetFile &sheet : sheets) {
      const QString path = recordDir + sheet.relativePath;
      if (writeCueFile(path, sheet.lines)) continue;
      const QString text = QStringLiteral("Не удалось записать CUE-файл: ") + QDir::toNativeSeparators(path);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, text] {
            if (self) emit self->message(text);
          },
          Qt::QueuedConnection);
    }
  });
}

}  // namespace core
