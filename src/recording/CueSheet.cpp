#include "recording/CueSheet.h"

#include "storage/TextFile.h"

QString cueIndexTime(qint64 totalSeconds) {
  if (totalSeconds < 0) totalSeconds = 0;
  const qint64 minutes = totalSeconds / 60;
  const qint64 seconds = totalSeconds - 60 * minutes;
  return QStringLiteral("%1:%2:00").arg(minutes, 3, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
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
