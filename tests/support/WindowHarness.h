#pragma once
// A temporary application folder, the audio test double and a recording
// message dialog, around the real window (offscreen).
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/ShellOpen.h"
#include "audio/fake/FakeAudio.h"
#include "window/MainWindow.h"

class WindowHarness {
 public:
  WindowHarness();
  ~WindowHarness();

  QString appDir() const { return dir_.path() + "/"; }
  QString path(const QString &rel) const { return appDir() + rel; }
  // Writes raw bytes (creating folders); lines are joined with CR LF.
  void writeBytes(const QString &rel, const QByteArray &bytes) const;
  void writeLines(const QString &rel, const QStringList &lines) const;
  QByteArray readBytes(const QString &rel) const;
  // The file's lines, read the way the program reads text files.
  QStringList readLines(const QString &rel) const;

  TZUNO_VORTAK &start();  // creates the window: FormCreate runs
  void stop();            // closes it: FormDestroy runs
  TZUNO_VORTAK &w() { return *window_; }
  QStringList messages() const { return MessageDialog::recorded(); }

  FakeAudio audio;
  // Every address the window hands to the desktop, recorded instead of opened.
  RecordingOpener shell;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<TZUNO_VORTAK> window_;
};

// Runs pending events (posted sync events, queued handlers).
void pumpEvents(int times = 3);

// Lets an opening under way end (the station plays or failed), running the
// events it advances on; true unless it was still under way after timeoutMs.
bool waitOpening(TZUNO_VORTAK &w, int timeoutMs = 10000);
