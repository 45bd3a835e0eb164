// IMPORT PLAYLIST: the dialog, and the status panel that shows the import's
// work (core/PlaylistImport), which adds the stations of a playlist file to
// the radio list.
#include <QFileDialog>

#include "core/PlaylistImport.h"
#include "window/MainWindow.h"

core::PlaylistImport &TZUNO_VORTAK::playlistImport() {
  if (playlistImport_) return *playlistImport_;
  playlistImport_ = new core::PlaylistImport(stationLists_.alllist, this);
  core::PlaylistImport *job = playlistImport_;
  // 2.-3. Status panel; the bar runs as busy while the file is read.
  connect(job, &core::PlaylistImport::reading, this, [this] {
    Label7->setText(QStringLiteral("WORKING WITH LIST"));
    AdvSmoothProgressBar1->setRange(0, 0);
    Panel3->show();
    Panel3->raise();
  });
  // 5.-6. New URLs are appended; the progress is shown after every slice of
  // work, and other commands may run between slices.
  connect(job, &core::PlaylistImport::adding, this, [this](int total) {
    Label7->setText(QStringLiteral("ADD TO RADIOLIST"));
    AdvSmoothProgressBar1->setRange(0, qMax(total, 1));
    AdvSmoothProgressBar1->setValue(0);
  });
  connect(job, &core::PlaylistImport::progress, this, [this](int handled, const QString &status) {
    Label7->setText(status);
    AdvSmoothProgressBar1->setValue(handled);
  });
  // 7.-8. Panel and counters.
  connect(job, &core::PlaylistImport::finished, this, [this] {
    Panel3->hide();
    refreshListCounters();
  });
  connect(job, &core::PlaylistImport::refused, this, [this] { Panel3->hide(); });
  connect(job, &core::PlaylistImport::message, this, [this](const QString &text) { tellUser(text); });
  return *playlistImport_;
}

bool TZUNO_VORTAK::importRunning() const { return playlistImport_ && playlistImport_->running(); }

void TZUNO_VORTAK::AdvSmoothButton19Click() {
  // One import at a time: the rows of a second one would interleave.
  if (importRunning()) return;

  // 1. The open dialog starts in data/zuno list/ (made at start-up, never here).
  LMDListBox7.clear();
  OpenDialog1.InitialDir = AppDir + QStringLiteral("data/zuno list/");
  OpenDialog1.Filter = QStringLiteral("Play List (*.plc *.m3u *.m3u8 *.aimppl *.pls *.zuno)");
  const QString path = choosePlaylistFile
                           ? choosePlaylistFile()
                           : QFileDialog::getOpenFileName(this, QString(), OpenDialog1.InitialDir, OpenDialog1.Filter);
  if (path.isEmpty()) return;

  // 4. Read and reshape by the extension (any other extension gives no
  // rows), then append; the window goes on painting and answering.
  playlistImport().setSliceMs(ImportYieldMs);
  playlistImport().start(path);
}
