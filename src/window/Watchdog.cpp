// Reconnect watchdog, sleep timer, EXTREME RELOAD, proxy choice, and the
// setting edits that time them.
#include <climits>
#include <optional>

#include "storage/CodePage.h"
#include "window/MainWindow.h"

namespace {

// The largest value an edit may hold so that value * factor + extra still
// fits a timer interval.
constexpr qint64 maxEditValue(qint64 factor, qint64 extra = 0) { return (INT_MAX - extra) / factor; }
constexpr qint64 kMaxSleepMinutes = maxEditValue(60000);
constexpr qint64 kMaxReconnectSeconds = maxEditValue(1000);
constexpr qint64 kMaxTrackDelayMs = maxEditValue(1, 200);

// The value of a digits-only setting edit. nullopt when it is empty or does
// not convert (the edit accepts digits only, but a settings file may hold
// anything).
std::optional<qint64> editValue(const QLineEdit *e) {
  bool ok = false;
  const qint64 v = e->text().toLongLong(&ok);
  if (!ok || v < 0) return std::nullopt;
  return v;
}

QString tooLarge(qint64 max, const char *unit) {
  return QStringLiteral("Слишком большое значение. Можно не больше %1 %2.").arg(max).arg(QString::fromUtf8(unit));
}

}  // namespace

namespace {

// A setting edit's value to apply: at least 1 and at most max. A larger one
// would not fit a timer interval: it changes nothing and says why.
std::optional<qint64> intervalEditValue(TZUNO_VORTAK *w, const QLineEdit *e, qint64 max, const char *unit) {
  const auto v = editValue(e);
  if (!v || *v < 1) return std::nullopt;
  if (*v > max) {
    w->AdvSmoothMessageDialog1.show(tooLarge(max, unit));
    return std::nullopt;
  }
  return v;
}

}  // namespace

void TZUNO_VORTAK::CurvyEdit7Change() {
  if (const auto v = intervalEditValue(this, CurvyEdit7, kMaxReconnectSeconds, "сек."))
    Timer5->setInterval(static_cast<int>(*v * 1000));
}

void TZUNO_VORTAK::CurvyEdit5Change() {
  if (const auto v = intervalEditValue(this, CurvyEdit5, kMaxSleepMinutes, "мин."))
    Timer4->setInterval(static_cast<int>(*v * 60000));
}

void TZUNO_VORTAK::CurvyEdit6Change() {
  if (const auto v = intervalEditValue(this, CurvyEdit6, kMaxTrackDelayMs, "мсек.")) {
    Timer3->setInterval(static_cast<int>(*v));
    Timer6->setInterval(static_cast<int>(*v + 200));
  }
}

void TZUNO_VORTAK::cbDirectConnectionClick() { applyProxy(); }

void TZUNO_VORTAK::applyProxy() {
  // The engine copies the text (at most 99 bytes in the 8-bit code page) and
  // uses it for the openings that follow; null: a direct connection.
  const QByteArray proxy = codepage::fromUnicode(ed_ProxyServer->text()).left(99);
  BASS_SetConfigPtr(BASS_CONFIG_NET_PROXY, cbDirectConnection->isChecked() ? nullptr : proxy.constData());
}

QString TZUNO_VORTAK::selectedStationUrl() {
  Rows *list = visibleStationList();
  if (!list || list->selected() < 0) return QString();
  return list->field(list->selected(), 1);
}

// The reconnect watchdog: armed by a download end or a failed opening, it
// asks at every tick whether the station can be reached, and once it can,
// stops and reopens the station that was lost (its URL and name), whatever
// row is selected meanwhile. A failed opening arms it again, so a station
// that keeps failing is retried at every interval, without limit.
void TZUNO_VORTAK::Timer5Timer() {
  // 1.-2. Offline: ask again at the next tick.
  const QString url = lastOpenedUrl.isEmpty() ? selectedStationUrl() : QString::fromLatin1(lastOpenedUrl);
  if (!IsInternetConnected(url)) return;
  // 3. Online: Play, as a click on the Play button, of the lost station.
  Timer5->setEnabled(false);
  if (lastOpenedUrl.isEmpty()) {
    LMDSpeedButton1Click();
    return;
  }
  // Play's own checks: not while the list is reordered, nor while a kept
  // track records.
  if (CheckBox1->isChecked()) return;
  if (SavingTrack) {
    LMDSpeedButton1Click();  // refuses with its message
    return;
  }
  stopLevelMeters();
  player().setPlayState(QStringLiteral("play"));
  TextMode = QStringLiteral("original");
  player().setAudible(false);
  playStationUrl(lastOpenedUrl, lastOpenedName);
}

// Arms or disarms the sleep timer (the buttons of both faces and of the
// OTHER SETTING page).
void TZUNO_VORTAK::AdvGlassButton8Click() {
  // 1. An empty minutes edit means the default.
  if (CurvyEdit5->text().isEmpty()) CurvyEdit5->setText(QStringLiteral("30"));

  // 2. Armed: disarm.
  if (sleepTimerArmed()) {
    Image1->hide();
    Image3->hide();
    ElClock1->hide();
    ElClock2->hide();
    Timer7->setEnabled(false);
    Timer4->setEnabled(false);
    ElClock1->stop();
    ElClock2->stop();
    return;
  }

  // 3. Arm. A minutes value that does not convert or does not fit a timer
  // interval is refused before anything shows, so the indicators never show
  // without a timer behind them.
  const auto m = editValue(CurvyEdit5);
  if (!m) {
    AdvSmoothMessageDialog1.show(QStringLiteral("Неверное число минут."));
    return;
  }
  if (*m > kMaxSleepMinutes) {
    AdvSmoothMessageDialog1.show(tooLarge(kMaxSleepMinutes, "мин."));
    return;
  }
  Image1->show();
  Image3->show();
  Timer4->setInterval(static_cast<int>(*m * 60000));  // 0 never fires: armed until disarmed
  for (CountdownClock *clock : {ElClock1, ElClock2}) {
    clock->start(static_cast<int>(*m * 60));
    clock->show();
  }
  Timer7->setEnabled(true);
  Timer4->setEnabled(true);
}

// The sleep timer's one action: mute or unmute the station, or open the
// selected one when none is open; then it disarms.
void TZUNO_VORTAK::Timer4Timer() {
  // Off first, so a tick that comes while the opening below runs the
  // window's events cannot act a second time.
  Timer4->setEnabled(false);
  // 1. Toggle, or Play when there is no stream.
  if (PlayStream != 0)
    LMDSpeedButton2Click();
  else
    LMDSpeedButton1Click();
  // 2. Disarmed.
  Image1->hide();
  Image3->hide();
  Timer4->setEnabled(false);
  ElClock1->hide();
  ElClock2->hide();
  Timer7->setEnabled(false);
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
  if (Timer2->isEnabled()) stopStreamRecording();
  endCompleteTrackInDelay();
  Timer3->setEnabled(false);
  Timer2->setEnabled(false);
  Timer8->setEnabled(false);
  StreamRecordSeconds = 0;
  Timer1->setEnabled(false);
  VrMeter1->setValue(0);
  VrMeter2->setValue(0);

  // 2. Encoders end, streams go. An opening still waiting for its streams
  // stops quietly, events the freed streams posted are dropped, and no
  // handle of a freed stream is used again.
  BASS_Encode_Stop(PlayStream);
  BASS_Encode_Stop(RecStream);
  player().close();

  // 3. A recording of a new track that was to be kept is cut off: its title
  // waits for the track to play again from its beginning, and the partial
  // file goes. A track recorded before ("old") changes nothing.
  if (TrackState != QLatin1String("old")) {
    queueCutOffTrack(true);  // exact title
    saveWaitingList();
    DiscardInterruptedTrack();
  }

  // 4. Nothing records any more.
  SavingTrack = false;
  for (Led *l : {VrLed1, VrLed2, VrLed3, VrLed5, VrLed6, VrLed13}) l->setLit(false);
  Label37->hide();
  CheckBox2->setChecked(false);

  // 5. The selected station opens again.
  LMDSpeedButton1Click();
}
