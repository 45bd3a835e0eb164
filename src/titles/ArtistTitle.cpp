/*
 * Splits text at its first " - " into trimmed artist and title.
 */
#include "titles/ArtistTitle.h"

ArtistTitle splitArtistTitle(const QString &text) {
  const int at = text.indexOf(QLatin1String(" - "));
  if (at < 0) return {QString(), text.trimmed()};
  return {text.left(at).trimmed(), text.mid(at + 3).trimmed()};
}
