// The stream recorder on its own, without a window: the audio test double,
// a temporary record folder, Timer8 fired by hand. The encoder starts go
// through the same seam the window gives it; a started encoder writes its
// file as a real one would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <set>

#include "WindowHarness.h"
#include "audio/fake/FakeAudio.h"
#include "core/StreamRecorder.h"
#include "recording/RecorderJobs.h"
#include "recording/RecordingTags.h"
#include "storage/CodePage.h"

namespace {

struct Rig {
  QTemporaryDir dir;
  FakeAudio audio;
  HSTREAM play = 0;
  RecorderJobs jobs{"test-jobs"};
  RecordingTagger tagger{[](const QString &, const QString &) {}};
  std::unique_ptr<core::StreamRecorder> rec;
  std::set<RecordFormat> refused;  // formats whose encoder cannot start
  bool refusedLeavesFile = true;   // ... leaving an empty file behind
  QStringList messages;

  Rig() {
    audio.logQueries = false;
    setAudioApi(&audio);
    play = BASS_StreamCreateURL("http://one", 0, 0, nullptr, nullptr);
    core::StreamRecorder::Services s;
    s.recordDir = [this] { return dir.path() + '/'; };
    s.stream = [this] { return play; };
    s.jobs = [this]() -> RecorderJobs & { return jobs; };
    s.tagger = [this]() -> RecordingTagger & { return tagger; };
    s.startEncoder = [this](HSTREAM stream, RecordFormat f, const EncoderJob &job, quint64 run) {
      const QString file = dir.path() + '/' + job.outputFile;
      if (refused.count(f)) {
        // What a failed start may leave: an empty file; the failure comes back queued.
        if (refusedLeavesFile) QFile(file).open(QIODevice::WriteOnly);
        QMetaObject::invokeMethod(
            rec.get(), [this, run] { rec->encoderFailed(run, "cannot start"); }, Qt::QueuedConnection);
        return;
      }
      const std::vector<std::string> args = job.utf8();
      ASSERT_NE(BASS_Encode_StartArgs(stream, argvOf(args).data(), 0, nullptr, nullptr), 0u);
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write("audio");
    };
    rec = std::make_unique<core::StreamRecorder>(std::move(s));
    QObject::connect(rec.get(), &core::StreamRecorder::message, [this](const QString &m) { messages << m; });
  }
  ~Rig() {
    rec.reset();
    jobs.waitIdle();
    tagger.waitIdle();
    pumpEvents(5);
    setAudioApi(nullptr);
  }
  void start(const QString &title = "Song A", std::vector<RecordFormat> formats = {RecordFormat::Mp3}) {
    core::StreamRecorder::Start s;
    s.station = "Radio One";
    s.tagStation = "Radio One";
    s.url = "http://one";
    s.title = title;
    s.formats = std::move(formats);
    rec->start(s);
    settle();
  }
  void title(const QString &t, int delay = 4) { rec->titleChanged(t, delay, false); }
  void settle() {
    jobs.waitIdle();
    pumpEvents(5);
    jobs.waitIdle();
  }
  // The rewrite still waiting for its second is done.
  void cueWritten() {
    for (int i = 0; i < 300 && rec->cueRewritePending(); ++i) {
      QThread::msleep(10);
      pumpEvents(5);
    }
    settle();
  }
  QString path(const QString &rel) const { return dir.path() + '/' + rel; }
  QString cue() const { return "record stream/" + rec->StreamRecordName + ".cue"; }
  QStringList lines(const QString &rel) const {
    QFile f(path(rel));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out = QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split("\r\n");
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
  }
};

}  // namespace

TEST(StreamRecorder, StartEntriesSpacedRewritesStopAndANewName) {
  codepage::setCurrentForTests(codepage::Page::Windows1252);
  Rig r;
  QSignalSpy changed(r.rec.get(), &core::StreamRecorder::recordingChanged);
  QSignalSpy counted(r.rec.get(), &core::StreamRecorder::countChanged);
  r.start("Song \"A\"");
  EXPECT_TRUE(r.rec->recording());
  ASSERT_EQ(changed.size(), 1);
  EXPECT_TRUE(changed[0][0].toBool());
  EXPECT_EQ(r.rec->RecStreamCount, 1);
  ASSERT_EQ(counted.size(), 1);
  EXPECT_EQ(counted[0][0].toInt(), 1);
  const QString name = r.rec->StreamRecordName;
  ASSERT_TRUE(name.startsWith("Radio One/")) << name.toStdString();
  QFile sheet(r.path(r.cue()));
  ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
  EXPECT_EQ(sheet.readAll(), "\xEF\xBB\xBFPERFORMER \"ZUNO RIP\"\r\nTITLE \"ZUNO RIP\"\r\nFILE \"" +
                                 name.section('/', 1).toUtf8() +
                                 ".mp3\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"Song 'A'\"\r\n"
                                 "    PERFORMER \"ZUNO RIP\"\r\n    INDEX 01 000:00:00\r\n");
  EXPECT_TRUE(r.audio.logged("EncodeStart " + std::to_string(r.play) +
                             " lame.exe --silent -b 256 -p --noreplaygain - \"record stream/" + name.toStdString() +
                             ".mp3\""));

  // Which title changes make an entry, timed at the seconds plus the delay.
  struct Change {
    int seconds;
    QString title;
    bool entry;
  } changes[] = {
      {601, "T2", true},    // 605 s with the 4 s delay
      {610, "T2", false},   // the same title again
      {611, "-", false},    // no title
      {612, "", false},
      {620, "T3", true},
  };
  for (const Change &c : changes) {
    r.rec->StreamRecordSeconds = c.seconds;
    const int before = r.rec->CueTrackNumber;
    r.title(c.title);
    EXPECT_EQ(r.rec->CueTrackNumber, before + (c.entry ? 1 : 0)) << c.title.toStdString();
  }
  // The rewrites are spaced: the flood is not written at once, the stop
  // writes what waits.
  for (int n = 0; n < 20; ++n) r.title(QString("Flood %1").arg(n));
  r.settle();
  EXPECT_TRUE(r.rec->cueRewritePending());
  EXPECT_LT(r.lines(r.cue()).size(), 7 + 22 * 4) << "not rewritten at every title";
  r.rec->stop();
  EXPECT_FALSE(r.rec->recording());
  EXPECT_FALSE(changed.last()[0].toBool());
  EXPECT_EQ(r.rec->StreamRecordSeconds, 0);
  r.settle();
  const QStringList lines = r.lines("record stream/" + name + ".cue");
  ASSERT_EQ(lines.size(), 7 + 22 * 4);
  EXPECT_EQ(lines[7], "  TRACK 02 AUDIO");
  EXPECT_EQ(lines[10], "    INDEX 01 010:05:00");
  EXPECT_EQ(lines[14], "    INDEX 01 010:24:00");
  EXPECT_EQ(lines.last(), "    INDEX 01 010:24:00");
  EXPECT_TRUE(r.audio.logged("EncodeStop " + std::to_string(r.play)));
  EXPECT_FALSE(r.rec->cueRewritePending());

  // A new recording within the same second gets a name of its own.
  r.start();
  EXPECT_NE(r.rec->StreamRecordName, name);
  EXPECT_EQ(r.rec->RecStreamCount, 2);
  EXPECT_EQ(r.rec->CueTrackNumber, 1);
  EXPECT_TRUE(r.messages.isEmpty());
}

TEST(StreamRecorder, SecondsCountByTimer8AndTimeTheEntries) {
  Rig r;
  QSignalSpy seconds(r.rec.get(), &core::StreamRecorder::secondsChanged);
  EXPECT_FALSE(r.rec->Timer8->isEnabled());
  r.start();
  EXPECT_TRUE(r.rec->Timer8->isEnabled());
  EXPECT_EQ(r.rec->Timer8->interval(), 1000);
  for (int i = 0; i < 3; ++i) r.rec->Timer8->trigger();
  EXPECT_EQ(r.rec->StreamRecordSeconds, 3);
  ASSERT_EQ(seconds.size(), 3);
  EXPECT_EQ(seconds.last()[0].toInt(), 3);
  r.title("B", 4);
  EXPECT_EQ(r.rec->LMDListBox9.items().last(), "    INDEX 01 000:07:00");
  r.rec->stop();
  EXPECT_FALSE(r.rec->Timer8->isEnabled());
  EXPECT_EQ(r.rec->StreamRecordSeconds, 0);
  r.title("C");
  EXPECT_EQ(r.rec->CueTrackNumber, 2) << "no entry without a recording";
}

// A CUE sheet holds at most 99 tracks: the entries go on in a second sheet
// for the same audio file, numbered from 01, timed from the file's start.
TEST(StreamRecorder, TracksBeyond99GoOnInASecondSheet) {
  Rig r;
  r.start("Song 1");
  const QString name = "record stream/" + r.rec->StreamRecordName;
  for (int n = 2; n <= 120; ++n) {
    r.rec->StreamRecordSeconds = n * 10;
    r.title(QString("Song %1").arg(n));
  }
  r.cueWritten();
  const QStringList first = r.lines(name + ".cue"), second = r.lines(name + "-2.cue");
  ASSERT_EQ(first.size(), 3 + 99 * 4);
  EXPECT_EQ(first.last(), "    INDEX 01 016:34:00");
  EXPECT_EQ(first[3 + 98 * 4], "  TRACK 99 AUDIO");
  ASSERT_EQ(second.size(), 3 + 21 * 4);
  EXPECT_EQ(second.mid(0, 3), first.mid(0, 3));
  EXPECT_EQ(second[3], "  TRACK 01 AUDIO");
  EXPECT_EQ(second[4], "    TITLE \"Song 100\"");
  EXPECT_EQ(second[6], "    INDEX 01 016:44:00");
}

// How a recording ends when its encoders fail: none started, one of two
// started, the last one died, a failure of an older recording.
TEST(StreamRecorder, EncoderFailuresEndTheRecordingAsTheFilesSay) {
  struct Case {
    const char *name;
    std::vector<RecordFormat> formats;
    std::set<RecordFormat> refused;
    bool leavesFile;  // a refused start leaves an empty file
    bool kill;   // the running encoder dies, then a title comes
    bool stale;  // a failure reported for the recording before
    bool recording;
    int count;
    bool cue;             // the sheet stays
    int cueLines;         // ... with this many lines
    QStringList present;  // audio files (extensions) that stay
    int messages;
  } cases[] = {
      {"no encoder starts", {RecordFormat::Mp3, RecordFormat::Flac}, {RecordFormat::Mp3, RecordFormat::Flac}, true,
       false, false, false, 0, false, 0, {}, 2},
      {"one of two starts", {RecordFormat::Mp3, RecordFormat::Ogg}, {RecordFormat::Ogg}, false, false, false, true,
       1, true, 12, {".mp3"}, 1},
      {"the encoder dies", {RecordFormat::Mp3}, {}, false, true, false, false, 1, true, 7, {".mp3"}, 0},
      {"an older recording's failure", {RecordFormat::Mp3}, {}, false, false, true, true, 1, true, 11, {".mp3"}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.refused = c.refused;
    r.refusedLeavesFile = c.leavesFile;
    QSignalSpy changed(r.rec.get(), &core::StreamRecorder::recordingChanged);
    r.start("A", c.formats);
    const QString base = "record stream/" + r.rec->StreamRecordName;
    if (c.kill) {
      const FakeStream s = *r.audio.stream(r.play);
      ASSERT_EQ(s.encoders.size(), 1u);
      r.audio.killEncoder(s.encoders[0].handle);
      r.rec->encoderDied(r.rec->run());  // what the window's watch reports
    }
    if (c.stale) r.rec->encoderFailed(r.rec->run() - 1, "old");
    r.title("After");
    r.settle();
    r.cueWritten();
    EXPECT_EQ(r.rec->recording(), c.recording);
    EXPECT_EQ(changed.size(), c.recording ? 1 : 2);
    EXPECT_EQ(r.rec->RecStreamCount, c.count);
    EXPECT_EQ(QFile::exists(r.path(base + ".cue")), c.cue);
    if (c.cue) EXPECT_EQ(r.lines(base + ".cue").size(), c.cueLines);
    for (const char *ext : {".mp3", ".flac", ".ogg"})
      EXPECT_EQ(QFile::exists(r.path(base + ext)), c.present.contains(ext)) << ext;
    EXPECT_EQ(r.messages.size(), c.messages);
    if (!c.recording) EXPECT_TRUE(r.audio.logged("EncodeStop " + std::to_string(r.play)));
  }
}
