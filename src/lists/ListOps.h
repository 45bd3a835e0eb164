#pragma once
// Operations on the station lists, the waiting list and the advert list that
// need no widget: finding rows, deleting with a placeholder, clearing,
// copying a station into the favourites, dragging a row, and building the
// text of a station entry so that it stays one line of two fields.
//
// Texts are compared with letter case ignored: both sides lower-cased, with
// the find's substring match ignoring case the same way. Placeholder rows
// ("No radio", ...) are ordinary rows here.
#include <QString>

#include "storage/Rows.h"

namespace lists {

// Find first: the first row (from row 0) whose field 0 contains text, letter
// case ignored. -1 (nothing to select) when text is empty, the list has fewer
// than 2 rows, or no row matches.
int findFirst(const Rows &rows, const QString &text);
// Find next: from the row after the selected one (row 0 when none is
// selected) down to the last row; -1 when the selected row is the last, or
// under the conditions of findFirst. No wrap-around.
int findNext(const Rows &rows, const QString &text);
// Find previous: from the row before the selected one up to row 0; -1 when
// row 0 or no row is selected, or under the conditions of findFirst.
int findPrevious(const Rows &rows, const QString &text);

// Deletes row `row` and selects the row that took its place (the new last
// row when the deleted row was the last). When fewer than minRows rows
// remain, the placeholder row is appended first. Out of range: nothing
// happens. Returns whether a row was deleted.
bool deleteRow(Rows &rows, int row, const QString &placeholder, int minRows = 1);

// Every row goes; the placeholder row stays alone, unselected.
void clearTo(Rows &rows, const QString &placeholder);

// Removes every row whose field 0 is exactly text (a placeholder), from the
// last row up. Returns how many went.
int removeRowsNamedExactly(Rows &rows, const QString &text);

// ADD TO FAVORITES: appends the whole station line unless a favourites row
// equals it as a whole (letter case ignored), then drops every
// "No favorites" row. Returns whether the line was appended.
bool addToFavorites(Rows &favorites, const QString &line);

// The row under a pointer at y pixels from the top of a view's rows
// (negative above them): y / rowHeight truncated toward zero, plus the first
// visible row.
int dragTargetRow(int y, int rowHeight, int topRow);
// One step of a drag: moves the held row to target when target differs from
// it and lies within the rows. Returns the held row afterwards.
int dragStep(Rows &rows, int held, int target);

// The parts of a station entry as they may be stored: one line, fields
// separated by ";". A name keeps its text with ";" turned into "," and
// control characters (line breaks, tabs, ...) into blanks; a URL loses its
// control characters and carries ";" percent-encoded ("%3B", which servers
// read as the same path).
QString storableName(const QString &name);
QString storableUrl(const QString &url);
// name + ";" + URL, both storable.
QString stationEntry(const QString &name, const QString &url);
// A title for the waiting or advert list: one line, no control characters.
QString storableTitle(const QString &title);

}  // namespace lists
