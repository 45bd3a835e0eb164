// List operations without widgets: find, delete with placeholders, clear,
// favourites, drag steps and storable station entries.
#include <gtest/gtest.h>

#include "lists/ListOps.h"
#include "storage/Rows.h"

namespace {

void fill(Rows &r, const QStringList &items, int selected = -1) {
  r.setItems(items);
  r.setSelected(selected);
}

}  // namespace

TEST(ListOps, FindFirstNextPrevious) {
  Rows r;
  r.setItems({"Jazz FM;u", "Радио Рок;u", "Rock Antenne;u", "Classic;rock", "РОКОТ;u"});
  // First: case-insensitive substring of the name only, Cyrillic included.
  EXPECT_EQ(lists::findFirst(r, "рок"), 1);
  EXPECT_EQ(lists::findFirst(r, "ROCK"), 2);
  EXPECT_EQ(lists::findFirst(r, "classic;"), -1);  // the URL is not searched
  EXPECT_EQ(lists::findFirst(r, ""), -1);
  EXPECT_EQ(lists::findFirst(r, "none"), -1);
  // Next: from row 0 with nothing selected; no wrap-around.
  EXPECT_EQ(lists::findNext(r, "рок"), 1);
  r.setSelected(1);
  EXPECT_EQ(lists::findNext(r, "рок"), 4);
  r.setSelected(4);
  EXPECT_EQ(lists::findNext(r, "рок"), -1);  // the last row is selected
  // Previous: nothing from row 0 or no selection.
  EXPECT_EQ(lists::findPrevious(r, "рок"), 1);
  r.setSelected(1);
  EXPECT_EQ(lists::findPrevious(r, "рок"), -1);
  r.setSelected(0);
  EXPECT_EQ(lists::findPrevious(r, "jazz"), -1);
  r.setSelected(-1);
  EXPECT_EQ(lists::findPrevious(r, "jazz"), -1);
  // A list of one row is never searched.
  Rows one;
  fill(one, {"Jazz;u"});
  EXPECT_EQ(lists::findFirst(one, "jazz"), -1);
  EXPECT_EQ(lists::findNext(one, "jazz"), -1);
}

TEST(ListOps, DeleteSelectsTheNextRowAndKeepsAPlaceholder) {
  struct Case {
    QStringList rows;
    int del;
    int minRows;
    QStringList after;
    int selected;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, 1, 1, {"a", "c"}, 1},                           // the row that moved up
      {{"a", "b", "c"}, 2, 1, {"a", "b"}, 1},                           // the new last row
      {{"a"}, 0, 1, {"No radio"}, 0},                                   // placeholder, selected
      {{"No radio"}, 0, 1, {"No radio"}, 0},                            // out and back in
      {{"t1", "t2"}, 0, 2, {"t2", "No radio"}, 0},                      // advert rule: fewer than two rows
      {{"t1", "No radio"}, 0, 2, {"No radio", "No radio"}, 0},
  };
  for (const Case &c : cases) {
    Rows r;
    fill(r, c.rows, c.del);
    EXPECT_TRUE(lists::deleteRow(r, c.del, "No radio", c.minRows));
    EXPECT_EQ(r.items(), c.after);
    EXPECT_EQ(r.selected(), c.selected);
  }
  Rows r;
  fill(r, {"a"});
  EXPECT_FALSE(lists::deleteRow(r, -1, "No radio"));
  EXPECT_EQ(r.items(), QStringList{"a"});

  lists::clearTo(r, "No favorites");
  EXPECT_EQ(r.items(), QStringList{"No favorites"});
}

TEST(ListOps, FavoritesTakeTheWholeLineOnce) {
  Rows fav;
  fill(fav, {"No favorites"});
  EXPECT_TRUE(lists::addToFavorites(fav, "Jazz;http://j/;;;utf8"));
  EXPECT_EQ(fav.items(), QStringList{"Jazz;http://j/;;;utf8"});
  EXPECT_FALSE(lists::addToFavorites(fav, "JAZZ;HTTP://J/;;;UTF8"));
  EXPECT_TRUE(lists::addToFavorites(fav, "No radio"));
  EXPECT_EQ(fav.items(), QStringList({"Jazz;http://j/;;;utf8", "No radio"}));
  // Every "No favorites" row goes, whatever else happens.
  Rows two;
  fill(two, {"No favorites", "x;u", "No favorites"});
  EXPECT_FALSE(lists::addToFavorites(two, "X;U"));
  EXPECT_EQ(two.items(), QStringList{"x;u"});
}

TEST(ListOps, DragTargetTruncatesTowardZero) {
  EXPECT_EQ(lists::dragTargetRow(0, 20, 0), 0);
  EXPECT_EQ(lists::dragTargetRow(39, 20, 0), 1);
  EXPECT_EQ(lists::dragTargetRow(-19, 20, 5), 5);  // up to 19 pixels above: the first visible row
  EXPECT_EQ(lists::dragTargetRow(-20, 20, 5), 4);
  EXPECT_EQ(lists::dragTargetRow(-45, 20, 5), 3);

  Rows r;
  fill(r, {"a", "b", "c", "d"}, 0);
  EXPECT_EQ(lists::dragStep(r, 0, 2), 2);
  EXPECT_EQ(r.items(), QStringList({"b", "c", "a", "d"}));
  EXPECT_EQ(lists::dragStep(r, 2, 2), 2);   // onto itself
  EXPECT_EQ(lists::dragStep(r, 2, 4), 2);   // below the rows
  EXPECT_EQ(lists::dragStep(r, 2, -1), 2);  // above them
  EXPECT_EQ(r.items(), QStringList({"b", "c", "a", "d"}));
}

TEST(ListOps, StationEntriesStayOneLineOfTwoFields) {
  EXPECT_EQ(lists::stationEntry("Jazz", "http://j/"), "Jazz;http://j/");
  EXPECT_EQ(lists::stationEntry("", ""), ";");
  EXPECT_EQ(lists::stationEntry("a;b", "u"), "a,b;u");
  EXPECT_EQ(lists::stationEntry("Line\r\nbreak\x01", "http://h:8000/;\r\n"), "Line  break ;http://h:8000/%3B");
  EXPECT_EQ(lists::stationEntry(QString::fromUtf16(u"Sep\u2028ar"), "u"), "Sep ar;u");
  EXPECT_EQ(lists::storableTitle("Artist - Song\n"), "Artist - Song ");
}
