// The advert list: REKLAMA puts the current title on it; its page clears it
// or deletes a row. The match itself runs in the play-stream title handler.
#include "lists/ListOps.h"
#include "window/MainWindow.h"

void TZUNO_VORTAK::AdvSmoothButton28Click() {
  // 1. A title is needed.
  const QString title = lists::storableTitle(player().titleLine());
  if (title.isEmpty() || title == QLatin1String("-")) {
    AdvSmoothMessageDialog1.show(QStringLiteral("Отсутствует название трека"));
    return;
  }
  // 2.-3. Listed once; "No reklama" rows go. The file is written by CLEAR,
  // DELETE and at shut-down.
  stationLists_.addAdvert(title);
  // 4. Turned down at once while heard; AdvertPlaying is left to the next title.
  if (player().PlayState == QLatin1String("play"))
    BASS_ChannelSetAttribute(player().PlayStream, BASS_ATTRIB_VOL, settings().value().advertVolume / 100.0f);
}

void TZUNO_VORTAK::AdvSmoothButton30Click() {
  stationLists_.clear(core::StationLists::List::Adverts);
}

void TZUNO_VORTAK::AdvSmoothButton31Click() {
  // A list left with fewer than two rows gets "No reklama" appended.
  stationLists_.deleteSelected(core::StationLists::List::Adverts);
}
