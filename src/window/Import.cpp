// IMPORT PLAYLIST: adds the stations of a playlist file to the radio list.
#include <QElapsedTimer>
#include <QFileDialog>
#include <chrono>
#include <future>

#include "lists/Playlist.h"
#include "lists/StationImport.h"
#include "window/MainWindow.h"

void TZUNO_VORTAK::AdvSmoothButton19Click() {
  // One import at a time: the rows of a second one would interleave.
  if (ImportRunning) return;

  // 1. The open dialog starts in data/zuno list/ (never created here).
  LMDListBox7.clear();
  OpenDialog1.InitialDir = AppDir + QStringLiteral("data/zuno list/");
  const QString path = choosePlaylistFile
                           ? choosePlaylistFile()
                           : QFileDialog::getOpenFileName(this, QString(), OpenDialog1.InitialDir, OpenDialog1.Filter);
  if (path.isEmpty()) return;
  ImportRunning = true;

  // 2.-3. Status panel; the bar runs as busy while the file is read.
  Label7->setText(QStringLiteral("WORKING WITH LIST"));
  AdvSmoothProgressBar1->setRange(0, 0);
  Panel3->show();
  Panel3->raise();
  processEvents();

  // 4. Read and reshape by the extension; any other extension gives no
  // rows. A big file is read on a worker thread while the window goes on
  // painting and answering.
  struct Reading {
    lists::PlaylistRead read;
    QStringList scratch;  // the reshaped rows as name;URL
  };
  auto reading = std::async(std::launch::async, [path] {
    Reading r{lists::readPlaylist(path), {}};
    r.scratch.reserve(r.read.rows.size());
    for (const lists::PlaylistRow &row : r.read.rows) r.scratch.append(row.name + QLatin1Char(';') + row.url);
    return r;
  });
  const auto pause = std::chrono::milliseconds(qMax(ImportYieldMs, 5));
  while (reading.wait_for(pause) != std::future_status::ready) processEvents();
  const Reading done = reading.get();
  const lists::PlaylistRead &read = done.read;
  if (destroyed_) {
    ImportRunning = false;
    return;
  }
  if (read.known && !read.readable) {
    Panel3->hide();
    ImportRunning = false;
    AdvSmoothMessageDialog1.show(QStringLiteral("Не удалось прочитать плейлист: ") + path);
    return;
  }
  LMDListBox7.setItems(done.scratch);

  // 5.-6. New URLs are appended. The progress is shown, and the window's
  // events run, at least every ImportYieldMs of work; other commands may
  // run meanwhile (the import reads the radio list's URLs again after any
  // change they make).
  lists::StationImport job(alllist, read.rows);
  Label7->setText(QStringLiteral("ADD TO RADIOLIST"));
  AdvSmoothProgressBar1->setRange(0, qMax(job.count(), 1));
  AdvSmoothProgressBar1->setValue(0);
  processEvents();
  QElapsedTimer sinceShown;
  sinceShown.start();
  while (!job.done() && !destroyed_) {
    job.step();
    if (ImportYieldMs <= 0 || sinceShown.elapsed() >= ImportYieldMs || job.done()) {
      Label7->setText(job.statusText());
      AdvSmoothProgressBar1->setValue(job.handled());
      processEvents();
      sinceShown.restart();
    }
  }

  // 7.-8. "No radio" goes once the list holds more; panel and counters.
  if (destroyed_) {
    ImportRunning = false;
    return;
  }
  job.finish();
  Panel3->hide();
  refreshListCounters();
  ImportRunning = false;
}
