/*
 * Builds the tag sets for track and stream recordings and writes them into finished audio files
 * without changing the original until the last step. writeRecordingTags copies the file into a
 * hidden temporary file in the same folder and lets TagLib rewrite the copy's tags through
 * tagInPlace. It then syncs the copy, renames it over the original and syncs the folder. The pure
 * helpers (title splitting, comment text, CUE rewriting) feed trackRecordingTags and
 * streamRecordingTags. RecordingTagger posts each write as a job on its own RecorderJobs worker
 * and reports only Failed results through its callback.
 */
#include "recording/RecordingTags.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "recording/RecorderJobs.h"
#include "storage/TextFile.h"
#include "titles/ArtistTitle.h"

// Trims first so surrounding spaces never reach a tag. The library's split is taken only when both
// halves are non-empty: "Band - Song" gives artist "Band" and title "Song". Any split with an
// empty half falls through, clearing the artist and making the whole trimmed text the title.
void splitArtistTitle(const QString &text, QString *artist, QString *title) {
  const QString whole = text.trimmed();
  const ArtistTitle parts = splitArtistTitle(whole);
  if (!parts.artist.isEmpty() && !parts.title.isEmpty()) {
    *artist = parts.artist;
    *title = parts.title;
    return;
  }
  artist->clear();
  *title = whole;
}

// A blank or whitespace-only URL gives the comment without the "from" part.
QString recordingComment(const QString &stationUrl) {
  const QString url = stationUrl.trimmed();
  return url.isEmpty() ? QStringLiteral("Recorded by Kestrova") : QStringLiteral("Recorded by Kestrova from ") + url;
}

// An invalid date becomes an empty string, which the tag setters below treat as removing the
// field.
static QString isoDate(const QDate &date) { return date.isValid() ? date.toString(Qt::ISODate) : QString(); }

RecordingTagSet trackRecordingTags(const QString &rawTitle, const QString &station, const QString &stationUrl,
                                   const QDate &date) {
  RecordingTagSet t;
  splitArtistTitle(rawTitle, &t.artist, &t.title);
  t.album = station.trimmed();
  t.date = isoDate(date);
  t.comment = recordingComment(stationUrl);
  return t;
}

// Every line starting with "FILE " is dropped, and the first is replaced by a single FILE line
// naming fileName, so a sheet naming several files ends up naming only this one. Double quotes in
// the name become single quotes so the quoted argument cannot end early. Example: {"TITLE x",
// "FILE \"a.mp3\" MP3", "TRACK 01 AUDIO"} with "rec.flac" gives TITLE x, FILE "rec.flac" WAVE,
// TRACK 01 AUDIO.
QString embeddedCueSheet(const QStringList &cueLines, const QString &fileName) {
  QStringList out;
  bool fileWritten = false;
  for (const QString &line : cueLines) {
    if (line.startsWith(QLatin1String("FILE "))) {
      if (!fileWritten) out << QStringLiteral("FILE \"%1\" WAVE").arg(QString(fileName).replace('"', '\''));
      fileWritten = true;
      continue;
    }
    out << line;
  }
  // Each line, the last included, ends in CR LF. An empty sheet gives an empty string, so the
  // CUESHEET field is removed rather than written empty.
  return out.isEmpty() ? QString() : out.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// Unlike a track's tags, the title is the base name as given (neither trimmed nor split), and the
// station serves as both artist and album.
RecordingTagSet streamRecordingTags(const QString &baseName, const QString &station, const QString &stationUrl,
                                    const QDate &date, const QStringList &cueLines, const QString &fileName) {
  RecordingTagSet t;
  t.title = baseName;
  t.artist = station.trimmed();
  t.album = station.trimmed();
  t.date = isoDate(date);
  t.comment = recordingComment(stationUrl);
  t.cuesheet = embeddedCueSheet(cueLines, fileName);
  return t;
}

namespace {

// TagLib text from Qt text; NUL characters would cut a C string short.
TagLib::String tagText(QString s) {
  s.remove(QChar(0));
  // The UTF-8 bytes are passed with their encoding named, so text outside Latin-1 is kept.
  return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

// Text frames are written in UTF-8 (ID3v2.4 allows it), so every script
// survives; TagLib's default would be Latin-1.
void setId3Text(TagLib::ID3v2::Tag *tag, const char *id, const QString &value) {
  // Old frames of this id go first even when the value is empty, so an empty field deletes what
  // the encoder wrote instead of keeping it. The new frame is handed to the tag, which owns it
  // from then on.
  tag->removeFrames(id);
  if (value.isEmpty()) return;
  auto *frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id), TagLib::String::UTF8);
  frame->setText(tagText(value));
  tag->addFrame(frame);
}

void setId3Comment(TagLib::ID3v2::Tag *tag, const QString &value) {
  // Same replace-or-delete rule for the comment frame; "eng" is the three-letter language code the
  // ID3 comment frame carries.
  tag->removeFrames("COMM");
  if (value.isEmpty()) return;
  auto *frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
  frame->setLanguage("eng");
  frame->setText(tagText(value));
  tag->addFrame(frame);
}

void setVorbisField(TagLib::Ogg::XiphComment *c, const char *key, const QString &value) {
  // Removing first gives the same replace-or-delete rule for Vorbis comments, so a field never
  // ends up with two values.
  c->removeFields(key);
  if (!value.isEmpty()) c->addField(key, tagText(value), true);
}

// Only the FLAC path passes true, so an Ogg file's CUESHEET field is neither written nor removed.
void setVorbisFields(TagLib::Ogg::XiphComment *c, const RecordingTagSet &t, bool cuesheet) {
  setVorbisField(c, "TITLE", t.title);
  setVorbisField(c, "ARTIST", t.artist);
  setVorbisField(c, "ALBUM", t.album);
  setVorbisField(c, "DATE", t.date);
  setVorbisField(c, "COMMENT", t.comment);
  if (cuesheet) setVorbisField(c, "CUESHEET", t.cuesheet);
}

// Writes the tags into the file at `name` in place. Empty on success, else
// why not.
QString tagInPlace(const QByteArray &name, RecordFormat format, const RecordingTagSet &t) {
  // Each case opens the file without reading audio properties (the false argument), since only
  // tags are touched. A file TagLib cannot parse returns a reason and is never saved.
  switch (format) {
    case RecordFormat::Mp3: {
      TagLib::MPEG::File file(name.constData(), false);
      if (!file.isValid()) return QStringLiteral("it is not a readable MP3 file");
      // true asks TagLib to create an ID3v2 tag when the file has none.
      TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
      setId3Text(tag, "TIT2", t.title);
      setId3Text(tag, "TPE1", t.artist);
      setId3Text(tag, "TALB", t.album);
      setId3Text(tag, "TDRC", t.date);
      setId3Comment(tag, t.comment);
      // Saves an ID3v2.4 tag only. StripOthers removes any other tag kinds from the copy, and
      // DoNotDuplicate keeps the fields from being copied into another tag type.
      if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate))
        return QStringLiteral("TagLib could not save the MP3 tags");
      return {};
    }
    case RecordFormat::Flac: {
      TagLib::FLAC::File file(name.constData(), false);
      if (!file.isValid()) return QStringLiteral("it is not a readable FLAC file");
      // true creates the Vorbis comment block when the FLAC file has none.
      setVorbisFields(file.xiphComment(true), t, true);
      if (!file.save()) return QStringLiteral("TagLib could not save the FLAC tags");
      return {};
    }
    case RecordFormat::Ogg: {
      TagLib::Ogg::Vorbis::File file(name.constData(), false);
      if (!file.isValid() || !file.tag()) return QStringLiteral("it is not a readable Ogg Vorbis file");
      setVorbisFields(file.tag(), t, false);
      if (!file.save()) return QStringLiteral("TagLib could not save the Ogg tags");
      return {};
    }
  }
  // Reached only for a format value outside the cases above.
  return QStringLiteral("unknown format");
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why a file operation failed. Qt says "Unknown error" when it kept no
// reason (a failed flush of a buffered write, for one): the system's reason
// (errno, read right after the call) is named then, else Qt's error code.
QString ioText(const QFileDevice &f, int savedErrno) {
  const QString qt = f.errorString();
  if (!qt.isEmpty() && qt != QLatin1String("Unknown error")) return qt;
  if (savedErrno != 0) return errnoText(savedErrno);
  return QStringLiteral("file error %1").arg(static_cast<int>(f.error()));
}

// Copies `from` into the open file `to`; empty on success, else why not.
QString copyInto(QFile &from, QFile &to) {
  QByteArray chunk;
  for (;;) {
    // Reads up to 1 MiB (1 << 20 = 1048576 bytes) per pass. An empty chunk means end of file or a
    // read error; the two are told apart after the loop by from.error().
    chunk = from.read(1 << 20);
    if (chunk.isEmpty()) break;
    // errno is zeroed before each write so ioText sees only this write's system error.
    errno = 0;
    if (to.write(chunk) != chunk.size()) return QStringLiteral("the copy could not be written (%1)").arg(ioText(to, errno));
  }
  if (from.error() != QFileDevice::NoError) return QStringLiteral("the file could not be read (%1)").arg(ioText(from, 0));
  errno = 0;
  // Pushes QFile's buffer to the file, so TagLib, which opens the copy by name, reads every byte.
  if (!to.flush()) return QStringLiteral("the copy could not be written (%1)").arg(ioText(to, errno));
  return {};
}

}  // namespace

TagWriteResult writeRecordingTags(const QString &path, RecordFormat format, const RecordingTagSet &tags) {
  using Status = TagWriteResult::Status;
  auto failed = [](const QString &reason) { return TagWriteResult{Status::Failed, reason}; };

  // A missing file is Gone (nothing to do), not Failed. The owner's write bit is checked rather
  // than actual access, so a read-only file is refused for every user.
  const QFileInfo info(path);
  if (!info.exists()) return {Status::Gone, QStringLiteral("the file no longer exists")};
  if (!info.isFile()) return failed(QStringLiteral("it is not a regular file"));
  const QFileDevice::Permissions permissions = info.permissions();
  if (!(permissions & QFileDevice::WriteOwner)) return failed(QStringLiteral("the file is read-only"));

  QFile original(path);
  errno = 0;
  if (!original.open(QIODevice::ReadOnly)) return failed(QStringLiteral("the file could not be read (%1)").arg(ioText(original, errno)));
  // A short name, so the copy's name fits wherever the file's name did.
  QTemporaryFile copy(info.absolutePath() + QStringLiteral("/.kestrova-tags-XXXXXX"));
  errno = 0;
  // The copy lives in the same folder, so the later rename stays on one file system and replaces
  // the file atomically. QTemporaryFile deletes the copy on any early return, leaving the original
  // untouched.
  if (!copy.open()) return failed(QStringLiteral("no copy could be made in its folder (%1)").arg(ioText(copy, errno)));
  if (const QString why = copyInto(original, copy); !why.isEmpty()) return failed(why);
  original.close();

  const QString copyPath = copy.fileName();
  // TagLib opens the copy by path, separately from the open temporary handle; encodeName gives the
  // path in the system's local 8-bit form.
  if (const QString why = tagInPlace(QFile::encodeName(copyPath), format, tags); !why.isEmpty()) return failed(why);
  // Syncing the still-open descriptor makes TagLib's saved bytes durable before the rename makes
  // them the file.
  if (::fsync(copy.handle()) != 0) return failed(QStringLiteral("the copy could not be synced (%1)").arg(errnoText(errno)));
  // Gives the copy the original's permissions, so the replaced file keeps its mode rather than the
  // temporary file's.
  copy.setPermissions(permissions);

  // Removed while the copy was made: it is not brought back.
  if (!QFileInfo::exists(path)) return {Status::Gone, QStringLiteral("the file was removed while it was tagged")};
  // errno is read immediately after rename fails, before any other call can change it.
  if (::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(path).constData()) != 0)
    return failed(QStringLiteral("the tagged copy could not replace the file (%1)").arg(errnoText(errno)));
  copy.setAutoRemove(false);  // it is the file now
  // Syncs the folder so the rename itself, not only the data, survives a power cut.
  textfile::syncFolder(info.absolutePath());
  return {Status::Written, {}};
}

RecordingTagger::RecordingTagger(FailureReport onFailure)
    : onFailure_(std::move(onFailure)), jobs_(std::make_unique<RecorderJobs>("recording-tags")) {}

// Resets the worker in the body, before any member is destroyed, because its jobs capture this and
// call onFailure_.
RecordingTagger::~RecordingTagger() { jobs_.reset(); }

void RecordingTagger::tag(const QString &path, RecordFormat format, const RecordingTagSet &tags) {
  // path and tags are captured by value, so the job keeps its own copies after tag returns; this
  // is captured too, so the tagger must outlive its jobs.
  jobs_->post([this, path, format, tags] {
    const TagWriteResult r = writeRecordingTags(path, format, tags);
    // Only Failed is reported; Written and Gone pass silently, and an empty callback is skipped.
    if (r.status == TagWriteResult::Status::Failed && onFailure_) onFailure_(path, r.reason);
  });
}

void RecordingTagger::waitIdle() { jobs_->waitIdle(); }
