/*
 * Applies the waiting list's rules to a Rows list. Queuing a new title appends it and drops a
 * placeholder row; taking a title out refills an emptied list with the placeholder.
 */
#include "recording/WaitingList.h"

#include "lists/RowSearch.h"
#include "storage/Placeholders.h"

bool queueWaitingTitle(Rows &rows, const QString &title, bool exactCase) {
  bool found = false;
  if (exactCase) {
    for (int i = 0; i < rows.count() && !found; ++i) found = rows.field(i, 0) == title;
  } else {
    found = firstRowNamed(rows, title) >= 0;
  }
  if (found) return true;
  rows.add(title);
  // Searches from the end, and only one placeholder row is removed.
  for (int i = rows.count() - 1; i >= 0; --i) {
    if (rows.text(i) == placeholder::waiting) {
      rows.remove(i);
      break;
    }
  }
  return false;
}

bool takeWaitingTitle(Rows &rows, const QString &title) {
  const int found = lastRowNamed(rows, title);
  if (found < 0) return false;
  rows.remove(found);
  if (rows.count() == 0) rows.add(placeholder::waiting);
  return true;
}
