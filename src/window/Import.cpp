// IMPORT PLAYLIST: adds the stations of a playlist file to the radio list.
#include <QElapsedTimer>
#include <QFileDialog>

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

  // 2.-3. Status panel.
  Label7->setText(QStringLiteral("WORKING WITH LIST"));
  AdvSmoothProgressBar1->setRange(0, 100);
  AdvSmoothProgressBar1->setValue(0);
  Panel3->show();
  Panel3->raise();
  processEvents();

  // 4. Read and reshape by the extension; any other extension gives no rows.
  const lists::PlaylistRead read = lists::readPlaylist(path);
  if (read.known && !read.readable) {
    Panel3->hide();
    ImportRunning = false;
    AdvSmoothMessageDialog1.show(QStringLiteral("Не удалось прочитать плейлист: ") + path);
    return;
  }
  QStringList scratch;
  scratch.reserve(read.rows.size());
  for (const lists::PlaylistRow &r : read.rows) scratch.append(r.name + QLatin1Char(';') + r.url);
  LMDListBox7.setItems(scratch);

  // 5.-6. New URLs are appended. The progress is shown, and the window's
  // events run, at least every ImportYieldMs of work; other commands may
  // run meanwhile (the import reads the radio list's URLs again after any
  // change they make).
  lists::StationImport job(alllist, read.rows);
  Label7->setText(QStringLiteral("ADD TO RADIOLIST"));
  AdvSmoothProgressBar1->setRange(0, qMax(job.count(), 1));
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
  job.finish();
  Panel3->hide();
  refreshListCounters();
  ImportRunning = false;
}
