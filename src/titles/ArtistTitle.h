#pragma once
// A track title as artist and title, the way stations write them:
// "Artist - Title". The split is at the first " - " (space, hyphen, space),
// so "A - B - C" is artist "A", title "B - C". A text without " - " is all
// title, with no artist; blanks around each part are dropped.
#include <QString>

struct ArtistTitle {
  QString artist;
  QString title;
};

ArtistTitle splitArtistTitle(const QString &text);
