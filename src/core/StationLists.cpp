/*
 * Keeps the program's four row lists and ties each one to a file below the application folder
 * (fileOf) and to the row an emptied list gets (placeholderOf). The constructor routes every Rows
 * signal into changed() or selectionChanged(), tagged with the list it came from. Verbs that
 * change rows work through the lists:: helpers, then save(), which writes in the background;
 * saveNow() writes before returning. Paths are folder_ plus the relative name, so setFolder() has
 * to come before load() and any save.
 */
#include "core/StationLists.h"

#include "lists/ListOps.h"
#include "lists/RowSearch.h"
#include "recording/WaitingList.h"
#include "storage/Placeholders.h"
#include "storage/TextFile.h"

namespace core {

StationLists::StationLists(QObject *parent) : QObject(parent) {
  watch(alllist, List::Radio);
  watch(favlist, List::Favorites);
  watch(waitlist, List::Waiting);
  watch(reklamalist, List::Adverts);
}

// Each kind of row change (reset, edited text, insert, remove, move) ends up in the same
// changed(which), and `which` is captured by value for each list.
void StationLists::watch(Rows &rows, List which) {
  auto changedNow = [this, which] { emit changed(which); };
  connect(&rows, &Rows::reset, this, changedNow);
  connect(&rows, &Rows::rowChanged, this, changedNow);
  connect(&rows, &Rows::inserted, this, changedNow);
  connect(&rows, &Rows::removed, this, changedNow);
  connect(&rows, &Rows::moved, this, changedNow);
  connect(&rows, &Rows::selectedChanged, this, [this, which](int row) { emit selectionChanged(which, row); });
}

void StationLists::load() {
  const QString kept = QStringLiteral(
      "The list starts empty and the file is kept as it is: changes to this list are not saved until the "
      "file can be read.");
  // Each file is handled on its own: a file that was read replaces its list's rows, and an
  // unreadable one keeps the rows and is reported once. Any other status leaves the list as it was
  // and says nothing.
  for (List which : {List::Radio, List::Favorites, List::Waiting, List::Adverts}) {
    const QString relative = QLatin1String(fileOf(which));
    textfile::ReadResult r = textfile::read(folder_ + relative);
    if (r.status == textfile::ReadStatus::Read)
      list(which).setItems(r.lines);
    else if (r.status == textfile::ReadStatus::Unreadable)
      emit message(relative + QStringLiteral(" could not be read (") + r.reason + QStringLiteral("). ") + kept);
  }
  // Only the two station lists get row 0 selected; the waiting and advert lists keep their
  // selection.
  alllist.setSelected(0);
  favlist.setSelected(0);
}

Rows &StationLists::list(List which) {
  switch (which) {
    case List::Radio: return alllist;
    case List::Favorites: return favlist;
    case List::Waiting: return waitlist;
    case List::Adverts: return reklamalist;
  }
  // Reached only for a value outside the enum; it falls back to the waiting list, as which() does
  // for rows of no list.
  return waitlist;
}

Rows *StationLists::stationList(int number) {
  if (number == 1) return &alllist;
  if (number == 2) return &favlist;
  return nullptr;
}

const char *StationLists::fileOf(List which) {
  switch (which) {
    case List::Radio: return kAllListFile;
    case List::Favorites: return kFavListFile;
    case List::Waiting: return kWaitListFile;
    case List::Adverts: return kReklamaListFile;
  }
  return kWaitListFile;
}

QString StationLists::placeholderOf(List which) {
  switch (which) {
    case List::Radio: return placeholder::radio;
    case List::Favorites: return placeholder::favorites;
    case List::Waiting: return placeholder::waiting;
    case List::Adverts: return placeholder::reklama;
  }
  return placeholder::waiting;
}

StationLists::List StationLists::which(const Rows &rows) const {
  if (&rows == &alllist) return List::Radio;
  if (&rows == &favlist) return List::Favorites;
  if (&rows == &reklamalist) return List::Adverts;
  return List::Waiting;
}

void StationLists::save(List which) { list(which).saveInBackground(folder_ + QLatin1String(fileOf(which))); }

void StationLists::saveStationLists() {
  save(List::Radio);
  save(List::Favorites);
}

bool StationLists::saveNow(List which) { return list(which).save(folder_ + QLatin1String(fileOf(which))); }

void StationLists::saveStationListsNow() {
  saveNow(List::Radio);
  saveNow(List::Favorites);
}

int StationLists::find(Rows &rows, const QString &text, Find how) {
  const int found = how == Find::First  ? lists::findFirst(rows, text)
                    : how == Find::Next ? lists::findNext(rows, text)
                                        : lists::findPrevious(rows, text);
  // The selection moves only on a hit, so a miss (-1) keeps the current row.
  if (found >= 0) rows.setSelected(found);
  return found;
}

void StationLists::storeStation(int number, const QString &name, const QString &url, bool asNew) {
  if (Rows *rows = stationList(number)) {
    const QString entry = lists::stationEntry(name, url);
    // An edited row is replaced whole (its text mode goes).
    if (asNew || rows->selected() < 0) rows->add(entry);
    else rows->setText(rows->selected(), entry);
  }
  // Runs even when number is neither 1 nor 2 and no row changed.
  saveStationLists();
}

bool StationLists::deleteSelected(List which) {
  Rows &rows = list(which);
  if (rows.selected() < 0) return false;
  // The advert list passes 2 as its threshold, so it gets its placeholder once fewer than two rows
  // are left; the other lists pass 1. A refused delete returns false before anything is saved.
  if (!lists::deleteRow(rows, rows.selected(), placeholderOf(which), which == List::Adverts ? 2 : 1)) return false;
  if (which == List::Radio || which == List::Favorites) saveStationLists();
  else save(which);
  return true;
}

void StationLists::clear(List which) {
  lists::clearTo(list(which), placeholderOf(which));
  save(which);
}

void StationLists::sort(List which) {
  list(which).sort();
  save(which);
}

int StationLists::dragStep(Rows &rows, int held, int target) {
  const int now = lists::dragStep(rows, held, target);
  if (now != held) rows.setSelected(now);
  return now;
}

int StationLists::rowWithUrl(int number, const QString &url) {
  const Rows *rows = stationList(number);
  if (!rows) return -1;
  const QString wanted = url.trimmed();
  for (int row = 0; row < rows->count(); ++row)
    if (rows->field(row, 1).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return row;
  return -1;
}

int StationLists::addStationUnlessListed(int number, const QString &row, const QString &url, bool *added) {
  if (added) *added = false;
  Rows *rows = stationList(number);
  if (!rows) return -1;
  // A URL that is already listed returns its row, with *added still false and no save.
  if (const int found = rowWithUrl(number, url); found >= 0) return found;
  rows->add(row);
  const QString placeholderRow = number == 1 ? placeholder::radio : placeholder::favorites;
  // Walks backwards so that removing a row never shifts a row not yet checked. Example: ["No
  // radio"] plus a new row becomes just the new row, and count()-1 is 0.
  for (int i = rows->count() - 1; i >= 0; --i)
    if (rows->field(i, 0) == placeholderRow) rows->remove(i);
  save(*rows);
  if (added) *added = true;
  return rows->count() - 1;
}

bool StationLists::addToFavorites(int radioRow) {
  // The favourites file is written even when the row was a duplicate and nothing was added.
  const bool added = lists::addToFavorites(favlist, alllist.text(radioRow));
  save(List::Favorites);
  return added;
}

void StationLists::QueueTitle(const QString &title, bool *wasQueued, bool exactCase) {
  const bool queued = queueWaitingTitle(waitlist, title, exactCase);
  if (wasQueued) *wasQueued = queued;
}

bool StationLists::takeWaitingTitle(const QString &title) {
  // The :: calls the free function of the same name, not this member.
  if (!::takeWaitingTitle(waitlist, title)) return false;
  save(List::Waiting);
  return true;
}

void StationLists::addAdvert(const QString &title) {
  // The title is added before the placeholder rows go, so a list that held only "No reklama" ends
  // up holding just the title.
  if (firstRowNamed(reklamalist, title) < 0) reklamalist.add(title);
  lists::removeRowsNamedExactly(reklamalist, placeholder::reklama);
}

bool StationLists::isAdvert(const QString &title) const { return firstRowNamed(reklamalist, title) >= 0; }

}  // namespace core
