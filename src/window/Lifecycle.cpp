// Start-up and shut-down of the window.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "core/PlaylistImport.h"
#include "storage/Placeholders.h"
#include "storage/TextFile.h"
#include "window/DesktopComforts.h"
#include "core/StreamRecorder.h"
#include "window/MainWindow.h"
#include "window/ScheduleRunner.h"

namespace {

// The one message that does not go through the message dialog: a plain
// system box with an error icon and the system's own caption.
void systemErrorBox(const QString &text) {
  if (MessageDialog::recording()) {
    MessageDialog::recorded().append(text);
    return;
  }
  QMessageBox::critical(nullptr, QString(), text);
}

}  // namespace

void TZUNO_VORTAK::FormCreate() {
  // 1. The application folder.
  AppDir = applicationFolder();
  RecordDir = recordingsFolder();

  // Every save from here on reports to the window, so a failed one is told.
  // List files are also written by a background writer: its reports reach
  // the window on the UI thread, in the order the saves finished.
  textfile::setWriteObserver([](const QString &path, bool ok, const QString &reason) {
    auto report = [path, ok, reason] {
      if (TZUNO_VORTAK *w = TZUNO_VORTAK::instance()) w->saveFinished(path, ok, reason);
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
      QMetaObject::invokeMethod(app, report, Qt::QueuedConnection);
    else
      report();
  });

  // The data folder (and the import dialog's folder) as a first start
  // needs them, so the lists can be saved at exit. Nothing else is created.
  QDir().mkpath(AppDir + QStringLiteral("data/zuno list"));

  // 2.-3. Lists, each replacing the view's rows when its file exists. A list
  // that exists but cannot be read starts empty, its file is kept, and the
  // user is told. The first rows of the station lists are selected.
  connect(&stationLists_, &core::StationLists::message, this, [this](const QString &text) { tellUser(text); });
  stationLists_.setFolder(AppDir);
  stationLists_.load();
  // A track recording a crash interrupted: its partial files go, a wanted
  // title waits on the list again.
  recoverInterruptedRecording();

  // 4. Both scrolling titles run, empty.
  VrScrollText1->setActive(true);
  VrScrollText1->clearLines();
  VrScrollText2->setActive(true);
  VrScrollText2->clearLines();

  // 5. Settings.
  if (loadTextFile(LMDListBox4, "zuno.ini",
                   QStringLiteral("The default settings are used and the file is kept as it is.")))
    applySettings();
  {
    // The program's own settings beside zuno.ini.
    QString why;
    if (!settings().program().load(AppDir + ProgramSettings::fileName(), &why))
      tellUser(ProgramSettings::fileName() + QStringLiteral(" could not be read (") + why +
               QStringLiteral("). The default settings are used and the file is kept as it is."));
    desktopComforts->settingsLoaded();
  }
  directoryLoadSettings();

  // 6. Version label.
  Label20->setText(QStringLiteral("ZUNO v") + GetAppVersion());

  // 7. The list shown is the one a station plays from.
  if (const int shown = shownStationList()) player().setPlayingRow(shown, stationList(shown)->selected());

  // 8. The playlist dialog starts in the application folder.
  OpenDialog1.InitialDir = AppDir;

  // 9. Audio library version.
  if ((BASS_GetVersion() >> 16) != BASSVERSION) {
    systemErrorBox(QStringLiteral("An incorrect version of BASS.DLL was loaded"));
    return;  // startedOk_ stays false: the program ends
  }

  // 10. Output device.
  if (!BASS_Init(-1, 44100, 0, reinterpret_cast<void *>(winId()))) {
    ShowAudioError(QStringLiteral("Can't initialize device"));
    return;
  }
  // Without a sound device the program plays silently; the title line says
  // so until the first station plays.
  if (audioApi().NoSoundDevice()) {
    VrScrollText1->setLines({QStringLiteral("No sound device: playing silently")});
    player().setTitleLine(QStringLiteral("No sound device: playing silently"));
  }

  // 11. Plug-ins, results ignored.
  for (const char16_t *plugin : {u"basswma.dll", u"bassenc.dll", u"bass_aac.dll", u"bassopus.dll"})
    BASS_PluginLoad(plugin, BASS_UNICODE);

  // 12. Network settings; encoders run in the application folder.
  BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 5000);
  BASS_SetConfig(BASS_CONFIG_NET_TIMEOUT, 5000);
  BASS_SetConfig(BASS_CONFIG_NET_BUFFER, 5000);
  BASS_SetConfig(BASS_CONFIG_ENCODE_CAST_TIMEOUT, 5000);
  applyProxy();
  // Encoders write their relative output names below the recordings folder.
  audioApi().SetEncoderFolder(RecordDir.toStdString());
  startedOk_ = true;

  // 13. The full window's geometry, restored when leaving the compact bar.
  FullClientHeight = height();
  FullClientWidth = width();
  FullTop = y();
  FullLeft = x();

  // 14.-16. Volume, text mode, compact volume bar.
  VrWheel1Change();
  player().TextMode = QStringLiteral("original");
  AdvTrackBar8->setPosition(VrWheel1->position() - 10);

  // 17. Scrolling or static title.
  CheckBox10Click();

  // Scheduled recordings: the missed ones are told, the coming ones watched.
  scheduleRunner().start();
}

void TZUNO_VORTAK::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // An opening under way ends here: its streams go with the audio library.
  player().abandonOpening();
  if (scheduleRunner_) scheduleRunner_->stop();
  // An import at work stops; the rows it appended are saved below.
  if (playlistImport_) playlistImport_->cancel();
  // 1.-2. A stream recording ends as its stop button ends it (its files get
  // their tags). Encoder starts and CUE writes handed in before have run;
  // track encoders end, then the audio library goes; no audio callback runs
  // after this. A track recording that already ended gets its verdict.
  // A track that ended whole in the recorder's delay is judged as finished.
  if (streamRecorder().recording()) stopStreamRecording();
  checkRunningEncoders();
  endCompleteTrackInDelay();
  hurryTrackCut();
  recorderJobs().waitIdle();
  if (player().RecStream != 0) BASS_Encode_Stop(player().RecStream);
  judgeTrackRecordingAtExit();
  BASS_Free();
  // 3.-4. Settings and lists.
  writeSettings();
  settings().program().save(AppDir + ProgramSettings::fileName());
  saveLists();
  stationLists_.saveNow(core::StationLists::List::Adverts);
  // 5. A track recording cut short by the exit: queue its own title when it
  // was wanted, and remove the partial file.
  if (trackRecorder().TrackState != TrackStateKind::Old) {
    queueCutOffTrack();
    DiscardInterruptedTrack();
  }
  // 6.-7. Waiting list; the kept recordings' tags are written; then empty
  // recording folders.
  stationLists_.saveNow(core::StationLists::List::Waiting);
  recorderJobs().waitIdle();
  if (recordingTagger_) recordingTagger_->waitIdle();
  RemoveEmptyFolders(RecordDir + "record track");
}

void TZUNO_VORTAK::ShowAudioError(const QString &message) {
  AdvSmoothMessageDialog1.Caption =
      message + QStringLiteral("\r\n(error code: ") + QString::number(BASS_ErrorGetCode()) + QStringLiteral(")");
  AdvSmoothMessageDialog1.Execute();
}

bool TZUNO_VORTAK::loadTextFile(Rows &rows, const QString &relativePath, const QString &whatThen) {
  textfile::ReadResult r = textfile::read(AppDir + relativePath);
  if (r.status == textfile::ReadStatus::Read) {
    rows.setItems(r.lines);
    return true;
  }
  if (r.status == textfile::ReadStatus::Unreadable)
    tellUser(relativePath + QStringLiteral(" could not be read (") + r.reason + QStringLiteral("). ") + whatThen);
  return false;
}

void TZUNO_VORTAK::tellUser(const QString &text) {
  std::fprintf(stderr, "kestrova: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
  if (destroyed_) return;  // shutting down: too late for a dialog
  pendingNotices_.append(text);
  if (pendingNotices_.size() > 1) return;  // already queued
  QTimer::singleShot(0, this, [this] {
    while (!pendingNotices_.isEmpty() && !destroyed_) {
      const QString next = pendingNotices_.first();
      AdvSmoothMessageDialog1.show(next);
      pendingNotices_.removeFirst();
    }
    pendingNotices_.clear();
  });
}

void TZUNO_VORTAK::saveFinished(const QString &path, bool ok, const QString &reason) {
  if (ok) {
    failedSaves_.remove(path);
    return;
  }
  if (failedSaves_.contains(path)) return;  // told already
  failedSaves_.insert(path);
  const QString shown = path.startsWith(AppDir) ? path.mid(AppDir.size()) : path;
  tellUser(shown + QStringLiteral(" could not be saved (") + reason +
           QStringLiteral("). The file keeps its previous contents."));
}
