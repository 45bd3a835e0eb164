/*
 * Starts the HLS station script under python3 in a temporary folder and reports the two URLs it
 * prints once it is ready. available() checks that python3 and ffmpeg are on the PATH and that the
 * script exists. The constructor passes every option as a command-line argument and then waits for
 * the URLs, and the destructor ends the process.
 */
#include "LocalHlsStation.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifndef KESTROVA_SOURCE_DIR
// Without a build-supplied source folder, the script path is relative to the working directory the
// tests run in.
#define KESTROVA_SOURCE_DIR "."
#endif

namespace {
const QString kScript = QStringLiteral(KESTROVA_SOURCE_DIR "/tests/station/hlsstation");
}

bool LocalHlsStation::available(std::string *why) {
  std::string missing;
  for (const char *p : {"python3", "ffmpeg"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty()) missing += std::string(missing.empty() ? "" : ", ") + p;
  if (!missing.empty()) {
    if (why) *why = "not installed: " + missing + " (run scripts/deps)";
    return false;
  }
  if (!QFileInfo::exists(kScript)) {
    if (why) *why = "station script missing: " + kScript.toStdString();
    return false;
  }
  return true;
}

LocalHlsStation::LocalHlsStation(const Options &o) {
  titles_ = o.titles;
  if (titles_.empty())
    for (int i = 1; i <= 3; ++i) titles_.push_back("HLS Artist " + std::to_string(i) + " - Song " + std::to_string(i));
  // Titles reach the script as a single argument, separated by '|'.
  std::string joined;
  for (auto &t : titles_) joined += (joined.empty() ? "" : "|") + t;
  if (!dir_.isValid()) {
    error_ = "no temporary folder";
    return;
  }
  QStringList args{kScript, QStringLiteral("--dir"), dir_.path(), QStringLiteral("--kind"), QString::fromStdString(o.kind),
                   QStringLiteral("--codec"), QString::fromStdString(o.codec), QStringLiteral("--titles-in"), QString::fromStdString(o.titlesIn), QStringLiteral("--titles"),
                   QString::fromStdString(joined), QStringLiteral("--title-every"), QString::number(o.titleEvery),
                   QStringLiteral("--segment"), QString::number(o.segment)};
  if (!o.fault.empty()) args << QStringLiteral("--fault") << QString::fromStdString(o.fault);
  if (o.stallAfter > 0) args << QStringLiteral("--stall-after") << QString::number(o.stallAfter);
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::SeparateChannels);
  process_->start(QStringLiteral("python3"), args);
  if (!process_->waitForStarted(5000)) {
    error_ = "python3 did not start";
    return;
  }
  // The two URLs come once three segments are published.
  QByteArray out;
  // Polls in 100 ms steps for up to 600 rounds, about a minute, until two lines arrive; it stops
  // early once the process has exited, since no more output can come.
  for (int i = 0; i < 600 && out.count('\n') < 2; ++i) {
    process_->waitForReadyRead(100);
    out += process_->readAllStandardOutput();
    if (process_->state() == QProcess::NotRunning) break;
  }
  QList<QByteArray> lines = out.trimmed().split('\n');
  if (lines.size() < 2) {
    // On failure, the error text gathers the script's stderr and the ffmpeg log from the station
    // folder; a log that cannot be opened adds nothing.
    QFile log(dir_.filePath(QStringLiteral("ffmpeg.log")));
    log.open(QIODevice::ReadOnly);
    error_ = "the HLS station did not start: " + process_->readAllStandardError().toStdString() + " " +
             log.readAll().toStdString() + " (" + std::to_string(out.size()) + " bytes of output)";
    return;
  }
  master_ = lines[0].trimmed().toStdString();
  media_ = lines[1].trimmed().toStdString();
  ok_ = true;
}

LocalHlsStation::~LocalHlsStation() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  // Asks the process to end first, and kills it only if it has not exited within 8 seconds.
  process_->terminate();
  if (!process_->waitForFinished(8000)) {
    process_->kill();
    process_->waitForFinished(2000);
  }
}
