// Opening a station: two connections to one URL (the audible stream and the
// silent one the recorders use), the buffer wait, the syncs, the resume of
// what ran before a lost connection; and the end of a download.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <thread>

#include "storage/CodePage.h"
#include "titles/TitleText.h"
#include "core/StreamRecorder.h"
#include "window/MainWindow.h"

namespace {

// The audio engine calls these on its own threads. Each only hands its event
// to the UI thread and returns. An event of a stream that is no longer the
// current one (freed since) is dropped there.
void post(DWORD channel, void (*handler)(TZUNO_VORTAK *, DWORD)) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [channel, handler] {
        if (TZUNO_VORTAK *w = TZUNO_VORTAK::instance()) handler(w, channel);
      },
      Qt::QueuedConnection);
}

void PlayTitleSync(HSYNC, DWORD channel, DWORD, void *) {
  post(channel, [](TZUNO_VORTAK *w, DWORD ch) {
    if (ch == w->SyncedPlayStream) w->PlayTitleChanged();
  });
}

void RecTitleSync(HSYNC, DWORD channel, DWORD, void *) {
  post(channel, [](TZUNO_VORTAK *w, DWORD ch) {
    if (ch == w->SyncedRecStream) w->RecTitleChanged();
  });
}

void DownloadEndSync(HSYNC, DWORD channel, DWORD, void *) {
  post(channel, [](TZUNO_VORTAK *w, DWORD ch) {
    if (ch == w->SyncedPlayStream) w->DownloadEnded();
  });
}

void IgnoreDownload(const void *, DWORD, void *) {}

// Both connections are made on a worker thread so the window keeps
// answering while a server is slow to reply.
struct Creation {
  std::atomic<bool> done{false};
  HSTREAM play = 0, rec = 0;
  std::string why;  // the engine's words when the audible connection failed
};

// Runs the window's event loop until pred() holds, looking every few ms.
template <typename Pred>
void waitProcessingEvents(Pred pred, int pollMs) {
  if (pred()) return;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(pollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (pred()) loop.quit();
  });
  poll.start();
  loop.exec();
}

// Lets the window process events for a while.
void pauseProcessingEvents(int ms) {
  QEventLoop pause;
  QTimer::singleShot(ms, &pause, &QEventLoop::quit);
  pause.exec();
}

// The seven activity indicators: playing, and the track, group and stream
// recording indicators of both faces.
void darkenActivity(TZUNO_VORTAK *w) {
  for (Led *l : {w->VrLed1, w->VrLed6, w->VrLed3, w->VrLed11, w->VrLed2, w->VrLed5, w->VrLed13}) l->setLit(false);
}

// A failed opening: nothing plays, and the watchdog will try again.
void notPlaying(TZUNO_VORTAK *w) {
  w->VrLabel1->setText(QStringLiteral("not playing"));
  w->SavingTrack = false;
  w->CheckBox2->setChecked(false);
  darkenActivity(w);
  w->watchdog().arm();
}

}  // namespace

void TZUNO_VORTAK::OpenStation(const QByteArray &url) {
  const quint64 generation = ++openingGeneration;
  auto superseded = [this, generation] { return generation != openingGeneration || destroyed_; };

  // 1.-2. Forget the old station. A stream recording ends with its stream,
  // cleanly: its CUE sheet is complete, and a reconnect starts a new one.
  if (streamRecorder().recording()) stopStreamRecording();
  IsWmaStream = false;
  OpenedStationName.clear();
  SyncedPlayStream = SyncedRecStream = 0;
  BASS_StreamFree(PlayStream);
  BASS_StreamFree(RecStream);
  BASS_Encode_Stop(RecStream);
  playerStateChanged();

  // 3. A track cut off by the change of station is never kept.
  if (TrackState != TrackStateKind::Old) DiscardInterruptedTrack();

  // 4. Empty the title memories and the displays.
  LMDListBox1.clear();
  LMDListBox5.clear();
  VrLabel1->clear();
  VrScrollText1->clearLines();

  // 5. Two independent connections, the audible one first.
  auto creation = std::make_shared<Creation>();
  std::thread([creation, url] {
    creation->play = BASS_StreamCreateURL(url.constData(), 0, BASS_STREAM_STATUS, IgnoreDownload, nullptr);
    if (creation->play == 0) creation->why = BASS_ErrorGetText();  // the error is this thread's
    // When the audible connection failed the opening fails anyway: a second
    // attempt would only hold the window for another network time-out.
    if (creation->play != 0)
      creation->rec = BASS_StreamCreateURL(url.constData(), 0, BASS_STREAM_STATUS, IgnoreDownload, nullptr);
    creation->done.store(true);
  }).detach();
  waitProcessingEvents([&] { return creation->done.load(); }, 10);
  if (superseded()) {
    // A newer opening took over while this one connected.
    BASS_StreamFree(creation->play);
    BASS_StreamFree(creation->rec);
    return;
  }
  PlayStream = creation->play;
  RecStream = creation->rec;
  OpenedStationUrl = codepage::toUnicode(url);

  // 6. Failure: the title line says why.
  if (PlayStream == 0) {
    notPlaying(this);
    showStationFailure(creation->why.empty() ? QStringLiteral("the station could not be opened")
                                             : QString::fromStdString(creation->why));
    return;
  }
  StationFailure.clear();

  // 7. The window repaints while the buffer wait below runs.

  // 8. Wait until more than three quarters of the buffer are filled. A
  // server that stops sending ends the download after the network time-out,
  // and the end position then reads -1, so the wait cannot hang; the download
  // sync attached below arms the watchdog.
  for (;;) {
    const QWORD end = BASS_StreamGetFilePosition(PlayStream, BASS_FILEPOS_END);
    if (end == QWORD(-1)) break;
    const QWORD download = BASS_StreamGetFilePosition(PlayStream, BASS_FILEPOS_DOWNLOAD);
    const QWORD current = BASS_StreamGetFilePosition(PlayStream, BASS_FILEPOS_CURRENT);
    const quint32 end32 = static_cast<quint32>(end);
    // An end of 0 gives no share to wait for: the buffer is taken as ready.
    const qint64 share = end32 == 0 ? 100 : (static_cast<qint64>(download - current) * 100) / static_cast<qint64>(end32);

    pauseProcessingEvents(20);
    if (superseded()) return;

    VrLabel1->setText(QString::asprintf("buffering... %d%%", static_cast<int>(share)));
    LMDListBox2->Tag = -1;
    LMDListBox3->Tag = -1;
    if (static_cast<quint32>(share) > 75) break;
  }

  // 9. WMA stations carry their header tags as a list of texts.
  const char *wmaTags = BASS_ChannelGetTags(PlayStream, BASS_TAG_WMA);
  if (wmaTags && *wmaTags) IsWmaStream = true;

  // 10. Syncs.
  SyncedPlayStream = PlayStream;
  SyncedRecStream = RecStream;
  BASS_ChannelSetSync(PlayStream, IsWmaStream ? BASS_SYNC_WMA_META : BASS_SYNC_META, 0, PlayTitleSync, nullptr);
  BASS_ChannelSetSync(RecStream, BASS_SYNC_META, 0, RecTitleSync, nullptr);
  BASS_ChannelSetSync(PlayStream, BASS_SYNC_DOWNLOAD, 0, DownloadEndSync, nullptr);

  // 11. Start both; the silent one at volume 0.
  BASS_ChannelSetAttribute(PlayStream, BASS_ATTRIB_VOL, wheelVolume());
  BASS_ChannelPlay(PlayStream, false);
  BASS_ChannelSetAttribute(RecStream, BASS_ATTRIB_VOL, 0.0f);
  applyTrackCutLag();
  BASS_ChannelPlay(RecStream, false);

  // 12.-13. Counters and indicators of a fresh station.
  RecTitleCount = 0;
  Label12->setText(QStringLiteral("0"));
  CheckBox2->setChecked(false);
  VrLed3->setLit(false);
  VrLed5->setLit(false);
  VrLed11->setLit(true);

  // 14. Restore what ran before the connection was lost. The stream
  // recording starts again once the station name and the title are shown
  // (below), so its folder, file name and first CUE entry are right.
  if (ResumePlayback == QLatin1String("off")) LMDSpeedButton2Click();
  const bool resumeStreamRecord = ResumeStreamRecord == QLatin1String("on");
  if (ResumeGroupRecord == QLatin1String("on")) LMDSpeedButton19Click();

  // 15. Station name, cleaned like a title; the name as the list holds it
  // is what the recordings' tags say.
  // The name is the opened station's own (a reconnect reopens the lost
  // station whatever row is selected now).
  Rows *visible = visibleStationList();
  if (!OpeningStationName.isNull()) {
    OpenedStationName = OpeningStationName;
    VrLabel1->setText(CleanTitleText(OpenedStationName));
  } else if (visible && visible->selected() >= 0) {
    OpenedStationName = visible->field(visible->selected(), 0).trimmed();
    VrLabel1->setText(CleanTitleText(OpenedStationName));
  }
  playerStateChanged();

  // 16.-18. The resume is done; handle the titles already playing and start
  // the level meters.
  ResumePlayback.clear();
  ResumeStreamRecord.clear();
  ResumeGroupRecord.clear();
  PlayTitleChanged();
  RecTitleChanged();
  if (resumeStreamRecord && !streamRecorder().recording()) LMDSpeedButton4Click();
  Timer1->setEnabled(true);
}

void TZUNO_VORTAK::DownloadEnded() {
  // A track that ended whole before the loss is judged; a wanted one the
  // loss cuts off waits on the list for its next full play.
  endCompleteTrackInDelay();
  queueCutOffTrack();
  SavingTrack = false;
  CheckBox2->setChecked(false);
  ResumeGroupRecord = VrLed3->isLit() ? QStringLiteral("on") : QStringLiteral("off");
  // A stream recording runs (or its indicators say so). The recording ends
  // here with its stream.
  ResumeStreamRecord =
      (streamRecorder().recording() || VrLed1->isLit()) ? QStringLiteral("on") : QStringLiteral("off");
  if (streamRecorder().recording()) stopStreamRecording();
  ResumePlayback = VrLed11->isLit() ? QStringLiteral("on") : QStringLiteral("off");
  darkenActivity(this);
  watchdog().arm();
  showStationFailure(QStringLiteral("connection lost"));
}

void TZUNO_VORTAK::showStationFailure(const QString &reason) {
  QString text = reason.trimmed();
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  StationFailure = text;
  VrScrollText1->setLines({text});
  Label58->setText(text);
  const QString compact = QStringLiteral("(") + VrLabel1->text() + QStringLiteral(") ") + text;
  VrScrollText2->setLines({compact});
  Label59->setText(compact);
  playerStateChanged();
}
