#pragma once
// The waiting list's rules on its rows: field 0 of a row is a title; the
// placeholder "No waiting" stands for an empty list and is recognised exactly.
// Nothing here saves the list: the callers do.
#include <QString>

#include "storage/Rows.h"

// Appends `title` unless a row's field 0 already equals it (letter case
// ignored, or exact when exactCase), then drops the last placeholder row.
// Returns whether the title was there already.
bool queueWaitingTitle(Rows &rows, const QString &title, bool exactCase = false);

// A title heard again from its beginning: removes the last row whose field 0
// equals it (case ignored); an emptied list gets the placeholder. Returns
// whether a row was found.
bool takeWaitingTitle(Rows &rows, const QString &title);
