/*
 * Builds the text of CUE sheets for stream recordings: index times, four-line track entries, the
 * header with its FILE lines, and the split into files of at most kMaxCueTracks tracks, encoded
 * and written through textfile. The whole sheet is held as one list of lines, header first and
 * then the entries, and cueSheetFiles cuts that list into files, numbering the tracks again in
 * each file.
 */
#include "recording/CueSheet.h"

#include "storage/TextFile.h"

QString cueIndexTime(qint64 totalSeconds) {
  // Negative times clamp to zero. For example, 275 s gives 4 minutes and 35 seconds, so
  // "004:35:00"; minutes grow past three digits rather than wrap.
  if (totalSeconds < 0) totalSeconds = 0;
  const qint64 minutes = totalSeconds / 60;
  const qint64 seconds = totalSeconds - 60 * minutes;
  return QStringLiteral("%1:%2:00").arg(minutes, 3, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString cueIndexTimeMs(qint64 totalMs) {
  if (totalMs < 0) totalMs = 0;
  // Frames are rounded down. For example, 1500 ms gives 112 frames, then 0 minutes, 1 second and
  // frame 37, so "000:01:37".
  const qint64 frames = totalMs * 75 / 1000;
  const qint64 minutes = frames / (75 * 60);
  const qint64 seconds = frames / 75 - 60 * minutes;
  return QStringLiteral("%1:%2:%3")
      .arg(minutes, 3, 10, QLatin1Char('0'))
      .arg(seconds, 2, 10, QLatin1Char('0'))
      .arg(frames % 75, 2, 10, QLatin1Char('0'));
}

QString cueText(const QString &text) {
  QString s = text;
  for (QChar &c : s) {
    if (c == QLatin1Char('"')) c = QLatin1Char('\'');
    else if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  return s;
}

QStringList cueTrackEntry(int number, const QString &title, const QString &indexTime) {
  const QString num = number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number);
  return {QStringLiteral("  TRACK %1 AUDIO").arg(num), QStringLiteral("    TITLE \"%1\"").arg(cueText(title)),
          QStringLiteral("    PERFORMER \"ZUNO RIP\""), QStringLiteral("    INDEX 01 %1").arg(indexTime)};
}

QString cueRelativePath(const QString &streamRecordName) {
  const QString mp3 = streamRelativePath(streamRecordName, RecordFormat::Mp3);
  // The mp3 extension is swapped for ".cue", so the sheet's name follows the same safe-name rules
  // as the audio file: "record stream/a/b.mp3" becomes "record stream/a/b.cue".
  return mp3.left(mp3.size() - extensionOf(RecordFormat::Mp3).size()) + QStringLiteral(".cue");
}

QStringList cueSheetStart(const QString &baseName, const std::vector<RecordFormat> &formats,
                          const QString &firstTitle) {
  QStringList lines{QStringLiteral("PERFORMER \"ZUNO RIP\""), QStringLiteral("TITLE \"ZUNO RIP\"")};
  for (RecordFormat f : formats) lines << QStringLiteral("FILE \"%1\" WAVE").arg(cueText(baseName + extensionOf(f)));
  lines << cueTrackEntry(1, firstTitle, cueIndexTime(0));
  return lines;
}

QByteArray cueBytes(const QStringList &lines) {
  return textfile::encode(lines);
}

bool writeCueFile(const QString &path, const QStringList &lines) {
  return textfile::replaceFile(path, cueBytes(lines)).isEmpty();
}

std::vector<CueSheetFile> cueSheetFiles(const QString &streamRecordName, const QStringList &lines) {
  qsizetype firstTrack = 0;
  while (firstTrack < lines.size() && !lines[firstTrack].startsWith(QLatin1String("  TRACK "))) ++firstTrack;
  const QStringList header = lines.mid(0, firstTrack);
  const QString first = cueRelativePath(streamRecordName);
  std::vector<CueSheetFile> out;
  const qsizetype entryLines = 4;
  // The count rounds up, so a short last entry still counts as a track; 10 lines after the header
  // give (10 + 3) / 4 = 3 tracks.
  const qsizetype tracks = (lines.size() - firstTrack + entryLines - 1) / entryLines;
  // sheet == 0 makes one sheet even when there are no tracks. With 100 tracks, sheet 0 takes
  // tracks 0 to 98, sheet 1 takes track 99, and the loop stops at sheet 2 because 198 is not below
  // 100.
  for (qsizetype sheet = 0; sheet == 0 || sheet * kMaxCueTracks < tracks; ++sheet) {
    CueSheetFile f;
    // The four characters of ".cue" are dropped and "-N.cue" is added, so the second sheet is
    // <name>-2.cue.
    f.relativePath = sheet == 0 ? first : first.left(first.size() - 4) + QStringLiteral("-%1.cue").arg(sheet + 1);
    f.lines = header;
    for (qsizetype t = sheet * kMaxCueTracks; t < qMin(tracks, (sheet + 1) * kMaxCueTracks); ++t) {
      QStringList entry = lines.mid(firstTrack + t * entryLines, entryLines);
      const int number = static_cast<int>(t - sheet * kMaxCueTracks + 1);
      // Only the TRACK line is rewritten; the INDEX line is copied as it is, so its time still
      // counts from the start of the audio file.
      if (!entry.isEmpty() && entry[0].startsWith(QLatin1String("  TRACK ")))
        entry[0] = QStringLiteral("  TRACK %1 AUDIO").arg(number, 2, 10, QLatin1Char('0'));
      f.lines << entry;
    }
    out.push_back(std::move(f));
  }
  return out;
}
