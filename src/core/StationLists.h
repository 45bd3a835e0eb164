#pragma once
// The four lists of the program and their files: the radio list (alllist,
// data/alllist.ini), the favourites (favlist, data/favlist.ini), the waiting
// list of titles to record (waitlist, data/waiting.ini) and the advert list
// (reklamalist, data/reklama.ini).
//
// Promises:
//  - load() reads the four files below the application folder. A file that
//    exists but cannot be read leaves its list as it was, is told once by
//    message() with the exact text of the program, and is never replaced by a
//    save (the text file layer refuses to write over a file it could not
//    read) until a later read of it succeeds. A missing file is no error.
//  - Every save goes through the safe replacing write (storage/TextFile):
//    save() in the background, in the order asked; saveNow() before it
//    returns (at exit). A failed save is reported by the text file layer's
//    write observer, which the program owns.
//  - The rules on rows live here, not in a view: find, store an edited or a
//    new station, delete with the list's placeholder, clear, sort, move by
//    drag, add to favourites without duplicates, queue a title on the waiting
//    list (QueueTitle) and take it off again, list an advert once. The verbs
//    that change a list save its file as the program always did; QueueTitle
//    and addAdvert save nothing (their callers decide when).
//  - changed(list) follows every change of a list's rows, selectionChanged
//    every change of its selected row; the rows themselves (Rows) also signal
//    each change in detail, which is what the list views follow.
//
// Which list a view shows (radio, favourites, waiting) is the window's
// state: verbs that depend on it take the list as an argument.
//
// Called by the window's handlers, the recorders (the waiting list), the
// playlist import (the radio list) and tests; everything on the UI thread.
// Background saves copy the rows first, so the lists may change meanwhile.
#include <QObject>
#include <QString>

#include "storage/Rows.h"

namespace core {

class StationLists : public QObject {
  Q_OBJECT
 public:
  enum class List { Radio, Favorites, Waiting, Adverts };
  Q_ENUM(List)
  enum class Find { First, Next, Previous };
  Q_ENUM(Find)

  // The files, relative to the application folder.
  static constexpr const char *kAllListFile = "data/alllist.ini";
  static constexpr const char *kFavListFile = "data/favlist.ini";
  static constexpr const char *kWaitListFile = "data/waiting.ini";
  static constexpr const char *kReklamaListFile = "data/reklama.ini";

  explicit StationLists(QObject *parent = nullptr);

  Rows alllist{QChar(';')};      // the radio list: "name;URL[;...;text mode]"
  Rows favlist{QChar(';')};      // the favourites, rows as in alllist
  Rows waitlist{QChar(';')};     // titles to record, or "No waiting"
  Rows reklamalist{QChar(';')};  // advert titles, or "No reklama"

  // The application folder (ending in '/') the files are below.
  void setFolder(const QString &appDir) { folder_ = appDir; }
  QString folder() const { return folder_; }

  // Reads the four files (see above), then selects the first row of each
  // station list.
  void load();

  Rows &list(List which);
  // The radio list for 1, the favourites for 2, else null.
  Rows *stationList(int number);
  // The file of a list, relative to the folder.
  static const char *fileOf(List which);
  // The row an emptied list holds ("No radio", ...).
  static QString placeholderOf(List which);
  // Which list these rows are; rows of no list count as the waiting list.
  List which(const Rows &rows) const;

  // Writes a list's file in the background.
  void save(List which);
  void save(const Rows &rows) { save(which(rows)); }
  // Both station lists in the background (after an edit or a delete).
  void saveStationLists();
  // Writes a list's file before returning.
  bool saveNow(List which);
  // Both station lists before returning.
  void saveStationListsNow();

  // Selects the row the find gives for text (field 0 contains it, letter
  // case ignored); no match keeps the selection. Returns the row or -1.
  int find(Rows &rows, const QString &text, Find how);

  // The line editor's SAVE on station list `number` (1 radio, 2 favourites,
  // else none): a new station goes to the end; an edited one replaces the
  // selected row whole (appended when none is selected). Both station list
  // files are written either way.
  void storeStation(int number, const QString &name, const QString &url, bool asNew);

  // DELETE LINE on the selected row of a list: the row that took its place
  // is selected; an emptied list (the advert list: one left with fewer than
  // two rows) gets its placeholder. Saves the waiting list, the advert list,
  // or both station lists. False (nothing saved) when no row is selected.
  bool deleteSelected(List which);
  // Every row goes, the placeholder stays alone; the file is written.
  void clear(List which);
  // Ascending, letter case ignored; the file is written.
  void sort(List which);
  // One step of a drag in move mode: the held row goes to target (when it
  // lies within the rows) and is selected. Returns the held row afterwards.
  // Nothing is saved until the drag ends (save()).
  int dragStep(Rows &rows, int held, int target);

  // A station from elsewhere (the directory) joins station list `number`
  // unless a row there has its URL (blanks around and letter case ignored):
  // appended, the list's placeholder rows go, the file is written. Returns
  // the row that holds the URL afterwards (-1 for no station list); *added
  // tells whether it was appended.
  int addStationUnlessListed(int number, const QString &row, const QString &url, bool *added = nullptr);
  // The row of station list `number` whose URL (field 1) is url, blanks
  // around and letter case ignored; -1 when none.
  int rowWithUrl(int number, const QString &url);

  // ADD TO FAVORITES: the radio list's row is copied whole unless the
  // favourites hold it (letter case ignored); "No favorites" goes. The
  // favourites file is written. Returns whether the row was added.
  bool addToFavorites(int radioRow);

  // Puts a title on the waiting list unless a row there has it (letter case
  // ignored, or exact with exactCase), then drops a "No waiting" row.
  // *wasQueued tells whether it was there already. Saves nothing.
  void QueueTitle(const QString &title, bool *wasQueued = nullptr, bool exactCase = false);
  // A wanted title recorded (or heard before): its last row leaves the
  // waiting list, an emptied list gets "No waiting", and the file is written.
  // False (nothing written) when no row has the title.
  bool takeWaitingTitle(const QString &title);

  // REKLAMA: the title is listed once (letter case ignored), "No reklama"
  // rows go. Saves nothing (the advert file is written by its page and at exit).
  void addAdvert(const QString &title);
  // Whether a title is on the advert list (letter case ignored).
  bool isAdvert(const QString &title) const;

 signals:
  void changed(core::StationLists::List which);
  void selectionChanged(core::StationLists::List which, int row);
  // Text for the user (an unreadable list file).
  void message(const QString &text);

 private:
  void watch(Rows &rows, List which);

  QString folder_;
};

}  // namespace core
