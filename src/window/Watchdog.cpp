// Reconnect watchdog, sleep timer, EXTREME RELOAD, proxy choice, and the
// setting edits that time them.
#include <optional>

#include "storage/CodePage.h"
#include "core/StreamRecorder.h"
#include "window/MainWindow.h"

// The setting edits: each hands its text to the settings, shows what they
// answer (a value too large for a timer changes nothing and says why), and
// sets its timers from the value in effect.
void TZUNO_VORTAK::CurvyEdit7Change() {
  const core::SettingsEdit e = settings().setReconnectText(CurvyEdit7->text());
  if (!e.message.isEmpty()) AdvSmoothMessageDialog1.show(e.message);
  if (e.applied) watchdog().setInterval(settings().value().reconnectSeconds * 1000);
}

void TZUNO_VORTAK::CurvyEdit5Change() {
  const core::SettingsEdit e = settings().setSleepMinutesText(CurvyEdit5->text());
  if (!e.message.isEmpty()) AdvSmoothMessageDialog1.show(e.message);
  if (e.applied) sleepTimer().setInterval(settings().value().sleepMinutes * 60000);
}

void TZUNO_VORTAK::CurvyEdit6Change() {
  const core::SettingsEdit e = settings().setTrackDelayText(CurvyEdit6->text());
  if (!e.message.isEmpty()) AdvSmoothMessageDialog1.show(e.message);
  if (e.applied) {
    trackRecorder().Timer3->setInterval(settings().value().trackDelayMs);
    player().Timer6->setInterval(settings().value().trackDelayMs + 200);
  }
}

void TZUNO_VORTAK::cbDirectConnectionClick() {
  settings().setDirectConnection(cbDirectConnection->isChecked());
  applyProxy();
}

void TZUNO_VORTAK::applyProxy() {
  // The engine copies the text (at most 99 bytes in the 8-bit code page) and
  // uses it for the openings that follow; null: a direct connection.
  const core::SettingsValue &v = settings().value();
  const QByteArray proxy = codepage::fromUnicode(v.proxy).left(99);
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, v.directConnection ? nullptr : proxy.constData());
}

QString TZUNO_VORTAK::selectedStationUrl() {
  Rows *list = visibleStationList();
  if (!list || list->selected() < 0) return QString();
  return list->field(list->selected(), 1);
}

// The reconnect watchdog (core/Watchdog.h) found the system online again:
// Play, as a click on the Play button, of the station that was lost (its URL
// and name), whatever row is selected meanwhile. A failed opening arms the
// watchdog again, so a station that keeps failing is retried at every
// interval, without limit.
void TZUNO_VORTAK::Timer5Timer(const QByteArray &url, const QString &name) {
  // Play's own checks: not while the list is reordered, nor while a kept
  // track records.
  if (CheckBox1->isChecked()) return;
  if (trackRecorder().SavingTrack) {
    LMDSpeedButton1Click();  // refuses with its message
    return;
  }
  stopLevelMeters();
  player().setPlayState(QStringLiteral("play"));
  player().TextMode = QStringLiteral("original");
  player().setAudible(false);
  playStationUrl(url, name);
}

// Arms or disarms the sleep timer (the buttons of both faces and of the
// OTHER SETTING page). A refused number of minutes is told by the sleep
// timer's message.
void TZUNO_VORTAK::AdvGlassButton8Click() {
  // An empty minutes edit means the default.
  if (settings().value().sleepMinutesText.isEmpty()) CurvyEdit5->setText(QStringLiteral("30"));
  sleepTimer().toggle(settings().value().sleepMinutesText);
}

// What shows the sleep timer's state: its indicators while it is armed, and
// the count-down clocks for a while after arming.
void TZUNO_VORTAK::showSleepTimer(bool armed, int seconds) {
  if (!armed) {
    Image1->hide();
    Image3->hide();
    ElClock1->hide();
    ElClock2->hide();
    Timer7->setEnabled(false);
    ElClock1->stop();
    ElClock2->stop();
    return;
  }
  Image1->show();
  Image3->show();
  for (CountdownClock *clock : {ElClock1, ElClock2}) {
    clock->start(seconds);
    clock->show();
  }
  Timer7->setEnabled(true);
}

// The sleep timer's one action (core/SleepTimer.h, which then disarms):
// mute or unmute the station, or open the selected one when none is open.
void TZUNO_VORTAK::Timer4Timer() {
  if (player().PlayStream != 0)
    LMDSpeedButton2Click();
  else
    LMDSpeedButton1Click();
}

// A click on a sleep indicator shows the count-down clocks again for a while.
void TZUNO_VORTAK::Image1Click() {
  if (Image1->isHidden()) return;
  ElClock1->show();
  ElClock2->show();
  Timer7->setEnabled(true);
}

void TZUNO_VORTAK::Image3Click() {
  if (Image3->isHidden()) return;
  ElClock1->show();
  ElClock2->show();
  Timer7->setEnabled(true);
}

void TZUNO_VORTAK::Timer7Timer() {
  ElClock1->hide();
  ElClock2->hide();
  Timer7->setEnabled(false);
}

// EXTREME RELOAD: everything that plays or records is torn down, a track
// whose kept recording is cut off goes on the waiting list, and the
// selected station opens afresh.
void TZUNO_VORTAK::AdvSmoothButton18Click() {
  // 1. No pending track recorder start, no stream-recording blink or
  // seconds count, meters at rest. A running stream recording ends as its
  // stop button ends it, so its CUE sheet stays complete.
  // A track that ended whole in the recorder's delay is judged as finished.
  if (streamRecorder().recording()) stopStreamRecording();
  endCompleteTrackInDelay();
  trackRecorder().Timer3->setEnabled(false);
  Timer2->setEnabled(false);
  Timer1->setEnabled(false);
  VrMeter1->setValue(0);
  VrMeter2->setValue(0);

  // 2. Encoders end, streams go. An opening still waiting for its streams
  // stops quietly, events the freed streams posted are dropped, and no
  // handle of a freed stream is used again.
  BASS_Encode_Stop(player().PlayStream);
  BASS_Encode_Stop(player().RecStream);
  player().close();

  // 3. A recording of a new track that was to be kept is cut off: its title
  // waits for the track to play again from its beginning, and the partial
  // file goes. A track recorded before ("old") changes nothing.
  if (trackRecorder().TrackState != TrackStateKind::Old) {
    queueCutOffTrack(true);  // exact title
    saveWaitingList();
    DiscardInterruptedTrack();
  }

  // 4. Nothing records any more.
  trackRecorder().SavingTrack = false;
  for (Led *l : {VrLed1, VrLed2, VrLed6, VrLed13}) l->setLit(false);
  Label37->hide();
  trackRecorder().setGroupRecording(false);

  // 5. The selected station opens again.
  LMDSpeedButton1Click();
}
