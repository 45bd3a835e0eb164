// Opening a station: two connections to one URL (the audible stream and the
// silent one the recorders use), the buffer wait, the syncs, the resume of
// what ran before a lost connection; and the end of a download.
#include "storage/CodePage.h"
#include "titles/TitleText.h"
#include "core/StreamRecorder.h"
#include "window/MainWindow.h"

namespace {

// The seven activity indicators: playing (the player's fact), and the
// track, group and stream recording indicators of both faces.
void darkenActivity(TZUNO_VORTAK *w) {
  w->player().setAudible(false);
  for (Led *l : {w->VrLed1, w->VrLed6, w->VrLed3, w->VrLed2, w->VrLed5, w->VrLed13}) l->setLit(false);
}

// A failed opening: nothing plays, and the watchdog will try again.
void notPlaying(TZUNO_VORTAK *w) {
  w->player().setStationLine(QStringLiteral("not playing"));
  w->trackRecorder().SavingTrack = false;
  w->trackRecorder().setGroupRecording(false);
  darkenActivity(w);
  w->watchdog().arm();
}

}  // namespace

void TZUNO_VORTAK::OpenStation(const QByteArray &url) {
  // 1.-2. Forget the old station. A stream recording ends with its stream,
  // cleanly: its CUE sheet is complete, and a reconnect starts a new one.
  // The player frees the old streams and starts connecting; the opening goes
  // on in stationOpeningFailed/stationBuffering/stationOpened as it advances.
  // The player also forgets the station's name and the audible stream's tag.
  if (streamRecorder().recording()) stopStreamRecording();
  player().open(url);

  // 3. A track cut off by the change of station is never kept.
  if (trackRecorder().TrackState != TrackStateKind::Old) DiscardInterruptedTrack();

  // 4. Empty the displays (the player emptied both tag memories).
  player().setStationLine(QString());
  VrScrollText1->clearLines();
}

void TZUNO_VORTAK::stationOpeningFailed(const QString &why) {
  // 6. Failure: the title line says why.
  notPlaying(this);
  showStationFailure(why);
  openingEnded();
}

void TZUNO_VORTAK::stationBuffering(int percent) {
  // 8. The buffer fills; the window shows how far.
  player().setStationLine(QString::asprintf("buffering... %d%%", percent));
  LMDListBox2->Tag = -1;
  LMDListBox3->Tag = -1;
}

void TZUNO_VORTAK::stationOpened() {
  // 9.-11. (the player) WMA header tags, syncs, both streams started.
  // 12.-13. Counters and indicators of a fresh station.
  trackRecorder().resetTitles();
  trackRecorder().setGroupRecording(false);
  player().setAudible(true);

  // 14. Restore what ran before the connection was lost. The stream
  // recording starts again once the station name and the title are shown
  // (below), so its folder, file name and first CUE entry are right.
  if (player().ResumePlayback == QLatin1String("off")) LMDSpeedButton2Click();
  const bool resumeStreamRecord = player().ResumeStreamRecord == QLatin1String("on");
  if (player().ResumeGroupRecord == QLatin1String("on")) LMDSpeedButton19Click();

  // 15. Station name, cleaned like a title; the name as the list holds it
  // is what the recordings' tags say.
  // The name is the opened station's own (a reconnect reopens the lost
  // station whatever row is selected now).
  Rows *visible = visibleStationList();
  if (!player().OpeningStationName.isNull())
    player().setOpenedStationName(player().OpeningStationName);
  else if (visible && visible->selected() >= 0)
    player().setOpenedStationName(visible->field(visible->selected(), 0).trimmed());

  // 16.-18. The resume is done; handle the titles already playing and start
  // the level meters.
  player().clearResume();
  PlayTitleChanged();
  RecTitleChanged();
  if (resumeStreamRecord && !streamRecorder().recording()) LMDSpeedButton4Click();
  Timer1->setEnabled(true);
  openingEnded();
}

void TZUNO_VORTAK::openingEnded() {
  addPendingRadioRow();
  directoryOpeningEnded();
}

void TZUNO_VORTAK::DownloadEnded() {
  // A track that ended whole before the loss is judged; a wanted one the
  // loss cuts off waits on the list for its next full play.
  endCompleteTrackInDelay();
  queueCutOffTrack();
  trackRecorder().SavingTrack = false;
  const bool groupRecord = trackRecorder().groupRecording();
  trackRecorder().setGroupRecording(false);
  // A stream recording runs (or its indicators say so). The recording ends
  // here with its stream.
  const bool streamRecord = streamRecorder().recording() || VrLed1->isLit();
  if (streamRecorder().recording()) stopStreamRecording();
  player().rememberForResume(player().audible(), streamRecord, groupRecord);
  darkenActivity(this);
  watchdog().arm();
  showStationFailure(QStringLiteral("connection lost"));
}

void TZUNO_VORTAK::showStationFailure(const QString &reason) {
  QString text = reason.trimmed();
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  player().setStationFailure(text);
  VrScrollText1->setLines({text});
  player().setTitleLine(text);
  const QString compact = QStringLiteral("(") + player().stationLine() + QStringLiteral(") ") + text;
  VrScrollText2->setLines({compact});
  Label59->setText(compact);
}
