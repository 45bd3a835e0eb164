#include "recording/CueSheet.h"

QString cueIndexTime(qint64 totalSeconds) {
  if (totalSeconds < 0) totalSeconds = 0;
  const qint64 minutes = totalSeconds / 60;
  const qint64 seconds = totalSeconds - 60 * minutes;
  return QStringLiteral("%1:%2:00").arg(minutes, 3, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

QStringList cueTrackEntry(int number, const QString &title, const QString &indexTime) {
  const QString num = number < 10 ? QStringLiteral("0%1").arg(number) : QString::number(number);
  return {QStringLiteral("  TRACK %1 AUDIO").arg(num), QStringLiteral("    TITLE \"%1\"").arg(title),
          QStringLiteral("    PERFORMER \"ZUNO RIP\""), QStringLiteral("    INDEX 01 %1").arg(indexTime)};
}

QString cueRelativePath(const QString &streamRecordName) {
  return QStringLiteral("record stream/") + streamRecordName + QStringLiteral(".cue");
}
