#pragma once
// A small journal of the track recording in progress, so that a crash or a
// power cut in the middle of one loses nothing: the next start removes the
// partial files it names and puts a wanted title back on the waiting list.
//
// The journal is one text file (data/recording.journal) written with the
// storage layer's replacing write (synced, renamed over the old one): it is
// written before a track recording's encoders start, again when the
// recording becomes wanted (RECORD TRACK, RECORD GROUP), and removed as soon
// as the recording is judged (kept or deleted) or cut off. Only files the
// journal names are ever removed; a kept recording is never named by it.
//
// Free functions, no state; the window calls them on the UI thread, the
// start-up recovery runs once before the lists are used.
#include <QString>
#include <QStringList>

struct RecordingJournalEntry {
  QString title;      // the track's title (what goes back on the waiting list)
  bool wanted = false;  // marked, from the waiting list, or group recording
  QStringList files;  // absolute paths of the files being written
  bool operator==(const RecordingJournalEntry &) const = default;
};

// "data/recording.journal", relative to the application folder.
QString recordingJournalRelativePath();

// The journal's lines and their reading: "title;<title>", "wanted;0|1",
// then one "file;<path>" line per file. Unknown lines are ignored; paths not
// below recordDir (the folder holding "record track/" and "record stream/")
// are dropped, so a journal never removes anything outside the recordings.
QStringList recordingJournalLines(const RecordingJournalEntry &e);
RecordingJournalEntry parseRecordingJournal(const QStringList &lines, const QString &recordDir);

// Writes or removes the journal; false when it could not be written.
bool writeRecordingJournal(const QString &appDir, const RecordingJournalEntry &e);
void clearRecordingJournal(const QString &appDir);

struct RecordingRecovery {
  QStringList removed;  // partial files that were removed (absolute paths)
  QString requeue;      // a wanted title to put back on the waiting list, or empty
  int hiddenCopies = 0; // leftovers of interrupted tagging that were removed
};

// At start: reads the journal (in appDir's data folder), removes the files it
// names that exist below recordDir, removes hidden tagging copies
// (".kestrova-tags-*") below recordDir's record folders, then removes the
// journal. Kept recordings are not touched. recordDir is appDir unless the
// recordings live elsewhere (an installed program's music folder).
RecordingRecovery recoverInterruptedRecording(const QString &appDir, const QString &recordDir = QString());
