// The track recorder on its own, without a window: the audio test double, a
// temporary record folder, Timer3 fired by hand. Encoder starts go through the
// same seam the window gives it; a started encoder writes its file as a real
// one would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "WindowHarness.h"
#include "audio/fake/FakeAudio.h"
#include "core/Settings.h"
#include "core/StationLists.h"
#include "core/TrackRecorder.h"
#include "lists/RowSearch.h"
#include "recording/RecorderJobs.h"
#include "recording/RecordingTags.h"

namespace {

// Settings, station lists and recorder all share one temporary root. The lists' files and the
// recordings therefore land in the same place the recorder reads from.
struct Rig {
  QTemporaryDir dir;
  FakeAudio audio;
  HSTREAM rec = 0;
  RecorderJobs jobs{"test-jobs"};
  RecordingTagger tagger{[](const QString &, const QString &) {}};
  core::Settings settings;
  core::StationLists lists;
  std::unique_ptr<core::TrackRecorder> tr;
  // Every job handed to the encoder seam is kept here, so a case can tell that no encoder was
  // started at all.
  std::vector<EncoderJob> started;  // the jobs handed to the encoder seam
  QStringList messages, failures;

  Rig() {
    audio.logQueries = false;
    setAudioApi(&audio);
    rec = BASS_StreamCreateURL("http://one", 0, 0, nullptr, nullptr);
    // With only MP3 on, each recorded track makes exactly one .mp3 file, the one the checks look
    // for.
    settings.setRecordFormat(RecordFormat::Mp3, true);
    lists.setFolder(root());
    // The recording journal is written under data/, and the cases check for it there.
    QDir().mkpath(root() + "data");
    core::TrackRecorder::Services s;
    s.recordDir = [this] { return root(); };
    s.appDir = [this] { return root(); };
    s.stream = [this] { return rec; };
    s.jobs = [this]() -> RecorderJobs & { return jobs; };
    s.tagger = [this]() -> RecordingTagger & { return tagger; };
    // The seam starts the encoder on the audio test double and writes a small file in its place.
    // That makes the file's existence checks behave as with a real encoder.
    s.startEncoder = [this](HSTREAM stream, RecordFormat, const EncoderJob &job, quint64) {
      started.push_back(job);
      const std::vector<std::string> args = job.utf8();
      ASSERT_NE(BASS_Encode_StartArgs(stream, argvOf(args).data(), 0, nullptr, nullptr), 0u);
      QFile out(root() + job.outputFile);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write("audio");
    };
    s.station = [] { return QStringLiteral("Radio One"); };
    s.tagStation = [] { return QStringLiteral("Radio One"); };
    s.url = [] { return QStringLiteral("http://one"); };
    s.titleShown = [] { return true; };
    tr = std::make_unique<core::TrackRecorder>(std::move(s), settings, lists);
    QObject::connect(tr.get(), &core::TrackRecorder::message, [this](const QString &m) { messages << m; });
    QObject::connect(tr.get(), &core::TrackRecorder::failure, [this](const QString &m) { failures << m; });
  }
  ~Rig() {
    // The recorder goes first. Its background jobs and tags are then drained and queued events
    // run, all before the audio layer is cleared.
    tr.reset();
    jobs.waitIdle();
    tagger.waitIdle();
    pumpEvents(5);
    setAudioApi(nullptr);
  }
  QString root() const { return dir.path() + '/'; }
  QString file(const QString &title) const { return root() + "record track/Radio One/" + title + ".mp3"; }
  // A title change, and the track delay running out when it was armed.
  void title(const QString &t) {
    tr->titleChanged(t);
    // Timer3 is fired by hand only when the title change armed it; firing it stands for the track
    // delay running out.
    if (tr->Timer3->isEnabled()) tr->Timer3->trigger();
    jobs.waitIdle();
  }
  bool waiting(const QString &t) const { return lastRowNamed(lists.waitlist, t) >= 0; }
};

enum class Want { None, Marked, Group, WaitingList, Old, ConnectionLost, EncoderFailed };

struct Case {
  const char *name;
  Want want;
  bool kept;      // B's file is there after C started
  bool queued;    // B is on the waiting list at the end
};

class TrackRecorderCase : public ::testing::TestWithParam<Case> {};

TEST_P(TrackRecorderCase, KeepsOrDiscardsTheTrack) {
  const Case c = GetParam();
  Rig r;
  // Queuing B before it plays makes its title wanted through the waiting list.
  if (c.want == Want::WaitingList) r.lists.QueueTitle("B");
  // An existing file for B makes its title an old one, so it is not recorded again.
  if (c.want == Want::Old) {
    QDir().mkpath(r.root() + "record track/Radio One");
    QFile old(r.file("B"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept before");
  }

  // The first title is joined in the middle, so no delay is armed and no encoder starts. Recording
  // begins with B, the first whole track.
  r.title("Artist - A");  // joined in the middle: never recorded
  EXPECT_FALSE(r.tr->Timer3->isEnabled());
  EXPECT_TRUE(r.started.empty());
  r.title("B");

  if (c.want == Want::Old) {
    EXPECT_EQ(r.tr->TrackState, TrackStateKind::Old);
    EXPECT_TRUE(r.started.empty()) << "a title recorded before is not recorded again";
  } else {
    ASSERT_EQ(r.started.size(), 1u);
    EXPECT_EQ(r.started[0].outputFile, "record track/Radio One/B.mp3");
    EXPECT_EQ(r.started[0].utf8(), trackEncoderJob(RecordFormat::Mp3, "Radio One", "B", r.settings.value().recordOptions()).utf8());
    // While B records, the journal names it; after a cut-off the journal must be gone.
    EXPECT_TRUE(QFile::exists(r.root() + "data/recording.journal")) << "the journal names the running recording";
    EXPECT_TRUE(QFile::exists(r.file("B")));
    EXPECT_EQ(r.tr->TrackFilePath, r.file("B"));
    EXPECT_TRUE(r.tr->TrackFileUnfinished);
    EXPECT_EQ(r.tr->RecTrackCount, 1);
  }

  switch (c.want) {
    case Want::Marked: r.tr->recordTrack(); break;
    case Want::Group: r.tr->recordGroup(true); break;
    case Want::WaitingList: EXPECT_TRUE(r.tr->SavingTrack) << "SAVE WAITING"; break;
    // After RECORD TRACK the connection drops before any title change. The track is not whole, so
    // it is cut off and its partial file discarded.
    case Want::ConnectionLost:
      r.tr->recordTrack();
      EXPECT_FALSE(r.tr->endCompleteTrackInDelay()) << "no title change: the track is not whole";
      r.tr->queueCutOff();
      r.tr->discardInterrupted();
      break;
    case Want::EncoderFailed:
      r.tr->recordGroup(true);
      r.tr->encoderFailed(r.file("B"), "the encoder could not start");
      EXPECT_EQ(r.failures, QStringList{"the encoder could not start"});
      break;
    default: break;
  }
  const bool cutOff = c.want == Want::ConnectionLost || c.want == Want::EncoderFailed;
  if (cutOff) {
    EXPECT_FALSE(QFile::exists(r.file("B"))) << "nothing partial is kept";
    EXPECT_EQ(r.tr->RecTrackCount, 0);
    EXPECT_FALSE(r.tr->trackRecordings.writing());
    EXPECT_FALSE(QFile::exists(r.root() + "data/recording.journal")) << "the journal goes with the cut-off recording";
  }

  // C's title ends B, and B's file is then kept or dropped according to the case.
  r.title("C");
  r.jobs.waitIdle();
  EXPECT_EQ(QFile::exists(r.file("B")), c.kept);
  EXPECT_EQ(r.waiting("B"), c.queued);
  EXPECT_TRUE(QFile::exists(r.file("C"))) << "the next track records";
  if (c.want == Want::Old) EXPECT_EQ(r.tr->RecTrackCount, 1);
  else if (!cutOff) EXPECT_EQ(r.tr->RecTrackCount, c.kept ? 2 : 1) << "the counter follows the files that exist";
  EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join('|').toStdString();
}

// Each case's name becomes its test name through the last argument.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackRecorderCase,
    ::testing::Values(Case{"NotWanted", Want::None, false, false}, Case{"RecordTrack", Want::Marked, true, false},
                      Case{"GroupOn", Want::Group, true, false},
                      Case{"WaitingListTitle", Want::WaitingList, true, false},
                      Case{"OldTitle", Want::Old, true, false},
                      Case{"ConnectionLostMidTrack", Want::ConnectionLost, false, true},
                      Case{"EncoderFailed", Want::EncoderFailed, false, true}),
    [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// RECORD TRACK on a track joined in the middle queues it, with its message;
// on an old track it says so. NO RECORD refuses both presses.
TEST(TrackRecorder, PressesAnswerAsBefore) {
  Rig r;
  // The four messages below answer these presses in order. The first press queues the joined
  // track. The second finds it already queued. The third meets an old track. The fourth is a group
  // press refused while NO RECORD is set.
  r.title("Joined");
  r.tr->recordTrack();
  EXPECT_TRUE(r.waiting("Joined"));
  r.tr->recordTrack();
  r.tr->TrackState = TrackStateKind::Old;
  r.tr->recordTrack();
  r.settings.setNoRecord(true);
  r.tr->recordGroup(true);
  EXPECT_FALSE(r.tr->groupRecording());
  EXPECT_EQ(r.messages, (QStringList{"Запись трека не начата. Ставим в очередь.",
                                     "Трек играет не с начала. Уже есть в очереди.", "Данный трек уже записан.",
                                     "Отключена запись в настройках."}));
}

}  // namespace
