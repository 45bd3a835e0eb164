// zuno.ini: built from the controls at exit, applied to them at start-up.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "storage/SettingsFile.h"
#include "window/MainWindow.h"

namespace {

std::array<QCheckBox *, 8> siteBoxes(TZUNO_VORTAK *w) {
  return {w->LMDRadioButton1, w->LMDRadioButton2, w->CheckBox4, w->CheckBox5,
          w->CheckBox6,       w->CheckBox7,       w->CheckBox8, w->CheckBox9};
}

}  // namespace

void TZUNO_VORTAK::writeSettings() {
  SettingsSnapshot s;
  s.top = y();
  s.left = x();
  s.radioVisible = !LMDListBox2->isHidden();
  s.favoritesVisible = !LMDListBox3->isHidden();
  s.waitingVisible = !LMDListBox6->isHidden();
  s.wheel = VrWheel1->position();
  s.posAll = stationLists_.alllist.selected();
  s.posFav = stationLists_.favlist.selected();
  s.sleepMinutes = CurvyEdit5->text();
  s.trackDelay = CurvyEdit6->text();
  s.countPlay = PlayCount;
  // The recording still being written is deleted later in this shut-down,
  // so it is not counted.
  if (TrackFileUnfinished && !TrackFilePath.isEmpty() && QFile::exists(TrackFilePath)) {
    RecTrackCount -= 1;
    if (RecTrackCount < 0) RecTrackCount = 0;
  }
  s.countRec = RecTrackCount;
  s.countStream = RecStreamCount;
  const auto sites = siteBoxes(this);
  for (int i = 0; i < 8; ++i) s.sites[i] = sites[i]->isChecked();
  s.reconnect = CurvyEdit7->text();
  s.rekVol = AdvTrackBar1->position();
  for (int n = 1; n <= 11; ++n)
    if (ElRadioButton[n]->isChecked()) s.mp3Button = n;
  s.scroll = CheckBox10->isChecked();
  s.noRecord = CheckBox11->isChecked();
  s.recordSet = CheckBox12->isChecked() ? 1 : CheckBox13->isChecked() ? 2 : CheckBox14->isChecked() ? 3 : 0;
  s.flacComp = AdvTrackBar2->position();
  s.oggComp = AdvTrackBar3->position();

  LMDListBox4.clear();
  LMDListBox4.setItems(buildSettingsRows(s));
  LMDListBox4.save(AppDir + "zuno.ini");
}

void TZUNO_VORTAK::setWindowTopLeft(int top, int left) {
  // A position off every screen (a monitor since unplugged, a damaged file)
  // would leave the window out of reach: such a window comes back to the
  // primary screen. The stored numbers may be anything a 32-bit integer holds,
  // so they are range-checked first and compared in 64 bits: no rectangle is
  // built from them, nothing can overflow.
  constexpr qint64 kFarthest = 1'000'000;  // beyond any desktop
  bool onScreen = false;
  if (qAbs(qint64(top)) <= kFarthest && qAbs(qint64(left)) <= kFarthest) {
    // The strip along the top of the window, by which it is dragged.
    const qint64 l = left, t = top, r = l + width() - 1, b = t + 40 - 1;
    for (QScreen *s : QGuiApplication::screens()) {
      const QRect a = s->availableGeometry();
      if (l <= a.right() && r >= a.left() && t <= a.bottom() && b >= a.top()) onScreen = true;
    }
  }
  if (onScreen) {
    move(left, top);
    return;
  }
  if (QScreen *primary = QGuiApplication::primaryScreen()) {
    const QRect a = primary->availableGeometry();
    move(a.left() + qMax(0, (a.width() - width()) / 2), a.top() + qMax(0, (a.height() - height()) / 2));
  }
}

void TZUNO_VORTAK::applySettings() {
  const SettingsRead r = readSettingsRows(LMDListBox4.items());

  // 1. Window position.
  if (r.top && r.left) setWindowTopLeft(*r.top, *r.left);
  else if (r.top) setWindowTopLeft(*r.top, x());
  else if (r.left) setWindowTopLeft(y(), *r.left);

  // 2. Volume wheel, then its handler.
  if (r.wheel) {
    VrWheel1->setPosition(*r.wheel);
    VrWheel1Change();
  }

  // 3. List positions; a row outside the list selects nothing.
  if (r.posAll) stationLists_.alllist.setSelected(*r.posAll);
  if (r.posFav) stationLists_.favlist.setSelected(*r.posFav);

  // 4. Sleep minutes and track-record delay.
  if (r.sleepMinutes) CurvyEdit5->setText(*r.sleepMinutes);
  if (r.trackDelay) CurvyEdit6->setText(*r.trackDelay);

  // 5. The rest, present in files of more than 10 rows.
  if (r.hasExtended) {
    if (r.countPlay) PlayCount = *r.countPlay;
    if (r.countRec) RecTrackCount = qMax(0, *r.countRec);
    if (r.countStream) RecStreamCount = *r.countStream;
    const auto sites = siteBoxes(this);
    for (int i = 0; i < 8; ++i)
      if (r.sites[i]) sites[i]->setChecked(*r.sites[i]);
    showPlayCount();
    showRecTrackCount(RecTrackCount);
    showRecStreamCount();
    Label34->show();
    Label35->show();
    Label36->show();
    if (r.reconnect) CurvyEdit7->setText(*r.reconnect);
    if (r.rekVol) AdvTrackBar1->setPosition(*r.rekVol);
    if (r.mp3Button && *r.mp3Button >= 1 && *r.mp3Button <= 11) ElRadioButton[*r.mp3Button]->setChecked(true);
    if (r.scroll) CheckBox10->setChecked(*r.scroll);
    if (r.noRecord) CheckBox11->setChecked(*r.noRecord);
    if (r.recordSet) {
      if (*r.recordSet == 1) CheckBox12->setChecked(true);
      if (*r.recordSet == 2) CheckBox13->setChecked(true);
      if (*r.recordSet == 3) CheckBox14->setChecked(true);
    }
    if (r.flacComp) AdvTrackBar2->setPosition(*r.flacComp);
    if (r.oggComp) AdvTrackBar3->setPosition(*r.oggComp);
  }

  // 6. The active list, each row on its own; the waiting view lies over
  // the station list.
  if (r.active1 == QLatin1String("alllist")) showStationListView(true);
  if (r.active2 == QLatin1String("favlist")) showStationListView(false);
  if (r.active3 == QLatin1String("reclist")) showWaitingView();
}

void TZUNO_VORTAK::showPlayCount() { Label34->setText(QStringLiteral("PLAY TRACK: ") + QString::number(PlayCount)); }

void TZUNO_VORTAK::showRecTrackCount(int shown) {
  Label35->setText(QStringLiteral("RECORD TRACK: ") + QString::number(shown));
}

void TZUNO_VORTAK::showRecStreamCount() {
  Label36->setText(QStringLiteral("RECORD STREAM: ") + QString::number(RecStreamCount));
}

void TZUNO_VORTAK::saveLists() { stationLists_.saveStationListsNow(); }
