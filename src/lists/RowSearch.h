#pragma once
// Finding list rows by name: field 0 of a row (a station's display name, a
// waiting title, an advert title) compared as a whole text with letter case
// ignored, as every list of the program compares names. Placeholder rows are
// ordinary rows here.
#include <QString>

#include "storage/Rows.h"

// The first row whose field 0 equals name (case ignored), or -1.
int firstRowNamed(const Rows &rows, const QString &name);
// The last such row, or -1.
int lastRowNamed(const Rows &rows, const QString &name);
