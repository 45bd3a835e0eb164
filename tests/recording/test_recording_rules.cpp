// The recorders' widget-free rules: the CUE sheet text and file, the track
// recorder's keep-or-delete bookkeeping, the waiting list, and the reasons
// given for an encoder that cannot start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>

#include "audio/AudioApi.h"
#include "recording/CueSheet.h"
#include "recording/EncoderFailure.h"
#include "recording/RecorderJobs.h"
#include "recording/RunningEncoders.h"
#include "recording/TrackRecordings.h"
#include "recording/WaitingList.h"
#include "storage/CodePage.h"
#include "storage/TextFile.h"

namespace {
// Gives an empty array when the file cannot be opened, so a missing file compares like an empty
// one instead of stopping the test here.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(CueSheet, IndexTimesAndTrackNumbers) {
  struct Case {
    qint64 seconds;
    const char *text;
  } cases[] = {{0, "000:00:00"}, {275, "004:35:00"}, {605, "010:05:00"}, {5999, "099:59:00"}, {6000, "100:00:00"},
               {-3, "000:00:00"}};
  // Whole seconds become minutes:seconds:frames, with three minute digits and frames always 00.
  // For example, 275 s is 4 min 35 s, giving "004:35:00", and 6000 s uses the third digit for 100
  // minutes. A negative count comes out as zero.
  for (const Case &c : cases) EXPECT_EQ(cueIndexTime(c.seconds), c.text) << c.seconds;

  // Track numbers are padded to two digits, so 9 prints as "09" while 10 is left as it is.
  EXPECT_EQ(cueTrackEntry(9, "Song", "000:01:00").first(), "  TRACK 09 AUDIO");
  EXPECT_EQ(cueTrackEntry(10, "Song", "000:01:00").first(), "  TRACK 10 AUDIO");
  // Each entry is four lines: the TRACK line, the quoted title, the fixed performer line, and
  // INDEX 01 with the time string passed in unchanged.
  EXPECT_EQ(cueTrackEntry(2, "Song B", "010:05:00"),
            (QStringList{"  TRACK 02 AUDIO", "    TITLE \"Song B\"", "    PERFORMER \"ZUNO RIP\"", "    INDEX 01 010:05:00"}));
}

TEST(CueSheet, StartOfTheSheetAsTabled) {
  const QString base = "20150305-140307-Radio 1";
  // The sheet opens with two header lines and a FILE line for the base plus the format's
  // extension, then the first track's entry at time zero.
  EXPECT_EQ(cueSheetStart(base, {RecordFormat::Mp3}, "Song A"),
            (QStringList{"PERFORMER \"ZUNO RIP\"", "TITLE \"ZUNO RIP\"", "FILE \"20150305-140307-Radio 1.mp3\" WAVE",
                         "  TRACK 01 AUDIO", "    TITLE \"Song A\"", "    PERFORMER \"ZUNO RIP\"", "    INDEX 01 000:00:00"}));
  // One FILE line per format, in the order given; none without a format.
  const QStringList all = cueSheetStart(base, {RecordFormat::Mp3, RecordFormat::Flac, RecordFormat::Ogg}, "x");
  // With three formats the FILE lines take positions 2 to 4, right after the two header lines and
  // before the track entry.
  EXPECT_EQ(all.mid(2, 3), (QStringList{"FILE \"" + base + ".mp3\" WAVE", "FILE \"" + base + ".flac\" WAVE",
                                        "FILE \"" + base + ".ogg\" WAVE"}));
  // No format leaves the two header lines plus the four-line first track, six lines in all.
  EXPECT_EQ(cueSheetStart(base, {}, "x").size(), 6);
  // The relative path puts the "record stream" folder in front of the given base and appends
  // ".cue".
  EXPECT_EQ(cueRelativePath("Radio 1/" + base), "record stream/Radio 1/" + base + ".cue");
}

TEST(CueSheet, TitlesThatWouldBreakTheSheetStayOnOneQuotedLine) {
  struct Case {
    const char *title, *line;
  } cases[] = {
      {"Say \"Hello\"", "    TITLE \"Say 'Hello'\""},
      {"Two\r\nLines", "    TITLE \"Two  Lines\""},
      {"Tab\tbed", "    TITLE \"Tab bed\""},
      {"", "    TITLE \"\""},
      {"Back\\slash / and ;", "    TITLE \"Back\\slash / and ;\""},
  };
  // Index 1 is the TITLE line. Double quotes become single ones, CR and LF each become a space
  // (hence two spaces in "Two  Lines"), and a tab becomes one space. Backslash, slash and
  // semicolon pass through unchanged.
  for (const Case &c : cases) EXPECT_EQ(cueTrackEntry(2, QString::fromUtf8(c.title), "000:00:00")[1], c.line) << c.title;
}

TEST(CueSheet, FileIsUtf8WithMarkCrLfAndReplacedWhole) {
  // Written like the list files, whatever the 8-bit code page: no title
  // loses a character to '?'.
  codepage::setCurrentForTests(codepage::Page::Windows1252);
  QTemporaryDir dir;
  const QString path = dir.filePath("sheet.cue");
  // Mixes scripts and an emoji that Windows-1252 cannot hold, so any write through that page would
  // leave '?' in the file, which is checked below.
  const QString title = QString::fromUtf8("Кино - Группа крови · Björk – Jóga 🎵");
  const QStringList lines = cueSheetStart("base", {RecordFormat::Flac}, title);
  ASSERT_TRUE(writeCueFile(path, lines));
  const QByteArray bytes = readAll(path);
  // The bytes start with the UTF-8 byte order mark, and every line, the last included, ends in CR
  // LF.
  EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFPERFORMER \"ZUNO RIP\"\r\nTITLE \"ZUNO RIP\"\r\nFILE \"base.flac\" WAVE\r\n"));
  EXPECT_TRUE(bytes.endsWith("    INDEX 01 000:00:00\r\n"));
  EXPECT_TRUE(bytes.contains("    TITLE \"" + title.toUtf8() + "\"\r\n"));
  EXPECT_FALSE(bytes.contains('?'));
  // cueBytes yields exactly the bytes writeCueFile stores, so the in-memory form and the file
  // agree.
  EXPECT_EQ(bytes, cueBytes(lines));
  // Reading back through textfile gives the same lines, so neither the mark nor the CR LF ends
  // reach the text.
  EXPECT_EQ(textfile::readLines(path).value_or(QStringList()), lines);

  // Rewritten whole: a shorter sheet leaves nothing of the longer one.
  ASSERT_TRUE(writeCueFile(path, {"PERFORMER \"ZUNO RIP\""}));
  // Only the short sheet's bytes remain; a file overwritten in place without truncation would
  // still hold the tail of the longer sheet.
  EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBFPERFORMER \"ZUNO RIP\"\r\n"));
  // The replace leaves no helper file beside the sheet.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"sheet.cue"}) << "no temporary file left";

  // A folder that does not exist: false, nothing created.
  EXPECT_FALSE(writeCueFile(dir.filePath("missing/sheet.cue"), lines));
  // A failed write into a missing folder must not create that folder.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// The track recorder's verdicts, as a table of what happens to one recording.
TEST(TrackRecordings, KeepOrDeleteDecisions) {
  // The one file the recording writes; a delete verdict returns exactly this list.
  const QStringList files{"/r/B.mp3"};
  struct Case {
    const char *name;
    bool markWhileWriting, endIt, keepAnyway;
    QStringList deleted;
  } cases[] = {
      {"unmarked, ended: deleted", false, true, false, files},
      {"marked while it ran: kept", true, true, false, {}},
      {"group recording or SavingTrack at the verdict: kept", false, true, true, {}},
      {"still writing: no verdict yet", false, false, false, {}},
  };
  // Each case starts from a fresh recorder, so no verdict carries over, and judge returns the
  // files to delete.
  for (const Case &c : cases) {
    TrackRecordings t;
    t.started("B", files);
    if (c.markWhileWriting) t.mark();
    if (c.endIt) t.ended();
    // keepAnyway saves an ended, unmarked recording. A recording that has not ended gets an empty
    // list.
    EXPECT_EQ(t.judge(c.keepAnyway), c.deleted) << c.name;
  }
}

TEST(TrackRecordings, CutOffRemovesOnlyWhatIsStillWritten) {
  TrackRecordings t;
  // With nothing started there is nothing to cut off.
  EXPECT_TRUE(t.cutOff().isEmpty()) << "nothing started";
  t.started("C", {"/r/C.mp3"});
  EXPECT_TRUE(t.writing());
  // A cut-off returns the files still being written and resets the state to None.
  EXPECT_EQ(t.cutOff(), QStringList{"/r/C.mp3"});
  EXPECT_EQ(t.state(), TrackRecordings::State::None);
  // The files were already handed over by the cut-off, so judge has nothing left to return.
  EXPECT_TRUE(t.judge(false).isEmpty()) << "a cut-off recording gets no second verdict";

  // Ended (a later run stopped at an old title) and marked: a station change
  // cuts nothing off, and the mark survives SavingTrack being cleared.
  t.started("D", {"/r/D.flac"});
  t.mark();
  t.ended();
  // Once ended, the recording is not cut off by a station change, and because it was marked its
  // verdict keeps the file.
  EXPECT_TRUE(t.cutOff().isEmpty());
  EXPECT_TRUE(t.judge(false).isEmpty());

  // Ended and unmarked: still judged, and deleted, after the station change.
  t.started("E", {"/old station/E.mp3"});
  t.ended();
  EXPECT_TRUE(t.cutOff().isEmpty());
  // Ended but unmarked, the file in the old station's folder is still deleted at the verdict.
  EXPECT_EQ(t.judge(false), QStringList{"/old station/E.mp3"});

  // A file whose encoder failed is not the recording's any more.
  t.started("F", {"/r/F.mp3", "/r/F.ogg"});
  // Dropping one path leaves the other encoder's file as the recording's only one.
  t.dropFile("/r/F.mp3");
  EXPECT_EQ(t.files(), QStringList{"/r/F.ogg"});
}

TEST(WaitingList, QueueAndRecognise) {
  Rows rows;
  rows.setItems({"No waiting"});
  // A new title gives false. The exact-case placeholder "No waiting" makes way for it.
  EXPECT_FALSE(queueWaitingTitle(rows, "A"));
  EXPECT_EQ(rows.items(), QStringList{"A"}) << "the placeholder goes";

  rows.setItems({"a;x", "No waiting", "No waiting"});
  // "A" is found in "a;x" with letter case ignored, so true comes back and nothing is added.
  EXPECT_TRUE(queueWaitingTitle(rows, "A")) << "letter case ignored";
  EXPECT_EQ(rows.count(), 3);
  // Under exact comparison "A" does not match "a;x". It is added by removing the last placeholder
  // and appending, so the count stays 3.
  EXPECT_FALSE(queueWaitingTitle(rows, "A", true)) << "exact comparison at a reload";
  EXPECT_EQ(rows.items(), (QStringList{"a;x", "No waiting", "A"})) << "only the last placeholder goes";

  // Only the exact "No waiting" counts as the placeholder, so "no waiting" stays and "B" is
  // appended after it.
  rows.setItems({"no waiting"});
  EXPECT_FALSE(queueWaitingTitle(rows, "B"));
  EXPECT_EQ(rows.items(), (QStringList{"no waiting", "B"})) << "another letter case is an ordinary title";

  rows.setItems({"A", "b", "a"});
  // "A" and "a" both match with case ignored; the later one, "a", is removed.
  EXPECT_TRUE(takeWaitingTitle(rows, "A"));
  EXPECT_EQ(rows.items(), (QStringList{"A", "b"})) << "the last match goes";
  // A title with no match gives false.
  EXPECT_FALSE(takeWaitingTitle(rows, "c"));
  rows.setItems({"Only"});
  // Removing the only title brings the placeholder back, so an emptied list shows "No waiting"
  // again.
  EXPECT_TRUE(takeWaitingTitle(rows, "only"));
  EXPECT_EQ(rows.items(), QStringList{"No waiting"});
}

TEST(EncoderFailure, ReasonsNameTheEncoderAndTheCause) {
  QTemporaryDir dir;
  const QString missingFolder = dir.filePath("nowhere/x.mp3");
  // When the target's folder does not exist, the reason starts with the missing-folder text for
  // the creation error code passed in.
  EXPECT_TRUE(encoderStartFailureReason(RecordFormat::Mp3, missingFolder, BASS_ERROR_CREATE).startsWith("папка записи не создана"));

  QDir(dir.path()).mkpath("ro");
  // Read and execute for the owner only, so nothing can be created inside the folder.
  QFile(dir.filePath("ro")).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Root writes anyway, so the permission reason is checked only when the folder really refuses
  // writes.
  if (!QFileInfo(dir.filePath("ro")).isWritable())  // root writes anyway
    EXPECT_TRUE(encoderStartFailureReason(RecordFormat::Flac, dir.filePath("ro/x.flac"), 33).startsWith("нет права записи"));
  // Write access is given back so the temporary folder can be removed at the end.
  QFile(dir.filePath("ro")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  const QByteArray path = qgetenv("PATH");
  // With PATH pointing at an empty temporary folder, no encoder program can be found; the saved
  // value is put back right after.
  qputenv("PATH", dir.path().toUtf8());  // no encoder on this search path
  EXPECT_EQ(encoderStartFailureReason(RecordFormat::Ogg, dir.filePath("x.ogg"), 33), "программа кодера не найдена");
  qputenv("PATH", path);

  // The message gives the format and its encoder program, then the reason, and ends with a period.
  EXPECT_EQ(encoderStartFailureMessage(RecordFormat::Ogg, "программа кодера не найдена"),
            "Не удалось начать запись OGG (oggenc2.exe): программа кодера не найдена.");
}

TEST(RecorderJobs, RunsInOrderOffTheCallerAndDrains) {
  std::vector<int> order;
  std::atomic<bool> offThread{false};
  const auto caller = std::this_thread::get_id();
  {
    // Jobs are posted from the test thread.
    RecorderJobs jobs;
    for (int i = 0; i < 50; ++i)
      jobs.post([&, i] {
        // Notes whether any job ran on a thread other than the test's.
        if (std::this_thread::get_id() != caller) offThread = true;
        order.push_back(i);
      });
    // waitIdle returns only after all 50 posted jobs have run.
    jobs.waitIdle();
    EXPECT_EQ(order.size(), 50u);
    EXPECT_TRUE(jobs.idle());
    // Posted after waitIdle and left pending; leaving the block destroys the queue, which must
    // still run this job.
    jobs.post([&] { order.push_back(99); });
  }  // the destructor runs what is left
  EXPECT_TRUE(offThread);
  ASSERT_EQ(order.size(), 51u);
  // Jobs run one after another in the order posted: 0 to 49, then 99.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(order.back(), 99);
}

TEST(RunningEncoders, OnlyTheCurrentRunsEncodersCanBeFoundDead) {
  RunningEncoders list;
  list.add({1, 10, RecordFormat::Mp3, "/t/a.mp3", true, 5});   // current track run, dead
  list.add({2, 10, RecordFormat::Mp3, "/t/b.mp3", true, 4});   // an older run: stopped on purpose
  list.add({3, 11, RecordFormat::Ogg, "/s/x.ogg", false, 7});  // current stream run, alive
  list.add({4, 99, RecordFormat::Mp3, "/t/c.mp3", true, 5});   // a stream freed since
  // 5 and 10 match the first entry's last and second fields, the current track run; 7 and 11 match
  // the third's, the current stream run. Only handle 3 counts as alive. Handle 1 is current and
  // dead, so it is returned. Handles 2 and 4 belong to no current run and are dropped without
  // being reported. Handle 3 stays.
  const auto ended = list.takeEnded(5, 10, 7, 11, [](HENCODE h) { return h == 3; });
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].handle, 1u);
  EXPECT_EQ(list.size(), 1u) << "only the living encoder stays watched";
  // With the stream run now 8, handle 3 belongs to no current run. It is dropped without being
  // reported, which leaves the list empty.
  EXPECT_TRUE(list.takeEnded(5, 10, 8, 11, [](HENCODE) { return false; }).empty()) << "its stream recording ended";
  EXPECT_TRUE(list.empty());
}
