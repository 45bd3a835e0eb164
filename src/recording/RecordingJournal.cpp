/*
 * Keeps a journal of the recording in progress as title;, wanted; and file; lines, and on the next
 * start uses it to delete the files an interrupted recording left and to hand back a title to
 * queue again. recoverInterruptedRecording also removes leftover hidden tag copies under both
 * record folders, then deletes the journal.
 */
#include "recording/RecordingJournal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "storage/TextFile.h"

namespace {

bool below(const QString &path, const QString &folder) {
  const QString clean = QDir::cleanPath(path);
  const QString root = QDir::cleanPath(folder) + QLatin1Char('/');
  // A path counts only when it is absolute and, after cleaning, starts with the folder plus '/'.
  // So "/rec/../etc" (cleaned to "/etc") and "/rec2/x" both fail for the folder "/rec".
  return QFileInfo(clean).isAbsolute() && clean.startsWith(root) && !clean.contains(QLatin1String("/../"));
}

}  // namespace

QString recordingJournalRelativePath() { return QStringLiteral("data/recording.journal"); }

QStringList recordingJournalLines(const RecordingJournalEntry &e) {
  QStringList lines{QStringLiteral("title;") + e.title, QStringLiteral("wanted;") + (e.wanted ? "1" : "0")};
  for (const QString &f : e.files) lines << QStringLiteral("file;") + f;
  return lines;
}

RecordingJournalEntry parseRecordingJournal(const QStringList &lines, const QString &recordDir) {
  RecordingJournalEntry e;
  for (const QString &l : lines) {
    const qsizetype semi = l.indexOf(QLatin1Char(';'));
    // Lines without ';' are skipped; the key ends at the first ';', so a title may itself hold
    // ';'.
    if (semi < 0) continue;
    const QString key = l.left(semi), value = l.mid(semi + 1);
    if (key == QLatin1String("title")) e.title = value;
    else if (key == QLatin1String("wanted")) e.wanted = value == QLatin1String("1");
    else if (key == QLatin1String("file") && below(value, recordDir)) e.files << QDir::cleanPath(value);
  }
  return e;
}

bool writeRecordingJournal(const QString &appDir, const RecordingJournalEntry &e) {
  return textfile::replaceFile(appDir + recordingJournalRelativePath(), textfile::encode(recordingJournalLines(e)))
      .isEmpty();
}

void clearRecordingJournal(const QString &appDir) {
  const QString path = appDir + recordingJournalRelativePath();
  if (QFile::exists(path)) QFile::remove(path);
}

RecordingRecovery recoverInterruptedRecording(const QString &appDir, const QString &recordDirOrEmpty) {
  // With no record folder given, the application folder is the root for both the journal's files
  // and the hidden copies.
  const QString recordDir = recordDirOrEmpty.isEmpty() ? appDir : recordDirOrEmpty;
  RecordingRecovery r;
  const QString path = appDir + recordingJournalRelativePath();
  if (const auto lines = textfile::readLines(path)) {
    const RecordingJournalEntry e = parseRecordingJournal(*lines, recordDir);
    for (const QString &f : e.files)
      if (QFileInfo(f).isFile() && QFile::remove(f)) r.removed << f;
    // A blank title or "-" is not queued again, even when it was wanted.
    const bool hasTitle = !e.title.trimmed().isEmpty() && e.title != QLatin1String("-");
    if (e.wanted && hasTitle) r.requeue = e.title;
  }
  for (const char *folder : {"record track", "record stream"}) {
    QDirIterator it(recordDir + QLatin1String(folder), {QStringLiteral(".kestrova-tags-*")},
                    QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      if (QFile::remove(f)) ++r.hiddenCopies;
    }
  }
  // The journal is removed whether or not it could be read, so each journal is recovered only
  // once.
  QFile::remove(path);
  return r;
}
