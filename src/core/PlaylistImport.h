#pragma once
// IMPORT PLAYLIST without holding the window: a playlist file's stations are
// added to the radio list, and the work reports itself by signals.
//
// Promises: the file is read and reshaped on a worker thread (a file of a
// million entries never blocks the caller's thread while it is read); the
// rows are then appended on the caller's thread in slices of at most
// sliceMs of work (0: one row per slice), each followed by a return to the
// event loop, so other commands run between slices and see a consistent
// list (StationImport reads the list's URLs again after a change by another
// hand). One import at a time: start() refuses a second. A refused file
// (unreadable, an HLS playlist, not text) adds nothing and says why. cancel()
// stops before the next slice; the rows appended so far stay. Nothing is
// written to disk here: the radio list is saved by its owner.
//
// Signals, in order: reading() once the worker reads; adding(total) when
// the rows are ready; progress(handled, status) after every slice;
// finished(skipped) after the last (the "No radio" placeholder removed when
// the list holds more); or refused(message) instead of adding. message()
// carries what the user is told (the skipped entries, a refusal).
//
// Threads: an object of the caller's (UI) thread; every signal is emitted on
// that thread. The worker touches only the file and its own result, handed
// back through a queued call that is dropped when the import was cancelled
// or destroyed meanwhile.
#include <QObject>
#include <QString>
#include <memory>

class Rows;

namespace core {

class PlaylistImport : public QObject {
  Q_OBJECT
 public:
  explicit PlaylistImport(Rows &radio, QObject *parent = nullptr);
  ~PlaylistImport() override;

  bool running() const { return running_; }
  void setSliceMs(int ms) { sliceMs_ = ms; }
  // Starts importing path; false (nothing happens) while an import runs.
  bool start(const QString &path);
  void cancel();

 signals:
  void reading();
  void adding(int total);
  void progress(int handled, const QString &status);
  void finished(int skipped);
  void refused();
  void message(const QString &text);

 private:
  struct Work;
  void read(const QString &path);
  void slice();
  void end();

  Rows &radio_;
  int sliceMs_ = 25;
  bool running_ = false;
  std::shared_ptr<int> token_;  // a new one per start; the worker's result names it
  std::unique_ptr<Work> work_;
};

}  // namespace core
