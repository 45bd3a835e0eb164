/*
 * Gives each window test its own temporary application folder, with a data folder inside, and
 * sends messages, audio and desktop opening to recording doubles. The constructor installs these
 * before start() creates any window, and the destructor removes them only after the window is gone
 * and its background workers have ended. File helpers take paths relative to that folder, so tests
 * can prepare input files and read back what the window saved.
 */
#include "WindowHarness.h"

#include <QCoreApplication>
#include <QTest>

#include "storage/Rows.h"
#include "storage/TextFile.h"

WindowHarness::WindowHarness() {
  MessageDialog::setRecording(true);
  MessageDialog::recorded().clear();
  audio.logQueries = false;
  setAudioApi(&audio);
  shell.install();
  QDir(dir_.path()).mkpath("data");
}

WindowHarness::~WindowHarness() {
  window_.reset();
  // A connection still under way ends against this harness's audio double,
  // and its result is dropped here, not in the next test.
  QTest::qWaitFor([] { return core::Player::workersRunning() == 0; }, 15000);
  pumpEvents();
  setApplicationFolderOverride(QString());
  shell.uninstall();
}

void WindowHarness::writeBytes(const QString &rel, const QByteArray &bytes) const {
  const QString p = path(rel);
  QDir().mkpath(QFileInfo(p).absolutePath());
  QFile f(p);
  // A file that cannot be opened is left unwritten, with no report.
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

void WindowHarness::writeLines(const QString &rel, const QStringList &lines) const {
  QByteArray bytes;
  // Every line, the last one too, ends in CR LF, and a UTF-8 byte-order mark comes first: {"a",
  // "b"} gives the mark, then a CR LF b CR LF.
  for (const QString &l : lines) bytes += l.toUtf8() + "\r\n";
  writeBytes(rel, "\xEF\xBB\xBF" + bytes);
}

QByteArray WindowHarness::readBytes(const QString &rel) const {
  QFile f(path(rel));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList WindowHarness::readLines(const QString &rel) const {
  Rows::waitForBackgroundSaves();  // list files are written in the background
  return textfile::readLines(path(rel)).value_or(QStringList());
}

TZUNO_VORTAK &WindowHarness::start() {
  window_ = std::make_unique<TZUNO_VORTAK>(appDir());
  return *window_;
}

void WindowHarness::stop() {
  window_->close();
  window_.reset();
}

void pumpEvents(int times) {
  for (int i = 0; i < times; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool waitOpening(TZUNO_VORTAK &w, int timeoutMs) {
  return QTest::qWaitFor([&w] { return !w.player().openingBusy(); }, timeoutMs);
}
