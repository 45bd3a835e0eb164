/*
 * Reads a playlist file on a worker thread and appends its stations to the radio list on the
 * caller's thread, in timed slices. start() spawns the worker, which posts its result back as a
 * queued call. That call either refuses the file or builds a Work and runs the first slice(). Each
 * slice() reschedules itself until the job is done, and end() then reports. The shared token_ ties
 * every pending callback to one run, so cancel() or a newer start() makes the older callbacks do
 * nothing.
 */
#include "core/PlaylistImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <thread>

#include "lists/Playlist.h"
#include "lists/StationImport.h"
#include "storage/Rows.h"

namespace core {

struct PlaylistImport::Work {
  // skipped is declared before job, so it is copied before the rows are moved into the
  // StationImport.
  Work(Rows &radio, lists::PlaylistRead read) : skipped(read.skipped), job(radio, std::move(read.rows)) {}
  int skipped;
  lists::StationImport job;
};

PlaylistImport::PlaylistImport(Rows &radio, QObject *parent) : QObject(parent), radio_(radio) {}

PlaylistImport::~PlaylistImport() = default;

bool PlaylistImport::start(const QString &path) {
  // A second start() while one runs leaves everything as it is; running_ goes back to false only
  // on a refusal, in end() or in cancel().
  if (running_) return false;
  running_ = true;
  token_ = std::make_shared<int>(0);
  emit reading();
  // The worker holds only the path; its result comes back as a queued call,
  // dropped when this import is gone or was cancelled (its token replaced).
  QPointer<PlaylistImport> self(this);
  std::weak_ptr<int> token = token_;
  std::thread([self, token, path] {
    auto read = std::make_shared<lists::PlaylistRead>(lists::readPlaylist(path));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, token, read, path] {
          // cancel() drops the only owner of the token, so the weak copy expires; a later start()
          // makes a new token that no longer compares equal. Either way this result is ignored.
          if (self && !token.expired() && self->token_ == token.lock()) {
            self->work_.reset();
            // Only a recognised but unreadable file is refused; any other result goes on to the
            // append with its rows and skipped count.
            if (read->known && !read->readable) {
              self->running_ = false;
              if (read->hls)
                emit self->message(
                    QStringLiteral("This is an HLS playlist (its lines name the segments of one stream), not a list "
                                   "of stations: nothing was imported. Add the stream's own .m3u8 address as a "
                                   "station instead.\r\n") +
                    path);
              else if (read->notText)
                emit self->message(QStringLiteral("This file is not a text playlist: nothing was imported.\r\n") + path);
              else
                emit self->message(QStringLiteral("Не удалось прочитать плейлист: ") + path);
              emit self->refused();
              return;
            }
            self->work_ = std::make_unique<Work>(self->radio_, std::move(*read));
            emit self->adding(self->work_->job.count());
            // The first slice runs at once, inside the queued call.
            self->slice();
          }
        },
        Qt::QueuedConnection);
  }).detach();
  return true;
}

void PlaylistImport::slice() {
  if (!work_) return;
  lists::StationImport &job = work_->job;
  QElapsedTimer clock;
  clock.start();
  while (!job.done()) {
    job.step();
    // The clock is checked after each step, so a slice can run one step past sliceMs_; with
    // sliceMs_ 0 or less every slice is a single step.
    if (sliceMs_ <= 0 || clock.elapsed() >= sliceMs_) break;
  }
  // With 3 skipped entries the status reads as the job's text followed by " (SKIPPED 3)".
  const QString status = work_->skipped > 0 ? job.statusText() + QStringLiteral(" (SKIPPED %1)").arg(work_->skipped)
                                            : job.statusText();
  emit progress(job.handled(), status);
  // A handler of progress may have cancelled (the window closing).
  if (!work_) return;
  if (!job.done()) {
    std::weak_ptr<int> token = token_;
    // With this as the context object the call is dropped if the import is destroyed; the token
    // check drops it after a cancel or restart.
    QTimer::singleShot(0, this, [this, token] {
      if (!token.expired() && token.lock() == token_) slice();
    });
    return;
  }
  end();
}

void PlaylistImport::end() {
  // skipped is read before work_ is reset; running_ is cleared before finished() so a handler may
  // start the next import.
  const int skipped = work_->skipped;
  work_->job.finish();
  work_.reset();
  running_ = false;
  emit finished(skipped);
  if (skipped > 0)
    emit message(QStringLiteral("%1 entries of the playlist were skipped: they hold no http, https, mms or mmsh "
                                "station address, or a line longer than 64 KB.")
                     .arg(skipped));
}

void PlaylistImport::cancel() {
  // The worker thread itself runs on until its read ends; only its posted result is discarded.
  token_.reset();
  work_.reset();
  running_ = false;
}

}  // namespace core
