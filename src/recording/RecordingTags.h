#pragma once
// The tags a kept recording carries inside its file, so that a phone or a
// music library shows it by artist and title, grouped by station: ID3v2.4 in
// MP3 files, Vorbis comments in FLAC and Ogg files, written with TagLib.
//
// Tagging never risks the audio: the tags are written into a copy beside the
// file, the copy is synced to disk, and only a copy TagLib saved completely
// replaces the file (an atomic rename). Any failure leaves the file exactly as
// the encoder wrote it. A file whose owner may not write it (read-only) is
// left alone, even for a user the system would let write it.
//
// RecordingTagger does the writing on a thread of its own, one file after the
// other, so neither the window nor the encoder starts ever wait for a copy.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "recording/OutputNames.h"

class RecorderJobs;

struct RecordingTagSet {
  QString title;
  QString artist;
  QString album;     // the station's name
  QString date;      // yyyy-MM-dd, the day the recording started
  QString comment;
  QString cuesheet;  // a whole CUE sheet; written into FLAC files only

  bool operator==(const RecordingTagSet &) const = default;
};

// "Artist - Title" split as splitArtistTitle (titles/ArtistTitle.h) splits
// it, but a tag never gets an empty half: a text without " - ", or with
// nothing on one side of it, is all title.
void splitArtistTitle(const QString &text, QString *artist, QString *title);

// "Recorded by Kestrova from <url>" ("Recorded by Kestrova" without a URL).
QString recordingComment(const QString &stationUrl);

// The tags of a track recording: title and artist from the decoded title as
// the station sent it (not the cleaned file-name text), the station's name as
// album, the recording's date, the comment naming the program and the URL.
RecordingTagSet trackRecordingTags(const QString &rawTitle, const QString &station, const QString &stationUrl,
                                   const QDate &date);

// The tags of a stream recording: its base name (the file's name without the
// extension) as title, the station as artist and album, the start date, and
// the track list of its CUE sheet (`cueLines`, as written beside it) rewritten
// to name `fileName` as its only file.
RecordingTagSet streamRecordingTags(const QString &baseName, const QString &station, const QString &stationUrl,
                                    const QDate &date, const QStringList &cueLines, const QString &fileName);

// The CUE sheet `cueLines` with its FILE lines replaced by one line naming
// fileName, where the first FILE line stood; lines joined with CR LF. Empty
// for an empty sheet.
QString embeddedCueSheet(const QStringList &cueLines, const QString &fileName);

struct TagWriteResult {
  enum class Status {
    Written,  // the file now carries the tags
    Failed,   // nothing changed; reason says why
    Gone,     // the file was removed before or while it was tagged: nothing to do
  };
  Status status = Status::Failed;
  QString reason;
};

// Writes `tags` into the finished recording at `path` (absolute), as the tag
// format of `format` wants, replacing the fields it names and keeping other
// fields the encoder wrote. Empty fields are removed. Blocks for a copy of
// the file; call it off the UI thread.
TagWriteResult writeRecordingTags(const QString &path, RecordFormat format, const RecordingTagSet &tags);

class RecordingTagger {
 public:
  // Called on the tagger's thread, once for every file that could not be
  // tagged, with the file and the reason.
  using FailureReport = std::function<void(const QString &path, const QString &reason)>;

  explicit RecordingTagger(FailureReport onFailure);
  ~RecordingTagger();  // finishes what is queued
  RecordingTagger(const RecordingTagger &) = delete;
  RecordingTagger &operator=(const RecordingTagger &) = delete;

  // Queues one file. The file must be complete: its encoder has ended.
  void tag(const QString &path, RecordFormat format, const RecordingTagSet &tags);
  // Blocks until every file queued so far is done.
  void waitIdle();

 private:
  FailureReport onFailure_;
  std::unique_ptr<RecorderJobs> jobs_;
};
