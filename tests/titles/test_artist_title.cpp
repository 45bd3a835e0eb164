/*
 * Checks splitArtistTitle against a table: the first " - " divides artist from title, later ones
 * stay in the title, an unspaced hyphen does not split, and text without a separator becomes the
 * title alone.
 */
#include <gtest/gtest.h>

#include "titles/ArtistTitle.h"

TEST(ArtistTitle, SplitAtTheFirstSpacedHyphen) {
  struct Case {
    QString text, artist, title;
  };
  const Case cases[] = {
      {"Artist - Title", "Artist", "Title"},
      {"A - B - C", "A", "B - C"},
      {"Ария - Штиль", "Ария", "Штиль"},
      {"Jay-Z - 99 Problems", "Jay-Z", "99 Problems"},
      {"No separator", "", "No separator"},
      {"Dash-without-spaces", "", "Dash-without-spaces"},
      {" - Only title", "", "Only title"},
      {"Only artist - ", "Only artist", ""},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    const ArtistTitle at = splitArtistTitle(c.text);
    EXPECT_EQ(at.artist, c.artist) << c.text.toStdString();
    EXPECT_EQ(at.title, c.title) << c.text.toStdString();
  }
}
