// Play, the stop/play toggle, previous and next station, the volume, the
// level meters and the delayed volume after a title change.
#include <QUrl>
#include <cstring>

#include "storage/CodePage.h"
#include "window/MainWindow.h"

namespace {

const QString kRefusal = QStringLiteral("Идет запись трека. Пожалуйста дождитесь окончания трека.");

// The station URL as the audio engine takes it: 8-bit text. A URL typed with
// spaces or non-ASCII letters is percent-encoded as a browser would, so it
// reaches the server intact whatever the code page.
QByteArray stationUrlBytes(const QString &field) {
  const QString text = field.trimmed();
  const QUrl url(text, QUrl::TolerantMode);
  if (!text.isEmpty() && url.isValid() && !url.scheme().isEmpty()) return url.toEncoded();
  return codepage::fromUnicode(text);
}

}  // namespace

void TZUNO_VORTAK::stopLevelMeters() {
  Timer1->setEnabled(false);
  VrMeter1->setValue(0);
  VrMeter2->setValue(0);
}

void TZUNO_VORTAK::LMDSpeedButton1Click() {
  // 1.-3. Not while the list is being reordered, nor while a kept track
  // records; the meters rest during the opening.
  if (CheckBox1->isChecked()) return;
  if (trackRecorder().SavingTrack) {
    AdvSmoothMessageDialog1.show(kRefusal);
    return;
  }
  stopLevelMeters();

  // 4. An open line editor closes.
  if (VrLed7->isLit()) LMDSpeedButton15Click();
  if (VrLed8->isLit()) LMDSpeedButton16Click();

  // 5.-6. Heard again, titles read as sent, and the list shown is the one
  // the station plays from.
  player().setPlayState(QStringLiteral("play"));
  player().TextMode = QStringLiteral("original");
  player().setAudible(false);
  if (const int shown = shownStationList()) player().setPlayingRow(shown, stationList(shown)->selected());

  // 7. Open the selected station.
  Rows *list = visibleStationList();
  if (!list || list->selected() < 0) return;
  pendingRadioRow.clear();
  playStationUrl(stationUrlBytes(list->field(list->selected(), 1)), list->field(list->selected(), 0).trimmed());
}

void TZUNO_VORTAK::playStationUrl(const QByteArray &url, const QString &name) {
  watchdog().stationOpened(url, name);
  player().OpeningStationName = name;
  BASS_SetConfigPtr(BASS_CONFIG_NET_AGENT, UserAgent);
  applyProxy();
  trackRecorder().PendingTrackDiscard = true;
  OpenStation(url);  // a station from outside joins the radio list once it plays (openingEnded)
}

void TZUNO_VORTAK::LMDSpeedButton2Click() {
  stopLevelMeters();
  if (player().PlayStream == 0) return;
  if (CheckBox1->isChecked()) return;
  if (!player().audible()) {
    BASS_ChannelSetAttribute(player().PlayStream, BASS_ATTRIB_VOL, wheelVolume());
    player().setPlayState(QStringLiteral("play"));
    player().setAudible(true);
    Timer1->setEnabled(true);
    AdvGlassButton12->setSymbol(GlassButton::Symbol::Play);
  } else {
    BASS_ChannelSetAttribute(player().PlayStream, BASS_ATTRIB_VOL, 0.0f);
    player().setPlayState(QStringLiteral("stop"));
    VrMeter1->setValue(0);
    VrMeter2->setValue(0);
    player().setAudible(false);
    AdvGlassButton12->setSymbol(GlassButton::Symbol::Pause);
  }
}

static void stepStation(TZUNO_VORTAK *w, int step) {
  if (w->trackRecorder().SavingTrack) {
    w->AdvSmoothMessageDialog1.show(kRefusal);
    return;
  }
  Rows *list = w->visibleStationList();
  if (!list) return;
  const int selected = list->selected();
  if (step < 0 && selected < 1) return;
  if (step > 0 && (selected < 0 || selected >= list->count() - 1)) return;
  w->stopLevelMeters();
  list->setSelected(selected + step);
  w->LMDSpeedButton1Click();
}

void TZUNO_VORTAK::LMDSpeedButton10Click() { stepStation(this, -1); }
void TZUNO_VORTAK::LMDSpeedButton11Click() { stepStation(this, +1); }

float TZUNO_VORTAK::wheelVolume() const { return (VrWheel1->position() - 10) / 100.0f; }

void TZUNO_VORTAK::VrWheel1Change() {
  const int p = VrWheel1->position();
  if (p < 10 || p > 110) {
    VrWheel1->setPosition(p < 10 ? 10 : 110);  // runs this handler again with the clamped value
    return;
  }
  player().setVolume(wheelVolume());  // heard at once while PlayState is "play"
  AdvTrackBar8->setPosition(p - 10);
}

void TZUNO_VORTAK::AdvTrackBar8Change() { VrWheel1->setPosition(AdvTrackBar8->position() + 10); }

void TZUNO_VORTAK::Timer1Timer() {
  if (player().PlayStream == 0) return;
  const DWORD level = BASS_ChannelGetLevel(player().PlayStream);
  VrMeter1->setValue(static_cast<int>(level & 0xFFFF));
  VrMeter2->setValue(static_cast<int>(level >> 16));
}

void TZUNO_VORTAK::Timer2Timer() {
  VrLed1->toggle();
  VrLed2->toggle();
}

void TZUNO_VORTAK::Timer6Timer() { player().Timer6Timer(); }
