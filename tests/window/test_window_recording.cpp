// The recorders driven through the real window with the audio test double.
// The double starts no encoder process, so a test writes the files the
// started command lines name, as an encoder would (writeEncoderFiles).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <functional>
#include <QThread>
#include <QTimer>
#include <QRegularExpression>

#include "core/StreamRecorder.h"
#include "WindowHarness.h"
#include "storage/CodePage.h"
#include "storage/ProgramSettings.h"
#include "window/DesktopComforts.h"

namespace {

const QString kTrackDir = "record track/Radio One/";

struct Recording : WindowHarness {
  explicit Recording(const QStringList &waiting = {"No waiting"}) {
    writeLines("data/alllist.ini", {"Radio: One;http://one", "Two;http://two"});
    writeLines("data/favlist.ini", {"No favorites"});
    writeLines("data/waiting.ini", waiting);
    writeLines("zuno.ini", {});
    audio.nextMeta = "StreamTitle='A';StreamUrl='';";
    start();
    w().CheckBox12->setChecked(true);  // Save MP3
    w().LMDSpeedButton1Click();        // A: joined in the middle
    waitOpening(w());
  }
  // A new title on both streams, handled as the window handles it.
  void title(const std::string &t) {
    audio.setMeta(w().player().PlayStream, "StreamTitle='" + t + "';");
    audio.setMeta(w().player().RecStream, "StreamTitle='" + t + "';");
    pumpEvents();
  }
  // The delay timer fires; the encoders it started write their files.
  void fire() {
    ASSERT_TRUE(w().trackRecorder().Timer3->isEnabled());
    w().Timer3Timer();
    settle();
  }
  void settle() {
    w().recorderJobs().waitIdle();
    pumpEvents();
    writeEncoderFiles();
  }
  // Every started, not yet stopped encoder has written its output file.
  void writeEncoderFiles() {
    static const QRegularExpression lastQuoted("\"([^\"]*)\"\\s*$");
    for (HSTREAM s : audio.streamHandles()) {
      const FakeStream stream = *audio.stream(s);
      for (const FakeEncoder &e : stream.encoders) {
        const auto m = lastQuoted.match(QString::fromStdString(e.commandLine));
        if (!e.stopped && m.hasMatch() && !written.contains(m.captured(1))) {
          written << m.captured(1);
          writeBytes(m.captured(1), "audio");
        }
      }
    }
  }
  bool has(const QString &rel) const { return QFile::exists(path(rel)); }
  // The CUE sheet's rewrites are spaced; the last one still waiting is done.
  void cueWritten() {
    for (int i = 0; i < 300 && w().streamRecorder().cueRewritePending(); ++i) {
      QThread::msleep(10);
      pumpEvents();
    }
    settle();
  }
  QStringList written;
};

}  // namespace

TEST(TrackRecorder, MarkedTrackIsKeptAndUnmarkedOnesGo) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  EXPECT_EQ(w.trackRecorder().RecTrackCount, 0);
  EXPECT_FALSE(w.trackRecorder().Timer3->isEnabled()) << "the joined track is never recorded";

  h.title("B");
  h.fire();
  EXPECT_TRUE(h.has(kTrackDir + "B.mp3"));
  EXPECT_EQ(w.trackRecorder().TrackFilePath, h.path(kTrackDir + "B.mp3"));
  EXPECT_TRUE(h.audio.logged("EncodeStart " + std::to_string(w.player().RecStream) +
                             " lame.exe --silent -b 256 -p --noreplaygain - \"record track/Radio One/B.mp3\""));
  // The encoder gets its arguments as a list: the output path is one argument.
  EXPECT_EQ(h.audio.stream(w.player().RecStream)->encoderArguments().back(),
            (std::vector<std::string>{"lame.exe", "--silent", "-b", "256", "-p", "--noreplaygain", "-",
                                      "record track/Radio One/B.mp3"}));

  h.title("C");
  h.fire();
  EXPECT_FALSE(h.has(kTrackDir + "B.mp3")) << "B was not marked";
  EXPECT_EQ(w.Label35->text(), "RECORD TRACK: 0");
  w.LMDSpeedButton1Click9();  // RECORD TRACK while C plays
  EXPECT_TRUE(w.trackRecorder().SavingTrack);
  EXPECT_TRUE(w.VrLed6->isLit());
  EXPECT_TRUE(h.messages().isEmpty());

  h.title("D");
  h.fire();
  EXPECT_TRUE(h.has(kTrackDir + "C.mp3"));
  EXPECT_FALSE(w.trackRecorder().SavingTrack);
  EXPECT_EQ(w.Label35->text(), "RECORD TRACK: 1");
  EXPECT_EQ(w.trackRecorder().PrevTrackTitle, "D");
}

// The recorders read the settings' value: a change made there, without a
// control, is what the next recording encodes with, and the page shows it.
TEST(TrackRecorder, EncodesWithTheSettingsValueAndThePageShowsIt) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.settings().setRecordFormat(RecordFormat::Flac, true);
  w.settings().setFlacCompression(2);
  w.settings().setTrackDelayText("7000");
  EXPECT_TRUE(w.CheckBox13->isChecked());
  EXPECT_FALSE(w.CheckBox12->isChecked() || w.CheckBox14->isChecked());
  EXPECT_EQ(w.AdvTrackBar2->position(), 2);
  EXPECT_EQ(w.Label63->text(), "2");
  EXPECT_EQ(w.CurvyEdit6->text(), "7000");
  EXPECT_EQ(w.trackRecorder().Timer3->interval(), 7000) << "the timer is set from the value";
  EXPECT_EQ(w.player().Timer6->interval(), 7200);

  h.title("B");
  h.fire();
  EXPECT_TRUE(h.audio.logged("EncodeStart " + std::to_string(w.player().RecStream) +
                             " flac.exe -s --ignore-chunk-sizes -2 - -o \"record track/Radio One/B.flac\""));

  // The CUE entries add the track delay in effect.
  w.LMDSpeedButton4Click();
  h.settle();
  w.streamRecorder().StreamRecordSeconds = 600;
  h.title("C");
  h.cueWritten();
  const QStringList cue = h.readLines("record stream/" + w.streamRecorder().StreamRecordName + ".cue");
  EXPECT_EQ(cue.value(10), "    INDEX 01 010:07:00");

  // NO RECORD set in the value stops the recorders as its box does.
  w.settings().setNoRecord(true);
  EXPECT_TRUE(w.CheckBox11->isChecked());
  EXPECT_FALSE(w.Timer2->isEnabled() || w.trackRecorder().Timer3->isEnabled());
  EXPECT_TRUE(h.messages().isEmpty());
}

TEST(TrackRecorder, PressDuringTheDelayMarksTheRecordingStillRunning) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.title("B");
  h.fire();
  h.title("C");
  w.LMDSpeedButton1Click9();  // before Timer3 fired: B is still being recorded
  h.fire();
  EXPECT_TRUE(h.has(kTrackDir + "B.mp3"));
  h.title("D");
  h.fire();
  EXPECT_FALSE(h.has(kTrackDir + "C.mp3")) << "C started unmarked";
  EXPECT_TRUE(h.has(kTrackDir + "B.mp3"));
}

TEST(TrackRecorder, GroupRecordingKeepsEveryTrackAndRecordTrackEndsIt) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.title("B");
  h.fire();
  w.LMDSpeedButton19Click();  // RECORD GROUP
  EXPECT_TRUE(w.CheckBox2->isChecked());
  EXPECT_TRUE(w.VrLed3->isLit() && w.VrLed5->isLit());
  EXPECT_TRUE(h.messages().isEmpty()) << "B is heard from its beginning";
  for (const char *t : {"C", "D", "E"}) {
    h.title(t);
    h.fire();
  }
  for (const char *t : {"B", "C", "D"}) EXPECT_TRUE(h.has(kTrackDir + t + ".mp3")) << t;
  EXPECT_EQ(w.Label35->text(), "RECORD TRACK: 3");

  w.LMDSpeedButton1Click9();  // RECORD TRACK ends group recording, keeps E
  EXPECT_FALSE(w.CheckBox2->isChecked());
  EXPECT_FALSE(w.VrLed3->isLit());
  h.title("F");
  h.fire();
  EXPECT_TRUE(h.has(kTrackDir + "E.mp3"));
  w.LMDSpeedButton19Click();
  w.LMDSpeedButton19Click();  // on and off again: nothing else changes
  EXPECT_FALSE(w.CheckBox2->isChecked());
  EXPECT_FALSE(w.VrLed3->isLit() || w.VrLed5->isLit());
}

TEST(TrackRecorder, KeptTracksAreTaggedByTheTitleAsSentAndAFailureIsToldOnce) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  auto tagged = [&] {
    w.recorderJobs().waitIdle();
    w.recordingTagger().waitIdle();
    pumpEvents();
  };
  h.title("B");
  h.fire();
  w.LMDSpeedButton19Click();  // RECORD GROUP: every track is kept
  h.title("Mr. Big - It's Me");
  h.fire();
  const QString named = kTrackDir + "Mr_ Big - Its Me.mp3";
  ASSERT_TRUE(h.has(named));
  h.title("Locked - One");
  h.fire();
  tagged();
  // Tagged after its encoder stopped, by the title as the station sent it.
  const QByteArray bytes = h.readBytes(named);
  EXPECT_TRUE(bytes.startsWith("ID3\x04")) << bytes.left(10).toHex().toStdString();
  for (const char *field : {"Mr. Big", "It's Me", "Radio: One", "Recorded by Kestrova from http://one"})
    EXPECT_TRUE(bytes.contains(field)) << field;
  EXPECT_TRUE(bytes.endsWith("audio")) << "the audio stays as the encoder wrote it";

  // Two kept files that cannot be tagged: the user is told of the first.
  QFile(h.path(kTrackDir + "Locked - One.mp3")).setPermissions(QFileDevice::ReadOwner);
  h.title("Locked - Two");
  h.fire();
  QFile(h.path(kTrackDir + "Locked - Two.mp3")).setPermissions(QFileDevice::ReadOwner);
  h.title("Last");
  h.fire();
  tagged();
  EXPECT_EQ(h.messages(), QStringList{"Could not write the artist and title tags into \"Locked - One.mp3\": the file is "
                                      "read-only.\r\nThe recording is kept as it was recorded, without tags."});
  EXPECT_EQ(h.readBytes(kTrackDir + "Locked - Two.mp3"), "audio");
}

TEST(TrackRecorder, TitleRecordedAsOggIsNotRecordedAgainAndThePreviousIsJudgedLater) {
  for (bool marked : {false, true}) {
    Recording h;
    TZUNO_VORTAK &w = h.w();
    h.writeBytes(kTrackDir + "C.ogg", "old");
    h.title("B");
    h.fire();
    if (marked) w.LMDSpeedButton1Click9();
    h.title("C");
    EXPECT_EQ(w.trackRecorder().TrackState, TrackStateKind::Old);
    EXPECT_EQ(w.Label37->text(), "OLD TRACK");
    const size_t starts = h.audio.countLogged("EncodeStart");
    h.fire();
    EXPECT_EQ(h.audio.countLogged("EncodeStart"), starts) << "nothing recorded for C";
    EXPECT_TRUE(h.has(kTrackDir + "B.mp3")) << "B ended but waits for its verdict";
    EXPECT_EQ(w.trackRecorder().SavingTrack, marked);
    h.title("D");
    h.fire();
    EXPECT_EQ(h.has(kTrackDir + "B.mp3"), marked) << "marked " << marked;
    EXPECT_TRUE(h.has(kTrackDir + "C.ogg"));
  }
}

// A run stops at an old title, then the station changes: the ended recording
// is not a cut-off one. Unmarked it still goes at its verdict (in the folder
// it was recorded in); marked it stays, also when the lost connection clears
// SavingTrack before the reconnect.
TEST(TrackRecorder, StationChangeAfterARunStoppedAtAnOldTitle) {
  {
    Recording h;
    TZUNO_VORTAK &w = h.w();
    h.writeBytes(kTrackDir + "C.mp3", "old");
    h.title("B");
    h.fire();
    h.title("C");
    h.fire();
    w.stationLists().alllist.setSelected(1);
    w.LMDSpeedButton1Click();  // to station Two
    waitOpening(w);
    EXPECT_TRUE(h.has(kTrackDir + "B.mp3")) << "a finished recording is not cut off";
    h.title("X");
    h.fire();
    EXPECT_FALSE(h.has(kTrackDir + "B.mp3")) << "unmarked: deleted at its verdict";
    EXPECT_TRUE(h.has(kTrackDir + "C.mp3"));
    EXPECT_TRUE(h.has("record track/Two/X.mp3"));
  }
  {
    Recording h;
    TZUNO_VORTAK &w = h.w();
    h.writeBytes(kTrackDir + "C.mp3", "old");
    h.title("B");
    h.fire();
    w.LMDSpeedButton1Click9();  // B marked
    h.title("C");
    h.fire();
    h.audio.endDownload(w.player().PlayStream);
    pumpEvents();
    EXPECT_FALSE(w.trackRecorder().SavingTrack);
    w.LMDSpeedButton1Click();  // the reconnect
    waitOpening(w);
    EXPECT_TRUE(h.has(kTrackDir + "B.mp3"));
    h.title("X");
    h.fire();
    EXPECT_TRUE(h.has(kTrackDir + "B.mp3")) << "marked: kept";
    EXPECT_TRUE(h.has(kTrackDir + "X.mp3"));
  }
}

TEST(TrackRecorder, StationChangeRemovesTheRecordingItCutOff) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.title("B");
  h.fire();
  h.title("C");
  h.fire();
  EXPECT_EQ(w.trackRecorder().RecTrackCount, 1);
  w.stationLists().alllist.setSelected(1);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_FALSE(h.has(kTrackDir + "C.mp3"));
  EXPECT_EQ(w.trackRecorder().RecTrackCount, 0) << "the counter follows the files that exist";
  EXPECT_TRUE(w.trackRecorder().PendingTrackDiscard);
  h.title("X");
  h.fire();
  EXPECT_FALSE(w.trackRecorder().PendingTrackDiscard);
  EXPECT_EQ(w.Label35->text(), "RECORD TRACK: 0");
}

TEST(WaitingList, QueuedTitleHeardAgainIsRecordedAndKeptWithoutAPress) {
  Recording h({"b"});
  TZUNO_VORTAK &w = h.w();
  h.title("B");
  EXPECT_EQ(w.trackRecorder().TrackState, TrackStateKind::Wait);
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"b"}) << "it stays until its recording is kept";
  h.fire();
  EXPECT_TRUE(w.trackRecorder().SavingTrack);
  EXPECT_EQ(w.VrLed6->litColor(), QColor(0, 255, 0));
  EXPECT_TRUE(w.VrLed6->isLit() && w.VrLed13->isLit());
  EXPECT_EQ(w.Label37->text(), "SAVE WAITING");
  EXPECT_TRUE(w.Label37->isVisibleTo(&w));
  w.LMDSpeedButton1Click9();
  EXPECT_EQ(h.messages(), QStringList{"Идет запись из списка ожидания."});
  h.title("C");
  h.fire();
  EXPECT_TRUE(h.has(kTrackDir + "B.mp3"));
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"No waiting"});
}

TEST(WaitingList, ShutDownDuringAWaitingRecordingQueuesItAgain) {
  Recording h({"B"});
  TZUNO_VORTAK &w = h.w();
  w.trackRecorder().RecTrackCount = 5;
  h.title("B");
  h.fire();
  ASSERT_TRUE(h.has(kTrackDir + "B.mp3"));
  h.stop();
  EXPECT_FALSE(QFile::exists(h.path(kTrackDir + "B.mp3")));
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"B"});
  EXPECT_TRUE(h.readLines("zuno.ini").contains("countrec;5")) << h.readLines("zuno.ini").join("|").toStdString();
}

TEST(TrackRecorder, ShutDownJudgesAnEndedRecording) {
  for (bool marked : {false, true}) {
    Recording h;
    TZUNO_VORTAK &w = h.w();
    h.writeBytes(kTrackDir + "C.mp3", "old");
    h.title("B");
    h.fire();
    if (marked) w.LMDSpeedButton1Click9();
    h.title("C");
    h.fire();
    h.title("D");  // armed, not fired: the exit comes first
    h.stop();
    EXPECT_EQ(QFile::exists(h.path(kTrackDir + "B.mp3")), marked) << marked;
    EXPECT_FALSE(h.readLines("data/waiting.ini").contains("D"))
        << "D's recording never started: nothing of it is cut off, so nothing is queued";
  }
}

TEST(RecordButtons, MessagesAndQueueing) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click9();
  w.LMDSpeedButton1Click9();
  EXPECT_EQ(h.messages(), (QStringList{"Запись трека не начата. Ставим в очередь.",
                                       "Трек играет не с начала. Уже есть в очереди."}));
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"A"});
  EXPECT_EQ(w.Label5->text(), "WAITING: 1 items.");

  MessageDialog::recorded().clear();
  w.LMDSpeedButton19Click();  // group on, A joined and already queued
  EXPECT_TRUE(w.CheckBox2->isChecked());
  w.LMDSpeedButton19Click();
  w.stationLists().waitlist.setItems({"No waiting"});
  w.LMDSpeedButton19Click();
  EXPECT_EQ(h.messages(), (QStringList{"Трек играет не с начала. Уже есть в очереди.",
                                       "Трек играет не с начала. Ставим в очередь."}));

  MessageDialog::recorded().clear();
  w.VrScrollText1->setLines({"-"});
  w.LMDSpeedButton1Click9();
  w.trackRecorder().TrackState = TrackStateKind::Old;
  w.LMDSpeedButton1Click9();
  w.CheckBox11->setChecked(true);  // NO RECORD
  MessageDialog::recorded().clear();
  w.LMDSpeedButton1Click9();
  w.LMDSpeedButton19Click();
  w.LMDSpeedButton4Click();
  EXPECT_EQ(h.messages(), QStringList(3, "Отключена запись в настройках."));
  EXPECT_FALSE(w.CheckBox2->isChecked()) << "NO RECORD ends group recording";
}

TEST(RecordButtons, OldTrackMessageAndGroupShowsTheState) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.writeBytes(kTrackDir + "B.flac", "old");
  h.title("B");
  w.LMDSpeedButton1Click9();
  EXPECT_EQ(h.messages(), QStringList{"Данный трек уже записан."});
  w.LMDSpeedButton19Click();
  EXPECT_TRUE(w.CheckBox2->isChecked());
  EXPECT_TRUE(w.VrLed6->isLit());
  EXPECT_EQ(w.Label37->text(), "OLD TRACK");
  EXPECT_TRUE(w.Label37->isVisibleTo(&w));
}

TEST(TrackRecorder, EncoderThatCannotStartIsToldOnceAndNotCounted) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.audio.encodeStartOk = false;
  qputenv("PATH", h.appDir().toUtf8());  // and no encoder on the search path
  h.title("B");
  h.fire();
  h.title("C");
  h.fire();
  ASSERT_EQ(h.messages().size(), 1) << h.messages().join("|").toStdString();
  EXPECT_EQ(h.messages()[0], "Не удалось начать запись MP3 (lame.exe): программа кодера не найдена.");
  EXPECT_EQ(w.trackRecorder().RecTrackCount, 0);
  EXPECT_FALSE(w.trackRecorder().TrackFileUnfinished);
  EXPECT_EQ(w.Label35->text(), "RECORD TRACK: 0");
}

TEST(StreamRecorder, StartWritesTheSheetStopEndsAndANewStartGetsANewName) {
  codepage::setCurrentForTests(codepage::Page::Windows1252);
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.title("Song \"A\"");
  w.LMDSpeedButton4Click();
  h.settle();
  EXPECT_TRUE(w.Timer2->isEnabled() && w.streamRecorder().Timer8->isEnabled());
  EXPECT_EQ(w.streamRecorder().RecStreamCount, 1);
  EXPECT_EQ(w.Label36->text(), "RECORD STREAM: 1");
  const QString name = w.streamRecorder().StreamRecordName;
  ASSERT_TRUE(name.startsWith("Radio One/")) << name.toStdString();
  const QString base = name.section('/', 1);
  const QByteArray cue = h.readBytes("record stream/" + name + ".cue");
  EXPECT_EQ(cue, "\xEF\xBB\xBFPERFORMER \"ZUNO RIP\"\r\nTITLE \"ZUNO RIP\"\r\nFILE \"" + base.toUtf8() +
                     ".mp3\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"Song 'A'\"\r\n    PERFORMER \"ZUNO RIP\"\r\n"
                     "    INDEX 01 000:00:00\r\n");
  EXPECT_TRUE(h.audio.logged("EncodeStart " + std::to_string(w.player().PlayStream) + " lame.exe --silent -b 256 -p --noreplaygain - \"record stream/" +
                             name.toStdString() + ".mp3\""));

  // Entries 02..10 with the delay added to the seconds.
  for (int n = 2; n <= 10; ++n) {
    w.streamRecorder().StreamRecordSeconds = 599 + n;  // 601 s for track 02, +4 s of delay
    h.title("T" + std::to_string(n));
  }
  h.cueWritten();
  const QStringList lines = h.readLines("record stream/" + name + ".cue");
  ASSERT_EQ(lines.size(), 7 + 9 * 4);
  EXPECT_EQ(lines[7], "  TRACK 02 AUDIO");
  EXPECT_EQ(lines[10], "    INDEX 01 010:05:00");
  EXPECT_EQ(lines[7 + 7 * 4], "  TRACK 09 AUDIO");
  EXPECT_EQ(lines[7 + 8 * 4], "  TRACK 10 AUDIO");

  w.LMDSpeedButton4Click();  // stop
  EXPECT_FALSE(w.Timer2->isEnabled() || w.streamRecorder().Timer8->isEnabled());
  EXPECT_EQ(w.streamRecorder().StreamRecordSeconds, 0);
  EXPECT_FALSE(w.VrLed1->isLit() || w.VrLed2->isLit());
  h.settle();
  EXPECT_TRUE(h.audio.logged("EncodeStop " + std::to_string(w.player().PlayStream)));
  w.LMDSpeedButton4Click();  // a new recording, a new name even within the same second
  h.settle();
  EXPECT_NE(w.streamRecorder().StreamRecordName, name);
  EXPECT_EQ(w.streamRecorder().RecStreamCount, 2);
  EXPECT_EQ(w.streamRecorder().CueTrackNumber, 1);
}

TEST(StreamRecorder, LostConnectionEndsTheRecordingAndTheReconnectStartsANewOne) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton4Click();
  h.settle();
  const QString first = w.streamRecorder().StreamRecordName;
  w.VrLed1->setLit(false);  // blinking: caught dark
  h.audio.endDownload(w.player().PlayStream);
  pumpEvents();
  EXPECT_EQ(w.player().ResumeStreamRecord, "on");
  EXPECT_FALSE(w.Timer2->isEnabled());
  w.LMDSpeedButton1Click();  // the reconnect
  waitOpening(w);
  h.settle();
  EXPECT_TRUE(w.Timer2->isEnabled());
  EXPECT_NE(w.streamRecorder().StreamRecordName, first);
  EXPECT_TRUE(w.streamRecorder().StreamRecordName.startsWith("Radio One/")) << w.streamRecorder().StreamRecordName.toStdString();
  EXPECT_EQ(w.streamRecorder().RecStreamCount, 2);
  EXPECT_TRUE(h.messages().isEmpty());

  // A station change by the user ends it cleanly, without a new one.
  w.stationLists().alllist.setSelected(1);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_FALSE(w.Timer2->isEnabled());
  EXPECT_EQ(w.streamRecorder().RecStreamCount, 2);
}

TEST(StreamRecorder, GroupRecordingComesBackSilentlyAfterAReconnect) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton19Click();
  MessageDialog::recorded().clear();
  h.audio.endDownload(w.player().PlayStream);
  pumpEvents();
  EXPECT_EQ(w.player().ResumeGroupRecord, "on");
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_TRUE(w.CheckBox2->isChecked());
  EXPECT_TRUE(w.VrLed3->isLit());
  EXPECT_TRUE(h.messages().isEmpty());
}

TEST(TrackRecorder, EncoderThatDiesIsToldItsPartialFileGoesAndAWantedTitleIsQueued) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.title("B");
  h.fire();
  h.title("C");
  h.fire();
  EXPECT_TRUE(h.has(kTrackDir + "C.mp3"));
  w.LMDSpeedButton1Click9();  // C is wanted
  const FakeStream rec = *h.audio.stream(w.player().RecStream);
  ASSERT_FALSE(rec.encoders.empty());
  h.audio.killEncoder(rec.encoders.back().handle);  // e.g. the disk is full
  w.checkRunningEncoders();                          // the watch's once-a-second look
  pumpEvents();                                      // the message is queued, never in the way
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages()[0].startsWith("Запись MP3 прервана: кодер lame.exe завершился с ошибкой"))
      << h.messages()[0].toStdString();
  EXPECT_FALSE(h.has(kTrackDir + "C.mp3"));
  EXPECT_FALSE(w.trackRecorder().SavingTrack) << "nothing is being recorded that Play would cut off";
  EXPECT_FALSE(w.trackRecorder().TrackFileUnfinished);
  EXPECT_EQ(w.trackRecorder().RecTrackCount, 0);
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"C"});
  // Playback goes on, the next track records as usual.
  h.title("D");
  h.fire();
  EXPECT_TRUE(h.has(kTrackDir + "D.mp3"));
  EXPECT_EQ(w.Label35->text(), "RECORD TRACK: 0");
  // An encoder stopped on purpose is not taken for a dead one.
  w.checkRunningEncoders();
  pumpEvents();
  EXPECT_EQ(h.messages().size(), 1);
  // A disk that stays full is told once, not at every title.
  h.audio.killEncoder(h.audio.stream(w.player().RecStream)->encoders.back().handle);
  w.checkRunningEncoders();
  pumpEvents();
  EXPECT_FALSE(h.has(kTrackDir + "D.mp3"));
  EXPECT_EQ(h.messages().size(), 1);
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"C"}) << "D was not wanted";
}

TEST(StreamRecorder, EncoderThatDiesEndsTheRecordingAndKeepsItsFile) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton4Click();
  h.settle();
  const QString file = "record stream/" + w.streamRecorder().StreamRecordName + ".mp3";
  const FakeStream play = *h.audio.stream(w.player().PlayStream);
  ASSERT_EQ(play.encoders.size(), 1u);
  h.audio.killEncoder(play.encoders[0].handle);
  w.checkRunningEncoders();
  pumpEvents();
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages()[0].contains("Записанное сохранено"));
  EXPECT_FALSE(w.Timer2->isEnabled());
  EXPECT_TRUE(h.has(file));
}

TEST(TrackRecorder, NoRecordEndsAndRemovesTheRunningRecording) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.title("B");
  h.fire();
  h.title("C");
  h.fire();
  w.LMDSpeedButton1Click9();
  h.title("D");
  EXPECT_TRUE(w.trackRecorder().Timer3->isEnabled());
  w.CheckBox11->setChecked(true);
  h.settle();
  EXPECT_FALSE(w.trackRecorder().Timer3->isEnabled()) << "a pending start is dropped";
  EXPECT_FALSE(w.trackRecorder().SavingTrack);
  EXPECT_TRUE(h.has(kTrackDir + "B.mp3") == false && h.has(kTrackDir + "C.mp3") == false)
      << "C was running: it ended and went";
  EXPECT_TRUE(h.audio.stream(w.player().RecStream)->encoders.back().stopped);
  EXPECT_EQ(w.trackRecorder().RecTrackCount, 0);
  h.title("E");
  EXPECT_FALSE(w.trackRecorder().Timer3->isEnabled());
}

// ---- Faults: nothing wanted is lost ---------------------------------------

namespace {

// The wanted track C records (marked with RECORD TRACK after B ran whole);
// then a fault. What is left: C's file kept or not, C queued again or not,
// never the next title D queued in its place.
struct RecorderFault {
  const char *name;
  bool streamRecording;                     // a stream recording runs beside it
  std::function<void(Recording &)> fault;
  bool kept;                                // C.mp3 stays (a whole track)
  bool queued;                              // C is back on the waiting list
  bool stopped;                             // the window is gone after the fault
};

void killTrackEncoder(Recording &h) {
  h.audio.killEncoder(h.audio.stream(h.w().player().RecStream)->encoders.back().handle);
}

const RecorderFault kRecorderFaults[] = {
    {"encoder dies, the next title comes before the watch looks", false,
     [](Recording &h) {
       killTrackEncoder(h);
       h.title("D");
       h.fire();
     },
     false, true, false},
    {"disk full: both encoders die, a title comes while the message is open", true,
     [](Recording &h) {
       h.audio.killEncoder(h.audio.stream(h.w().player().PlayStream)->encoders.back().handle);
       killTrackEncoder(h);
       MessageDialog::setWhileShown([&h] {
         h.title("D");
         h.fire();
       });
       h.w().checkRunningEncoders();
       pumpEvents();
       MessageDialog::setWhileShown(nullptr);
       EXPECT_FALSE(h.w().Timer2->isEnabled()) << "the stream recording stopped at the failure";
     },
     false, true, false},
    {"exit in the delay after a title change", false,
     [](Recording &h) {
       h.title("D");
       h.stop();
     },
     true, false, true},
    {"EXTREME RELOAD in the delay after a title change", false,
     [](Recording &h) {
       h.title("D");
       h.w().AdvSmoothButton18Click();
       waitOpening(h.w());
       h.settle();
     },
     true, false, false},
    {"exit while it records", false, [](Recording &h) { h.stop(); }, false, true, true},
    {"connection lost, then the reconnect", false,
     [](Recording &h) {
       h.audio.endDownload(h.w().player().PlayStream);
       pumpEvents();
       h.w().watchdog().Timer5->trigger();
       waitOpening(h.w());
       h.settle();
     },
     false, true, false},
};

}  // namespace

TEST(RecorderFaults, WantedTrackIsKeptWholeOrQueuedAgain) {
  for (const RecorderFault &c : kRecorderFaults) {
    SCOPED_TRACE(c.name);
    Recording h;
    TZUNO_VORTAK &w = h.w();
    h.title("B");
    h.fire();
    if (c.streamRecording) {
      w.LMDSpeedButton4Click();
      h.settle();
    }
    h.title("C");
    h.fire();
    w.LMDSpeedButton1Click9();  // C is wanted
    ASSERT_TRUE(h.has(kTrackDir + "C.mp3"));
    EXPECT_TRUE(h.has("data/recording.journal")) << "the recording in progress is journaled";
    c.fault(h);
    pumpEvents();
    EXPECT_EQ(h.has(kTrackDir + "C.mp3"), c.kept);
    const QStringList waiting = h.readLines("data/waiting.ini");
    EXPECT_EQ(waiting.contains("C"), c.queued) << waiting.join("|").toStdString();
    EXPECT_FALSE(waiting.contains("D")) << "D's recording was never cut off";
    if (!c.stopped) {
      // Finished recordings: the counter counts a running one too.
      EXPECT_EQ(w.trackRecorder().RecTrackCount - (w.trackRecorder().trackRecordings.writing() ? 1 : 0), c.kept ? 1 : 0);
    } else {
      EXPECT_FALSE(h.has("data/recording.journal")) << "judged or cut off: the journal is gone";
    }
  }
}

TEST(RecorderFaults, CrashLeftoversAreRemovedAtTheNextStartAndTheWantedTitleQueued) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  h.title("B");
  h.fire();
  w.LMDSpeedButton19Click();  // group recording: every track is wanted
  const QStringList journal = h.readLines("data/recording.journal");
  EXPECT_TRUE(journal.contains("title;B")) << journal.join("|").toStdString();
  EXPECT_TRUE(journal.contains("wanted;1"));
  EXPECT_TRUE(journal.contains("file;" + h.path(kTrackDir + "B.mp3")));
  // What a crash leaves: the partial file, the journal, a tagging copy; a
  // kept recording and a file outside the program's folder stay untouched.
  const QByteArray journalBytes = h.readBytes("data/recording.journal");
  QTemporaryDir outside;
  const QString foreign = outside.path() + "/foreign.mp3";
  QFile f(foreign);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();
  h.stop();
  h.writeBytes(kTrackDir + "B.mp3", "partial");
  h.writeBytes(kTrackDir + "Kept.mp3", "kept");
  h.writeBytes(kTrackDir + ".kestrova-tags-AbC123", "copy");
  h.writeBytes("data/recording.journal", journalBytes + "file;" + foreign.toUtf8() + "\r\n");
  h.writeLines("data/waiting.ini", {"No waiting"});
  h.start();
  EXPECT_FALSE(h.has(kTrackDir + "B.mp3"));
  EXPECT_FALSE(h.has(kTrackDir + ".kestrova-tags-AbC123"));
  EXPECT_FALSE(h.has("data/recording.journal"));
  EXPECT_TRUE(h.has(kTrackDir + "Kept.mp3"));
  EXPECT_TRUE(QFile::exists(foreign));
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"B"});
}

TEST(RecorderFaults, EncoderMissingKeepsTheWaitingTitleAndLeavesNoFile) {
  Recording h({"B"});
  TZUNO_VORTAK &w = h.w();
  h.audio.encodeStartOk = false;
  qputenv("PATH", h.appDir().toUtf8());
  h.title("B");
  h.fire();
  EXPECT_FALSE(w.trackRecorder().SavingTrack) << "nothing records that Play would cut off";
  EXPECT_FALSE(w.Label37->isVisibleTo(&w)) << "no SAVE WAITING for a recording that did not start";
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"B"});
  h.title("C");
  h.fire();
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"B"});
  // A stream recording that cannot start leaves no sheet.
  w.LMDSpeedButton4Click();
  h.settle();
  const QString name = w.streamRecorder().StreamRecordName;
  w.recorderJobs().waitIdle();
  EXPECT_FALSE(w.Timer2->isEnabled());
  EXPECT_FALSE(h.has("record stream/" + name + ".cue"));
  EXPECT_FALSE(h.has("record stream/" + name + ".mp3"));
  EXPECT_EQ(w.streamRecorder().RecStreamCount, 0);
}

TEST(RecorderFaults, DeadStreamEncoderEndsTheSheetAtTheRealEnd) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton4Click();
  h.settle();
  const QString cue = "record stream/" + w.streamRecorder().StreamRecordName + ".cue";
  h.audio.killEncoder(h.audio.stream(w.player().PlayStream)->encoders.back().handle);
  h.title("After the end");  // before the watch's look
  h.cueWritten();
  EXPECT_FALSE(w.Timer2->isEnabled());
  EXPECT_FALSE(w.VrLed1->isLit() || w.VrLed2->isLit());
  EXPECT_EQ(h.readLines(cue).size(), 7) << h.readLines(cue).join("|").toStdString();
}

TEST(RecorderFaults, CueSheetRewritesAreSpacedAndTheLastStateIsWritten) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton4Click();
  h.settle();
  const QString cue = "record stream/" + w.streamRecorder().StreamRecordName + ".cue";
  for (int n = 0; n < 20; ++n) h.title("Flood " + std::to_string(n));
  w.recorderJobs().waitIdle();
  EXPECT_EQ(h.readLines(cue).size(), 7) << "not rewritten at every title";
  h.cueWritten();
  EXPECT_EQ(h.readLines(cue).size(), 7 + 20 * 4);
}

TEST(RecorderFaults, ReconnectOpensTheLostStationWhateverIsSelected) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton4Click();
  h.settle();
  const QString shownName = w.VrLabel1->text();
  h.audio.endDownload(w.player().PlayStream);
  pumpEvents();
  w.stationLists().alllist.setSelected(1);  // the user clicks another row while it is down
  w.watchdog().Timer5->trigger();
  waitOpening(w);
  h.settle();
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://one");
  EXPECT_EQ(w.VrLabel1->text(), shownName) << "the station's name, not the buffering text";
  EXPECT_TRUE(w.streamRecorder().StreamRecordName.startsWith("Radio One/")) << w.streamRecorder().StreamRecordName.toStdString();
}

// A CUE sheet holds at most 99 tracks: the entries go on in a second sheet
// for the same audio file, numbered from 01, timed from the file's start.
TEST(RecorderFaults, TracksBeyond99GoOnInASecondSheet) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton4Click();
  h.settle();
  const QString name = "record stream/" + w.streamRecorder().StreamRecordName;
  for (int n = 2; n <= 120; ++n) {
    w.streamRecorder().StreamRecordSeconds = n * 10;
    h.title("Song " + std::to_string(n));
  }
  h.cueWritten();
  const QStringList first = h.readLines(name + ".cue"), second = h.readLines(name + "-2.cue");
  ASSERT_EQ(first.size(), 3 + 99 * 4);
  EXPECT_EQ(first.last(), "    INDEX 01 016:34:00");  // track 99 at 990 s, plus the 4 s delay
  EXPECT_EQ(first[3 + 98 * 4], "  TRACK 99 AUDIO");
  ASSERT_EQ(second.size(), 3 + 21 * 4);
  EXPECT_EQ(second.mid(0, 3), first.mid(0, 3)) << "the same header and audio file";
  EXPECT_EQ(second[3], "  TRACK 01 AUDIO");
  EXPECT_EQ(second[4], "    TITLE \"Song 100\"");
  EXPECT_EQ(second[6], "    INDEX 01 016:44:00");
}

// "Cut tracks at the silence between songs": the record stream gets its delay
// line at the opening and when the box is toggled, each run of the track
// recorder cuts at the quiet moment instead of the present, and the stream
// recording's CUE entry moves to where the cut landed (to the CUE frame,
// never before the entry above it). Off, nothing of it happens.
TEST(SilenceCutOption, DelayLineQuietCutAndTheCueEntryFollowing) {
  struct Case {
    bool on;
    int64_t offsetFrames;
    QString index;  // the entry of title change "T2", nominally 605 s
  } cases[] = {
      {false, 0, "    INDEX 01 010:05:00"},
      {true, -3 * 44100 / 2, "    INDEX 01 010:03:37"},  // 1.5 s earlier
      {true, 44100 * 5 / 4, "    INDEX 01 010:06:18"},  // 1.25 s later
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offsetFrames);
    Recording h;
    TZUNO_VORTAK &w = h.w();
    h.audio.quietCutOffset = c.offsetFrames;
    w.desktopComforts->cutAtSilenceBox->setChecked(c.on);
    EXPECT_EQ(w.settings().cutAtSilence(), c.on);
    w.LMDSpeedButton1Click();  // reopen: the delay line is set at the opening
    waitOpening(w);
    EXPECT_EQ(h.audio.stream(w.player().RecStream)->encodeLag, c.on ? 4.0f : 0.0f);
    EXPECT_EQ(h.audio.stream(w.player().PlayStream)->encodeLag, 0.0f);

    h.title("T1");
    w.LMDSpeedButton4Click();  // RECORD STREAM
    h.settle();
    w.streamRecorder().StreamRecordSeconds = 601;
    h.title("T2");
    h.fire();
    const std::string rec = std::to_string(w.player().RecStream);
    EXPECT_EQ(h.audio.logged("EncodeCutQuiet " + rec + " " + std::to_string(4 * 44100)), c.on);
    EXPECT_EQ(h.audio.logged("EncodeCut " + rec), !c.on);
    h.cueWritten();
    const QStringList lines = h.readLines("record stream/" + w.streamRecorder().StreamRecordName + ".cue");
    ASSERT_EQ(lines.size(), 7 + 4);
    EXPECT_EQ(lines[10], c.index);

    // The box works on the running station at once.
    w.desktopComforts->cutAtSilenceBox->setChecked(!c.on);
    EXPECT_EQ(h.audio.stream(w.player().RecStream)->encodeLag, c.on ? 0.0f : 4.0f);
  }
}
