#pragma once
// A recorded file's audio as the tests compare it: decoded by ffmpeg to
// interleaved 16-bit stereo PCM at 44.1 kHz.
#include <QByteArray>
#include <QProcess>
#include <QString>

// Empty when the file does not decode.
inline QByteArray decodedPcm(const QString &file) {
  QProcess p;
  p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-f", "s16le", "-ac", "2", "-ar", "44100", "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}
