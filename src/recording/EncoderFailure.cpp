/*
 * Names each format and its encoder program, and builds the user messages (in Russian) for an
 * encoder that could not start or that ended while writing. encoderStartFailureReason checks the
 * possible causes in order: the folder is missing, the folder is not writable, or no program name
 * is on the search path. Failing those, it falls back to the engine's error code, and the message
 * builders wrap that reason with the format and program name.
 */
#include "recording/EncoderFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString encoderProgram(RecordFormat f) {
  switch (f) {
    case RecordFormat::Mp3: return QStringLiteral("lame.exe");
    case RecordFormat::Flac: return QStringLiteral("flac.exe");
    case RecordFormat::Ogg: return QStringLiteral("oggenc2.exe");
  }
  // Reached only for a value outside the enum, which gets an empty string.
  return {};
}

QString formatName(RecordFormat f) {
  switch (f) {
    case RecordFormat::Mp3: return QStringLiteral("MP3");
    case RecordFormat::Flac: return QStringLiteral("FLAC");
    case RecordFormat::Ogg: return QStringLiteral("OGG");
  }
  return {};
}

namespace {
// The names the program may have on this system.
QStringList programNames(RecordFormat f) {
  switch (f) {
    case RecordFormat::Mp3: return {QStringLiteral("lame.exe"), QStringLiteral("lame")};
    case RecordFormat::Flac: return {QStringLiteral("flac.exe"), QStringLiteral("flac")};
    case RecordFormat::Ogg: return {QStringLiteral("oggenc2.exe"), QStringLiteral("oggenc2"), QStringLiteral("oggenc")};
  }
  return {};
}
}  // namespace

QString encoderStartFailureReason(RecordFormat f, const QString &outputFile, int errorCode) {
  const QFileInfo folder(QFileInfo(outputFile).absolutePath());
  // The checks stop at the first cause found, so a missing folder is reported even when the
  // encoder is missing too.
  if (!folder.isDir()) return QStringLiteral("папка записи не создана: ") + QDir::toNativeSeparators(folder.filePath());
  if (!folder.isWritable()) return QStringLiteral("нет права записи в папку ") + QDir::toNativeSeparators(folder.filePath());
  bool found = false;
  // Any one of the listed names found on the search path is enough; for OGG, a plain "oggenc"
  // counts.
  for (const QString &name : programNames(f)) found = found || !QStandardPaths::findExecutable(name).isEmpty();
  if (!found) return QStringLiteral("программа кодера не найдена");
  // Folder and program are both present here, so only the engine's code is left to show.
  return QStringLiteral("кодер не запустился (код ошибки %1)").arg(errorCode);
}

QString encoderStartFailureMessage(RecordFormat f, const QString &reason) {
  return QStringLiteral("Не удалось начать запись %1 (%2): %3.").arg(formatName(f), encoderProgram(f), reason);
}

QString encoderDiedMessage(RecordFormat f, bool fileRemoved) {
  return QStringLiteral("Запись %1 прервана: кодер %2 завершился с ошибкой (возможно, диск переполнен). %3.")
      .arg(formatName(f), encoderProgram(f),
           fileRemoved ? QStringLiteral("Неполный файл трека удален") : QStringLiteral("Записанное сохранено"));
}
