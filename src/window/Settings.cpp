// zuno.ini: read into the settings at start-up and shown by the controls;
// written from the settings (and the counters, volume, lists) at exit.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include "storage/SettingsFile.h"
#include "core/StreamRecorder.h"
#include "window/MainWindow.h"

void TZUNO_VORTAK::writeSettings() {
  // The settings come from their value; the rest from its owners.
  SettingsSnapshot s;
  s.top = y();
  s.left = x();
  s.radioVisible = !LMDListBox2->isHidden();
  s.favoritesVisible = !LMDListBox3->isHidden();
  s.waitingVisible = !LMDListBox6->isHidden();
  s.wheel = VrWheel1->position();
  s.posAll = stationLists_.alllist.selected();
  s.posFav = stationLists_.favlist.selected();
  s.countPlay = player().PlayCount;
  // The recording still being written is deleted later in this shut-down,
  // so it is not counted.
  core::TrackRecorder &tr = trackRecorder();
  if (tr.TrackFileUnfinished && !tr.TrackFilePath.isEmpty() && QFile::exists(tr.TrackFilePath)) {
    tr.RecTrackCount -= 1;
    if (tr.RecTrackCount < 0) tr.RecTrackCount = 0;
  }
  s.countRec = tr.RecTrackCount;
  s.countStream = streamRecorder().RecStreamCount;

  LMDListBox4.clear();
  LMDListBox4.setItems(settings().rows(s));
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
  // The settings take their values from the rows; the controls show them
  // at once (showSettings follows every change), running their handlers.
  const SettingsRead r = settings().read(LMDListBox4.items());
  const core::SettingsValue &v = settings().value();

  // 1. Window position.
  if (v.top && v.left) setWindowTopLeft(*v.top, *v.left);
  else if (v.top) setWindowTopLeft(*v.top, x());
  else if (v.left) setWindowTopLeft(y(), *v.left);

  // 2. Volume wheel, then its handler.
  if (r.wheel) {
    VrWheel1->setPosition(*r.wheel);
    VrWheel1Change();
  }

  // 3. List positions; a row outside the list selects nothing.
  if (r.posAll) stationLists_.alllist.setSelected(*r.posAll);
  if (r.posFav) stationLists_.favlist.setSelected(*r.posFav);

  // 4. The counters, present in files of more than 10 rows.
  if (r.hasExtended) {
    if (r.countPlay) player().setPlayCount(*r.countPlay);
    if (r.countRec) trackRecorder().RecTrackCount = qMax(0, *r.countRec);
    if (r.countStream) streamRecorder().RecStreamCount = *r.countStream;
    showPlayCount();
    showRecTrackCount(trackRecorder().RecTrackCount);
    showRecStreamCount();
    Label34->show();
    Label35->show();
    Label36->show();
  }

  // 5. The active list, each row on its own; the waiting view lies over
  // the station list.
  if (v.activeRows[0] == QLatin1String("alllist")) showStationListView(true);
  if (v.activeRows[1] == QLatin1String("favlist")) showStationListView(false);
  if (v.activeRows[2] == QLatin1String("reclist")) showWaitingView();
}

void TZUNO_VORTAK::showSettings() {
  // Only what differs is set: a control whose value is set runs its handler,
  // which hands the same value back (no change, no further signal).
  const core::SettingsValue &v = settings().value();
  const auto text = [](QLineEdit *e, const QString &t) {
    if (e->text() != t) e->setText(t);
  };
  const auto check = [](QAbstractButton *b, bool on) {
    if (b->isChecked() != on) b->setChecked(on);
  };
  text(CurvyEdit5, v.sleepMinutesText);
  text(CurvyEdit6, v.trackDelayText);
  for (int n = 1; n <= 8; ++n) check(searchSiteBox(n), v.searchSites[n - 1]);
  text(CurvyEdit7, v.reconnectText);
  AdvTrackBar1->setPosition(v.advertVolume);
  check(ElRadioButton[qBound(1, v.mp3Button, 11)], true);
  check(CheckBox10, v.scroll);
  check(CheckBox11, v.noRecord);
  check(CheckBox12, v.format == RecordFormat::Mp3);
  check(CheckBox13, v.format == RecordFormat::Flac);
  check(CheckBox14, v.format == RecordFormat::Ogg);
  AdvTrackBar2->setPosition(v.flacCompression);
  AdvTrackBar3->setPosition(v.oggQuality);
  text(ed_ProxyServer, v.proxy);
  check(cbDirectConnection, v.directConnection);
}

void TZUNO_VORTAK::showPlayCount() { Label34->setText(QStringLiteral("PLAY TRACK: ") + QString::number(player().PlayCount)); }

void TZUNO_VORTAK::showRecTrackCount(int shown) {
  Label35->setText(QStringLiteral("RECORD TRACK: ") + QString::number(shown));
}

void TZUNO_VORTAK::showRecStreamCount() {
  Label36->setText(QStringLiteral("RECORD STREAM: ") + QString::number(streamRecorder().RecStreamCount));
}

void TZUNO_VORTAK::saveLists() { stationLists_.saveStationListsNow(); }
