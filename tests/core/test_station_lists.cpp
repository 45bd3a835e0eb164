// The four lists on their own, without a window, in a temporary application
// folder: their files read and written, an unreadable file kept and told,
// the waiting list's queueing rules, favourites without duplicates, delete
// and clear with the placeholders, and the change signals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/StationLists.h"
#include "storage/TextFile.h"

// Gtest prints a value in a failed expectation through a PrintTo overload when it finds one. This
// one shows a QString as its UTF-8 text in quotes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using core::StationLists;
using List = StationLists::List;

// A temporary application folder with its data folder.
struct Folder {
  QTemporaryDir dir;
  // The data subfolder is made as soon as the temporary folder exists, before any list is loaded
  // or saved in it.
  Folder() { QDir().mkpath(dir.path() + "/data"); }
  // The text-file layer keeps its record of unreadable files globally, not in this folder.
  // Forgetting it here stops one case's unreadable file from blocking saves in the next case.
  ~Folder() { textfile::forgetUnreadableForTests(); }
  QString root() const { return dir.path() + "/"; }
  QString path(List which) const { return root() + StationLists::fileOf(which); }
  // A failing ASSERT in a helper returns only from this helper, not from the test; the failure is
  // still recorded.
  void write(List which, const QStringList &lines) const { ASSERT_TRUE(textfile::writeLines(path(which), lines)); }
  QStringList read(List which) const {
    // Saves may still be queued in the background, so reading first waits for them. A file that is
    // missing or cannot be read comes back as the single row "<missing>", which is distinct from
    // an empty file read as an empty list.
    Rows::waitForBackgroundSaves();
    return textfile::readLines(path(which)).value_or(QStringList{"<missing>"});
  }
};

// The order here is the order in which the change signals are checked at the end of the edits
// test.
constexpr List kAll[] = {List::Radio, List::Favorites, List::Waiting, List::Adverts};

}  // namespace

TEST(StationLists, LoadsEachFileAndSavesItBackInTheBackgroundOrAtOnce) {
  Folder f;
  // The rows carry Cyrillic text and extra fields after the URL, to show both survive the round
  // trip unchanged.
  const QStringList radio = {"Один;http://one", "Two;http://two;;;utf8"};
  const QStringList favourites = {"Two;http://two"};
  const QStringList waiting = {"Artist - Title"};
  const QStringList adverts = {"Реклама", "Advert"};
  f.write(List::Radio, radio);
  f.write(List::Favorites, favourites);
  f.write(List::Waiting, waiting);
  // The advert file is missing: no error, the list stays as it is.

  StationLists lists;
  QSignalSpy told(&lists, &StationLists::message);
  lists.setFolder(f.root());
  // The advert list is filled before load, and its file is not written. Its rows therefore show
  // that a missing file leaves the list as it was and raises no message.
  lists.reklamalist.setItems({"No reklama"});
  lists.load();
  EXPECT_EQ(told.count(), 0);
  EXPECT_EQ(lists.alllist.items(), radio);
  EXPECT_EQ(lists.favlist.items(), favourites);
  EXPECT_EQ(lists.waitlist.items(), waiting);
  EXPECT_EQ(lists.reklamalist.items(), QStringList{"No reklama"});
  EXPECT_EQ(lists.alllist.selected(), 0) << "the first rows of the station lists are selected";
  EXPECT_EQ(lists.favlist.selected(), 0);
  // Station list numbers are 1 for the radio list and 2 for the favourites; 0 has no list and
  // gives null.
  EXPECT_EQ(lists.stationList(1), &lists.alllist);
  EXPECT_EQ(lists.stationList(2), &lists.favlist);
  EXPECT_EQ(lists.stationList(0), nullptr);

  // Every list goes to its own file, in the background and at once.
  lists.reklamalist.setItems(adverts);
  for (List which : kAll) {
    lists.list(which).add("added");
    // This is the overload taking the rows themselves; the unreadable-file test uses the one
    // taking the list kind.
    lists.save(lists.list(which));
  }
  EXPECT_EQ(f.read(List::Radio), radio + QStringList{"added"});
  EXPECT_EQ(f.read(List::Favorites), favourites + QStringList{"added"});
  EXPECT_EQ(f.read(List::Waiting), waiting + QStringList{"added"});
  EXPECT_EQ(f.read(List::Adverts), adverts + QStringList{"added"});
  lists.waitlist.clear();
  // saveNow writes at once and reports success. An emptied list writes an empty file, which reads
  // back as an empty list, not as "<missing>".
  EXPECT_TRUE(lists.saveNow(List::Waiting));
  EXPECT_EQ(f.read(List::Waiting), QStringList{});

  // A second set of lists reads back what the first wrote.
  StationLists again;
  again.setFolder(f.root());
  again.load();
  for (List which : kAll) EXPECT_EQ(again.list(which).items(), lists.list(which).items());
}

TEST(StationLists, AFileThatCannotBeReadIsToldAndNeverSavedOver) {
  for (List which : kAll) {
    // Each round gets a fresh folder, so only one list's file is unreadable at a time.
    Folder f;
    {
      // Larger than the reader accepts (sparse: no disk space used); works as root too.
      QFile big(f.path(which));
      ASSERT_TRUE(big.open(QIODevice::WriteOnly));
      // 300 MiB is over the 256 MB limit named in the message.
      ASSERT_TRUE(big.resize(300LL * 1024 * 1024));
    }
    StationLists lists;
    QSignalSpy told(&lists, &StationLists::message);
    lists.setFolder(f.root());
    lists.load();
    // Exactly one message is expected, only for the file that is too large.
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told[0][0].toString(),
              QString::fromLatin1(StationLists::fileOf(which)) +
                  " could not be read (larger than 256 MB). The list starts empty and the file is kept as it is: "
                  "changes to this list are not saved until the file can be read.");
    EXPECT_TRUE(lists.list(which).isEmpty());

    lists.list(which).add("mine");
    // Neither the background save nor saveNow may write over the kept file. Its unchanged size
    // proves it was not replaced.
    lists.save(which);
    Rows::waitForBackgroundSaves();
    EXPECT_FALSE(lists.saveNow(which));
    EXPECT_EQ(QFileInfo(f.path(which)).size(), 300LL * 1024 * 1024) << StationLists::fileOf(which);
  }
}

TEST(StationLists, QueueTitleKeepsOneRowPerTitleAndDropsThePlaceholder) {
  struct Case {
    QStringList before;
    QString title;
    bool exactCase;
    bool wasQueued;
    QStringList after;
  };
  // Worked rows: "ARTIST - song" matches "Artist - Song" when exactCase is false, so it counts as
  // queued and nothing is added. With exactCase true the two differ, so the title is appended. The
  // placeholder "No waiting" is dropped even from the middle of the list, and the new title goes
  // at the end.
  const Case cases[] = {
      {{"No waiting"}, "Artist - Song", false, false, {"Artist - Song"}},
      {{"Artist - Song"}, "ARTIST - song", false, true, {"Artist - Song"}},
      {{"Artist - Song"}, "ARTIST - song", true, false, {"Artist - Song", "ARTIST - song"}},
      {{"Artist - Song"}, "Artist - Song", true, true, {"Artist - Song"}},
      {{"A", "No waiting", "B"}, "C", false, false, {"A", "B", "C"}},
      {{}, "Солнце - Луна", false, false, {"Солнце - Луна"}},
      {{"солнце - луна"}, "СОЛНЦЕ - ЛУНА", false, true, {"солнце - луна"}},
  };
  for (const Case &c : cases) {
    StationLists lists;
    lists.waitlist.setItems(c.before);
    // Starting the flag at the opposite of the expected value proves that QueueTitle sets it.
    bool was = !c.wasQueued;
    lists.QueueTitle(c.title, &was, c.exactCase);
    EXPECT_EQ(was, c.wasQueued) << c.title.toStdString();
    EXPECT_EQ(lists.waitlist.items(), c.after) << c.title.toStdString();
  }
}

TEST(StationLists, AWantedTitleLeavesTheWaitingListAndItsFileIsWritten) {
  Folder f;
  StationLists lists;
  lists.setFolder(f.root());
  lists.waitlist.setItems({"A - One", "B - Two", "a - one"});
  // No row matches, so nothing is written and the file is still missing.
  EXPECT_FALSE(lists.takeWaitingTitle("C - Three"));
  EXPECT_EQ(f.read(List::Waiting), QStringList{"<missing>"}) << "nothing written when nothing changed";
  // The match ignores case. Of the two matching rows, "A - One" and "a - one", the later one is
  // removed.
  EXPECT_TRUE(lists.takeWaitingTitle("A - ONE"));
  EXPECT_EQ(lists.waitlist.items(), (QStringList{"A - One", "B - Two"})) << "the last row of the title goes";
  EXPECT_TRUE(lists.takeWaitingTitle("a - one"));
  EXPECT_TRUE(lists.takeWaitingTitle("b - two"));
  // The emptied list gets its placeholder, and that row is what reaches the file.
  EXPECT_EQ(lists.waitlist.items(), QStringList{"No waiting"});
  EXPECT_EQ(f.read(List::Waiting), QStringList{"No waiting"});
}

TEST(StationLists, AddToFavoritesCopiesTheWholeRowOnce) {
  struct Case {
    QStringList favourites;
    int radioRow;
    bool added;
    QStringList after;
  };
  const QStringList radio = {"One;http://one;;;utf8", "Two;http://two"};
  const Case cases[] = {
      {{"No favorites"}, 0, true, {"One;http://one;;;utf8"}},
      {{"Two;http://two"}, 0, true, {"Two;http://two", "One;http://one;;;utf8"}},
      {{"TWO;HTTP://TWO"}, 1, false, {"TWO;HTTP://TWO"}},
      {{"Two;http://two;;;utf8"}, 1, true, {"Two;http://two;;;utf8", "Two;http://two"}},
      {{"No favorites", "Two;http://two", "No favorites"}, 1, false, {"Two;http://two"}},
  };
  for (const Case &c : cases) {
    Folder f;
    StationLists lists;
    lists.setFolder(f.root());
    lists.alllist.setItems(radio);
    lists.favlist.setItems(c.favourites);
    EXPECT_EQ(lists.addToFavorites(c.radioRow), c.added);
    EXPECT_EQ(lists.favlist.items(), c.after);
    // The file is written in every case, including those where nothing was added.
    EXPECT_EQ(f.read(List::Favorites), c.after) << "the favourites file is written";
  }
}

TEST(StationLists, DeleteAndClearLeaveTheListsPlaceholderAndWriteTheFile) {
  struct Case {
    List which;
    QStringList before;
    int selected;
    QStringList afterDelete;
    int selectedAfter;
    QString placeholder;
  };
  // Deleting row 1 of two moves the selection to row 0. Deleting the middle of three keeps it at
  // 1, now on "C;c". The advert list keeps its placeholder after a remaining row, as its case
  // shows.
  const Case cases[] = {
      {List::Radio, {"A;a", "B;b"}, 1, {"A;a"}, 0, "No radio"},
      {List::Radio, {"A;a"}, 0, {"No radio"}, 0, "No radio"},
      {List::Favorites, {"A;a", "B;b", "C;c"}, 1, {"A;a", "C;c"}, 1, "No favorites"},
      {List::Waiting, {"T"}, 0, {"No waiting"}, 0, "No waiting"},
      {List::Adverts, {"X", "Y"}, 0, {"Y", "No reklama"}, 0, "No reklama"},
  };
  for (const Case &c : cases) {
    Folder f;
    StationLists lists;
    lists.setFolder(f.root());
    Rows &rows = lists.list(c.which);
    rows.setItems(c.before);
    // Right after setItems no row is selected, so the delete refuses and returns false.
    EXPECT_FALSE(lists.deleteSelected(c.which)) << "no row selected";
    rows.setSelected(c.selected);
    EXPECT_TRUE(lists.deleteSelected(c.which));
    EXPECT_EQ(rows.items(), c.afterDelete);
    EXPECT_EQ(rows.selected(), c.selectedAfter);
    EXPECT_EQ(f.read(c.which), c.afterDelete);
    lists.clear(c.which);
    EXPECT_EQ(rows.items(), QStringList{c.placeholder});
    EXPECT_EQ(f.read(c.which), QStringList{c.placeholder});
  }
}

TEST(StationLists, EditsFindsSortsAndDragsActOnTheRowsAndSay) {
  Folder f;
  StationLists lists;
  lists.setFolder(f.root());
  QSignalSpy changed(&lists, &StationLists::changed);
  QSignalSpy selected(&lists, &StationLists::selectionChanged);

  lists.storeStation(1, "Beta; two", "http://b/;x", true);
  lists.storeStation(1, "alpha", "http://a", true);
  EXPECT_EQ(lists.alllist.items(), (QStringList{"Beta, two;http://b/%3Bx", "alpha;http://a"}));
  EXPECT_EQ(f.read(List::Radio), lists.alllist.items());
  EXPECT_EQ(f.read(List::Favorites), QStringList{}) << "both station lists are written";
  // Each store emits one change signal, and it carries the list it changed.
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed[1][0].value<List>(), List::Radio);

  // Find selects, and says so.
  EXPECT_EQ(lists.find(lists.alllist, "ALP", StationLists::Find::First), 1);
  EXPECT_EQ(lists.alllist.selected(), 1);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<List>(), List::Radio);
  EXPECT_EQ(selected[0][1].toInt(), 1);
  EXPECT_EQ(lists.find(lists.alllist, "zzz", StationLists::Find::First), -1);
  EXPECT_EQ(lists.alllist.selected(), 1) << "no match keeps the selection";

  // An edit replaces the selected row whole.
  lists.storeStation(1, "Alpha", "http://a2", false);
  EXPECT_EQ(lists.alllist.text(1), "Alpha;http://a2");

  lists.sort(List::Radio);
  EXPECT_EQ(lists.alllist.items(), (QStringList{"Alpha;http://a2", "Beta, two;http://b/%3Bx"}));
  // Before the sort, "Alpha" was row 1 and selected; after it, it is row 0 and still selected.
  EXPECT_EQ(lists.alllist.selected(), 0) << "the selection follows its row";
  EXPECT_EQ(f.read(List::Radio), lists.alllist.items());

  // A drag step moves the held row and selects it; the file waits for the release.
  EXPECT_EQ(lists.dragStep(lists.alllist, 0, 1), 1);
  EXPECT_EQ(lists.alllist.items(), (QStringList{"Beta, two;http://b/%3Bx", "Alpha;http://a2"}));
  EXPECT_EQ(lists.alllist.selected(), 1);
  EXPECT_EQ(f.read(List::Radio), (QStringList{"Alpha;http://a2", "Beta, two;http://b/%3Bx"}));

  // Each list says which it is.
  changed.clear();
  for (List which : kAll) lists.list(which).add("x");
  ASSERT_EQ(changed.count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(changed[i][0].value<List>(), kAll[i]);
}

TEST(StationLists, AnAdvertIsListedOnce) {
  StationLists lists;
  lists.reklamalist.setItems({"No reklama"});
  lists.addAdvert("Shop - Sale");
  lists.addAdvert("SHOP - sale");
  // The second advert differs only in case, so it is not added. The placeholder went with the
  // first add.
  EXPECT_EQ(lists.reklamalist.items(), QStringList{"Shop - Sale"});
  EXPECT_TRUE(lists.isAdvert("shop - SALE"));
  // isAdvert compares whole titles, so a leading part does not match.
  EXPECT_FALSE(lists.isAdvert("Shop"));
}

TEST(StationLists, AStationFromElsewhereJoinsOnceByItsUrl) {
  struct Case {
    int number;
    QStringList before;
    QString url;
    int row;
    bool added;
    QStringList after;
  };
  // The third case matches by the URL field alone, ignoring surrounding spaces and case, and
  // returns the existing row. Number 0 has no list, so the result is -1 and nothing is added.
  const Case cases[] = {
      {1, {"No radio"}, "http://new", 0, true, {"New;http://new"}},
      {1, {"Old;http://old", "No radio"}, "http://new", 1, true, {"Old;http://old", "New;http://new"}},
      {2, {"Here; HTTP://NEW "}, "http://new", 0, false, {"Here; HTTP://NEW "}},
      {2, {"No favorites"}, "http://new", 0, true, {"New;http://new"}},
      {0, {}, "http://new", -1, false, {}},
  };
  for (const Case &c : cases) {
    Folder f;
    StationLists lists;
    lists.setFolder(f.root());
    Rows *rows = lists.stationList(c.number);
    if (rows) rows->setItems(c.before);
    bool added = !c.added;
    EXPECT_EQ(lists.addStationUnlessListed(c.number, "New;" + c.url, c.url, &added), c.row);
    EXPECT_EQ(added, c.added);
    if (!rows) continue;
    EXPECT_EQ(rows->items(), c.after);
    // The file is written only when a row was added; otherwise it stays missing.
    EXPECT_EQ(f.read(lists.which(*rows)), c.added ? c.after : QStringList{"<missing>"});
  }
}
