// What runs when a stream's title changes, and the CODE button.
#include <QFile>

#include "lists/RowSearch.h"
#include "core/StreamRecorder.h"
#include "recording/OutputNames.h"
#include "storage/CodePage.h"
#include "titles/TitleText.h"
#include "window/DesktopComforts.h"
#include "window/MainWindow.h"

Rows *TZUNO_VORTAK::stationList(int number) { return stationLists_.stationList(number); }

int TZUNO_VORTAK::shownStationList() const {
  if (!LMDListBox2->isHidden()) return 1;
  if (!LMDListBox3->isHidden()) return 2;
  return 0;
}

Rows *TZUNO_VORTAK::playingStationList() { return player().playingStationList(); }

Rows *TZUNO_VORTAK::visibleStationList() { return stationList(shownStationList()); }

QString TZUNO_VORTAK::playingStationMode() { return player().playingStationMode(); }

void TZUNO_VORTAK::PlayTitleChanged() {
  // 1.-5. (the player) Forget the last tag and the advert state, one more
  // track played, read, decode, clean; the title line; 8.-9. the advert list
  // and the delayed volume.
  const QString title = player().readPlayTitle();

  // 6. Full window.
  VrScrollText1->setLines({title});

  // 7. A running stream recording gets a CUE entry for a new title (an
  // encoder that died has ended it first).
  // Timed after the track delay; with the cut at the silence, the INDEX
  // follows where the cut lands.
  checkRunningEncoders();
  streamRecorder().titleChanged(title, settings().value().trackDelayMs / 1000, cutAtSilence());

  // 10. Compact bar.
  const QString compact = QStringLiteral("(") + player().stationLine() + QStringLiteral(") ") + title;
  VrScrollText2->setLines({compact});
  Label59->setText(compact);

  // The desktop: the tray's tool tip, a notification.
  desktopComforts->titleShown(player().stationLine(), title);

  // 11.-13. Mode label, alignment, repaint.
  Label1->setText(player().TextMode);
  Label58->setAlignment((Label58->text().size() <= 38 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  Label59->setAlignment((Label59->text().size() <= 65 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  Label58->update();
  Label59->update();
  VrScrollText1->update();
  VrScrollText2->update();
}

bool TZUNO_VORTAK::trackRecordingExists(const QString &title) const { return trackRecorder().exists(title); }

void TZUNO_VORTAK::RecTitleChanged() {
  // 1.-2. The player reads the record stream's tag (none for a WMA station,
  // nothing new for the same tag again); 3.-13. the new track, decoded as the
  // station's text mode says, is the recorder's.
  if (const std::optional<QString> title = player().readRecTitle()) trackRecorder().titleChanged(*title);
}

void TZUNO_VORTAK::LMDSpeedButton27Click() {
  // The player flips the playing row's text mode; the window shows the title
  // read anew and saves the lists.
  const std::optional<QString> title = player().switchTextMode();
  if (!title) return;
  VrScrollText1->setLines({*title});
  saveLists();
}
