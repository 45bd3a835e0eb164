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

  // 1. The open dialog starts in data/zuno list/ (made at start-up, never here).
  LMDListBox7.clear();
  OpenDialog1.InitialDir = AppDir + QStringLiteral("data/zuno list/");
  OpenDialog1.Filter = QStringLiteral("Play List (*.plc *.m3u *.m3u8 *.aimppl *.pls *.zuno)");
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
  // The reshaped rows are not copied into the scratch list: a file of a
  // million entries is held once, as the rows to add.
  auto reading = std::async(std::launch::async, [path] { return lists::readPlaylist(path); });
  const auto pause = std::chrono::milliseconds(qMax(ImportYieldMs, 5));
  while (reading.wait_for(pause) != std::future_status::ready) processEvents();
  lists::PlaylistRead read = reading.get();
  if (destroyed_) {
    ImportRunning = false;
    return;
  }
  if (read.known && !read.readable) {
    Panel3->hide();
    ImportRunning = false;
    if (read.hls)
      tellUser(QStringLiteral("This is an HLS playlist (its lines name the segments of one stream), not a list of "
                              "stations: nothing was imported. Add the stream's own .m3u8 address as a station "
                              "instead.\r\n") + path);
    else if (read.notText)
      tellUser(QStringLiteral("This file is not a text playlist: nothing was imported.\r\n") + path);
    else
      AdvSmoothMessageDialog1.show(QStringLiteral("Не удалось прочитать плейлист: ") + path);
    return;
  }
  const int skipped = read.skipped;
  auto status = [&](const lists::StationImport &j) {
    return skipped > 0 ? j.statusText() + QStringLiteral(" (SKIPPED %1)").arg(skipped) : j.statusText();
  };

  // 5.-6. New URLs are appended. The progress is shown, and the window's
  // events run, at least every ImportYieldMs of work; other commands may
  // run meanwhile (the import reads the radio list's URLs again after any
  // change they make).
  lists::StationImport job(alllist, std::move(read.rows));
  Label7->setText(QStringLiteral("ADD TO RADIOLIST"));
  AdvSmoothProgressBar1->setRange(0, qMax(job.count(), 1));
  AdvSmoothProgressBar1->setValue(0);
  processEvents();
  QElapsedTimer sinceShown;
  sinceShown.start();
  while (!job.done() && !destroyed_) {
    job.step();
    if (ImportYieldMs <= 0 || sinceShown.elapsed() >= ImportYieldMs || job.done()) {
      Label7->setText(status(job));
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
  if (skipped > 0)
    tellUser(QStringLiteral("%1 entries of the playlist were skipped: they hold no http, https, mms or mmsh station "
                            "address, or a line longer than 64 KB.")
                 .arg(skipped));
}
