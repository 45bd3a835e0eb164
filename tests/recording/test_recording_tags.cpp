// The tags of kept recordings: how a title becomes artist and title, and
// tags written with TagLib into files made by the real encoders (lame, flac,
// oggenc), read back with ffprobe. A file that cannot be tagged keeps its
// audio byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

#include "TagProbe.h"
#include "recording/RecordingTags.h"

namespace {

// Turns the cases' UTF-8 literals into QStrings.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

TEST(RecordingTags, SplitsArtistAndTitleAtTheFirstSeparator) {
  struct Case {
    const char *text, *artist, *title;
  };
  const Case cases[] = {
      {"Artist - Title", "Artist", "Title"},
      {"Bon Jovi - It's My Life", "Bon Jovi", "It's My Life"},
      {"Mr. Big - To Be With You", "Mr. Big", "To Be With You"},
      {"Кино - Группа крови", "Кино", "Группа крови"},
      {"Artist - Title - Live Version", "Artist", "Title - Live Version"},
      {"  Artist  -  Title  ", "Artist", "Title"},
      {"It's My Life", "", "It's My Life"},
      {"Jean-Michel Jarre-Oxygene", "", "Jean-Michel Jarre-Oxygene"},
      {" - Title", "", "- Title"},
      {"Artist - ", "", "Artist -"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    // The "stale" starting values show that both outputs are always overwritten, even with an
    // empty string.
    QString artist = "stale", title = "stale";
    // The text is trimmed, split at the first " - ", and each side trimmed again. So "Artist -
    // Title - Live Version" keeps its second separator in the title. " - Title" and "Artist - "
    // lose their edge spaces first, then contain no " - " at all, giving no artist.
    splitArtistTitle(u(c.text), &artist, &title);
    EXPECT_EQ(artist, u(c.artist)) << c.text;
    EXPECT_EQ(title, u(c.title)) << c.text;
  }
}

TEST(RecordingTags, TrackAndStreamTagSets) {
  const RecordingTagSet t =
      trackRecordingTags(u("Кино - Группа крови"), "Radio Rock", "http://radio.example/rock", QDate(2026, 3, 5));
  // The title text gives artist and title, the station becomes the album, and the date is written
  // yyyy-MM-dd. The comment ends with the station URL, and the cue sheet field stays empty.
  EXPECT_EQ(t, (RecordingTagSet{u("Группа крови"), u("Кино"), "Radio Rock", "2026-03-05",
                                "Recorded by Kestrova from http://radio.example/rock", ""}));
  // With an empty URL the comment stops before the "from" part.
  EXPECT_EQ(trackRecordingTags("x", "S", "", QDate(2026, 1, 1)).comment, "Recorded by Kestrova");

  const QStringList cue{"PERFORMER \"ZUNO RIP\"",     "TITLE \"ZUNO RIP\"",
                        "FILE \"20260305-090703-S.mp3\" WAVE", "FILE \"20260305-090703-S.flac\" WAVE",
                        "  TRACK 01 AUDIO",           "    TITLE \"A - B\"",
                        "    PERFORMER \"ZUNO RIP\"", "    INDEX 01 000:00:00"};
  // A stream recording is titled with its base file name, and the station serves as both artist
  // and album.
  const RecordingTagSet s = streamRecordingTags("20260305-090703-S", "S", "http://s/", QDate(2026, 3, 5), cue,
                                                "20260305-090703-S.flac");
  EXPECT_EQ(s.title, "20260305-090703-S");
  EXPECT_EQ(s.artist, "S");
  EXPECT_EQ(s.album, "S");
  // The embedded sheet keeps only the FILE line naming the given file, so the MP3 line goes. Its
  // lines are joined with CR LF, the last one included.
  EXPECT_EQ(s.cuesheet,
            "PERFORMER \"ZUNO RIP\"\r\nTITLE \"ZUNO RIP\"\r\nFILE \"20260305-090703-S.flac\" WAVE\r\n"
            "  TRACK 01 AUDIO\r\n    TITLE \"A - B\"\r\n    PERFORMER \"ZUNO RIP\"\r\n    INDEX 01 000:00:00\r\n");
  // An empty sheet embeds as an empty string.
  EXPECT_EQ(embeddedCueSheet({}, "x.flac"), "");
}

// SHA-256 of the whole file, or an empty array if it cannot be opened.
QByteArray sha(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// True only when the program finished within 60 seconds, exited normally and returned 0; a program
// that cannot be started fails the wait.
bool run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Two seconds of tone encoded once by each real encoder; every test works on
// its own copy.
class TaggedFiles : public ::testing::Test {
 public:
  // Runs once for the suite. ffmpeg renders a two-second 440 Hz stereo tone to tone.wav, then
  // lame, flac and oggenc each encode their own file from it. The && chain stops at the first
  // failing program, and ok_ records the outcome.
  static void SetUpTestSuite() {
    source_ = new QTemporaryDir;
    const QString wav = source_->filePath("tone.wav");
    ok_ = run("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2",
                         "-ar", "44100", wav}) &&
          run("lame", {"--silent", wav, source_->filePath("tone.mp3")}) &&
          run("flac", {"-s", wav, "-o", source_->filePath("tone.flac")}) &&
          run("oggenc", {"-Q", wav, "-o", source_->filePath("tone.ogg")});
  }
  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }
  // Missing tools skip the test before ok_ is checked, so a machine without the encoders reports
  // skips instead of failures.
  void SetUp() override {
    for (const char *program : {"ffmpeg", "ffprobe", "lame", "flac", "oggenc"})
      if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program << " is not installed";
    ASSERT_TRUE(ok_) << "the encoders could not make the test files";
  }
  // A fresh copy of the encoded tone, named `name` (with the format's extension).
  QString copyOf(RecordFormat f, const QString &name) {
    // extensionOf includes the dot, so the name "r" becomes "r.flac" for FLAC.
    const QString to = dir_.filePath(name + extensionOf(f));
    EXPECT_TRUE(QFile::copy(source_->filePath("tone" + extensionOf(f)), to));
    // A fixed mode (owner read-write, group and others read) gives every copy the same starting
    // permissions, which the permission check compares against.
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther);
    return to;
  }
  // The folder's files; no copy of a file may be left behind.
  QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

  // Per-test folder; the test's copies disappear with it.
  QTemporaryDir dir_;
  // Shared by every test in the suite, and created and deleted by the suite's set-up and
  // tear-down.
  static inline QTemporaryDir *source_ = nullptr;
  static inline bool ok_ = false;
};

constexpr RecordFormat kFormats[] = {RecordFormat::Mp3, RecordFormat::Flac, RecordFormat::Ogg};

TEST_F(TaggedFiles, EveryFormatReadsBackWithItsTags) {
  // The sheet names both an MP3 and a FLAC file, so the embedded copy shows that only "r.flac" is
  // kept.
  const QStringList cue{"PERFORMER \"ZUNO RIP\"", "TITLE \"ZUNO RIP\"", "FILE \"r.mp3\" WAVE", "FILE \"r.flac\" WAVE",
                        "  TRACK 01 AUDIO", "    TITLE \"Кино - Группа крови\"", "    PERFORMER \"ZUNO RIP\"",
                        "    INDEX 01 000:00:00"};
  for (RecordFormat f : kFormats) {
    SCOPED_TRACE(extensionOf(f).toStdString());
    const QString file = copyOf(f, "r");
    // A Cyrillic artist and a title holding " - " once more.
    RecordingTagSet tags = trackRecordingTags(u("Кино - Группа крови - Live"), u("Радио Рок"), "http://radio.example/rock",
                                              QDate(2026, 3, 5));
    // Every format gets the sheet in its tag set, but only FLAC is expected to store it.
    tags.cuesheet = embeddedCueSheet(cue, "r.flac");
    const TagWriteResult r = writeRecordingTags(file, f, tags);
    // The reason is printed if the status is not Written.
    ASSERT_EQ(r.status, TagWriteResult::Status::Written) << r.reason.toStdString();

    // The tags as ffprobe reports them, keyed by lower-case field name.
    const QMap<QString, QString> read = probedTags(file);
    // Only the first " - " splits, so " - Live" stays in the title.
    EXPECT_EQ(read.value("title"), u("Группа крови - Live"));
    EXPECT_EQ(read.value("artist"), u("Кино"));
    EXPECT_EQ(read.value("album"), u("Радио Рок"));
    EXPECT_EQ(read.value("date"), "2026-03-05");
    EXPECT_EQ(read.value("comment"), "Recorded by Kestrova from http://radio.example/rock");
    // Only the FLAC file carries the cue sheet; the MP3 and Ogg files must have no such field.
    if (f == RecordFormat::Flac)
      EXPECT_EQ(read.value("cuesheet"), tags.cuesheet);
    else
      EXPECT_FALSE(read.contains("cuesheet"));
    // MP3 tags are written as ID3v2.4.
    if (f == RecordFormat::Mp3) EXPECT_EQ(id3v2Version(file), 4);
    // Still the two seconds of audio, decoding without an error.
    QProcess p;
    // Decodes to ffmpeg's null output with only errors logged. Exit code 0 and an empty stderr
    // mean the audio still decodes cleanly.
    p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-f", "null", "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError().trimmed(), QByteArray());
    // The permissions the file had are kept.
    EXPECT_EQ(int(QFile(file).permissions()), int(QFile(copyOf(f, "perm")).permissions()));
  }
  // entryList sorts by name and includes hidden files, so a leftover temporary copy would show up
  // here.
  EXPECT_EQ(files(), QStringList({"perm.flac", "perm.mp3", "perm.ogg", "r.flac", "r.mp3", "r.ogg"}));
}

TEST_F(TaggedFiles, TaggingAgainReplacesTheFieldsAndKeepsTheEncodersOwn) {
  for (RecordFormat f : kFormats) {
    SCOPED_TRACE(extensionOf(f).toStdString());
    const QString file = copyOf(f, "again");
    // The untagged file's own fields, kept to compare the encoder's entry after two writes.
    const QMap<QString, QString> before = probedTags(file);
    ASSERT_EQ(writeRecordingTags(file, f, trackRecordingTags("Old - One", "S", "u", QDate(2025, 1, 1))).status,
              TagWriteResult::Status::Written);
    // The second write has no separator and no URL.
    ASSERT_EQ(writeRecordingTags(file, f, trackRecordingTags("No separator", "T", "", QDate(2026, 2, 2))).status,
              TagWriteResult::Status::Written);
    const QMap<QString, QString> read = probedTags(file);
    EXPECT_EQ(read.value("title"), "No separator");
    // The second title has no artist, so the first write's artist must be removed, not left
    // behind.
    EXPECT_FALSE(read.contains("artist")) << read.value("artist").toStdString();
    EXPECT_EQ(read.value("album"), "T");
    EXPECT_EQ(read.value("date"), "2026-02-02");
    EXPECT_EQ(read.value("comment"), "Recorded by Kestrova");
    // What the encoder wrote about itself stays (oggenc names itself).
    if (before.contains("encoder")) EXPECT_EQ(read.value("encoder"), before.value("encoder"));
  }
}

TEST_F(TaggedFiles, AFileThatCannotBeTaggedKeepsItsAudio) {
  struct Case {
    const char *what;
    RecordFormat format;
    // Builds the file to tag inside the test's folder.
    std::function<QString(TaggedFiles *)> make;  // the file to tag
    const char *reasonHas;
  };
  const Case cases[] = {
      {"read-only MP3", RecordFormat::Mp3,
       [](TaggedFiles *t) {
         const QString f = t->copyOf(RecordFormat::Mp3, "ro");
         ::chmod(QFile::encodeName(f).constData(), 0444);
         return f;
       },
       "read-only"},
      {"read-only FLAC", RecordFormat::Flac,
       [](TaggedFiles *t) {
         const QString f = t->copyOf(RecordFormat::Flac, "ro");
         ::chmod(QFile::encodeName(f).constData(), 0444);
         return f;
       },
       "read-only"},
      {"FLAC that is no FLAC", RecordFormat::Flac,
       [](TaggedFiles *t) {
         const QString f = t->dir_.filePath("junk.flac");
         QFile out(f);
         EXPECT_TRUE(out.open(QIODevice::WriteOnly));
         // 5000 bytes of 'x' under a .flac name, with no FLAC structure at all.
         out.write(QByteArray(5000, 'x'));
         return f;
       },
       "FLAC"},
      {"Ogg cut after its first page", RecordFormat::Ogg,
       [](TaggedFiles *t) {
         const QString f = t->copyOf(RecordFormat::Ogg, "cut");
         // Truncating the copy leaves an Ogg file too short to tag.
         QFile(f).resize(58);
         return f;
       },
       "Ogg"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = c.make(this);
    // The hash taken before tagging; an equal hash afterwards shows the file's bytes were left as
    // they were.
    const QByteArray before = sha(file);
    const TagWriteResult r = writeRecordingTags(file, c.format, trackRecordingTags("A - B", "S", "u", QDate(2026, 1, 1)));
    EXPECT_EQ(r.status, TagWriteResult::Status::Failed);
    // Each reason has to name its case's cause: "read-only", "FLAC" or "Ogg".
    EXPECT_TRUE(r.reason.contains(c.reasonHas)) << r.reason.toStdString();
    EXPECT_EQ(sha(file), before);
  }
  // Only the four case files remain; no tagged copy or temporary file is left.
  EXPECT_EQ(files(), QStringList({"cut.ogg", "junk.flac", "ro.flac", "ro.mp3"})) << "no copy left behind";
  // The read-only file still decodes.
  QProcess p;
  p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", dir_.filePath("ro.mp3"), "-f", "null", "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0);

  // A path that does not exist reports Gone, a status apart from Failed, and the file is not
  // created.
  const TagWriteResult gone = writeRecordingTags(dir_.filePath("missing.mp3"), RecordFormat::Mp3, {});
  EXPECT_EQ(gone.status, TagWriteResult::Status::Gone);
  EXPECT_FALSE(QFile::exists(dir_.filePath("missing.mp3")));
}

// A disk that fills while the tagged copy is written: the reason is the
// system's, never "Unknown error". Needs a small filesystem (tmpfs), so
// only where this process may mount one.
TEST_F(TaggedFiles, AFullDiskIsNamedAsTheReason) {
  const QString mount = dir_.filePath("small");
  QDir().mkpath(mount);
  const QString source = copyOf(RecordFormat::Mp3, "full");
  const qint64 size = QFileInfo(source).size();
  QProcess m;
  // The size is the file size plus 8191, rounded down to whole 4096-byte pages. A 10000-byte MP3
  // gives 16384 bytes: room for the file but not for a second full copy beside it, so writing a
  // tagged copy runs out of space.
  m.start("mount", {"-t", "tmpfs", "-o", QStringLiteral("size=%1").arg(((size + 8191) / 4096) * 4096), "tmpfs", mount});
  // Mounting needs privileges; without them the test is skipped.
  if (!m.waitForFinished(10000) || m.exitCode() != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  const QString file = mount + "/full.mp3";
  ASSERT_TRUE(QFile::copy(source, file));
  const TagWriteResult r = writeRecordingTags(file, RecordFormat::Mp3, trackRecordingTags("A - B", "S", "u", QDate(2026, 1, 1)));
  // Listed before unmounting, because afterwards the mount point is an empty folder again.
  const QStringList left = QDir(mount).entryList(QDir::Files | QDir::Hidden);
  QProcess::execute("umount", {mount});
  EXPECT_EQ(r.status, TagWriteResult::Status::Failed);
  EXPECT_FALSE(r.reason.contains("Unknown error")) << r.reason.toStdString();
  // The reason has to contain the system's own ENOSPC text, decoded from the local 8-bit encoding
  // that strerror returns.
  EXPECT_TRUE(r.reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << r.reason.toStdString();
  EXPECT_EQ(left, QStringList{"full.mp3"}) << "no copy left behind";
}

TEST_F(TaggedFiles, TaggerWorksThroughItsQueueAndReportsEachFailureOnce) {
  std::mutex m;
  QStringList failed;
  const QString good = copyOf(RecordFormat::Ogg, "good");
  const QString readOnly = copyOf(RecordFormat::Mp3, "ro");
  ::chmod(QFile::encodeName(readOnly).constData(), 0444);
  {
    // Appends under the mutex, so the list stays guarded whichever thread reports a failure.
    RecordingTagger tagger([&](const QString &path, const QString &reason) {
      std::lock_guard lock(m);
      failed << path + ": " + reason;
    });
    // Three jobs are queued: a read-only MP3, a writable Ogg, and a path that does not exist.
    tagger.tag(readOnly, RecordFormat::Mp3, trackRecordingTags("A - B", "S", "u", QDate(2026, 1, 1)));
    tagger.tag(good, RecordFormat::Ogg, trackRecordingTags("C - D", "S", "u", QDate(2026, 1, 1)));
    tagger.tag(dir_.filePath("gone.mp3"), RecordFormat::Mp3, {});  // removed before its turn: not a failure
    // Waits until the queue is worked through before the good file is read back.
    tagger.waitIdle();
    // "C - D" splits into artist C and title D.
    EXPECT_EQ(probedTags(good).value("title"), "D");
  }
  // Checked after the tagger is destroyed: exactly one entry, the path, ": " and the reason. The
  // good file and the missing one add nothing.
  EXPECT_EQ(failed, QStringList{readOnly + ": the file is read-only"});
}

}  // namespace
