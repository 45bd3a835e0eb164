/*
 * Whole-name lookups in field 0 of Rows. Case is ignored by lowering both sides, and the query is
 * lowered once per call.
 */
#include "lists/RowSearch.h"

namespace {
// This is exact equality after lowering, not the substring match of the lists finds.
bool named(const Rows &rows, int row, const QString &lowered) { return rows.field(row, 0).toLower() == lowered; }
}  // namespace

int firstRowNamed(const Rows &rows, const QString &name) {
  const QString lowered = name.toLower();
  for (int i = 0; i < rows.count(); ++i)
    if (named(rows, i, lowered)) return i;
  return -1;
}

int lastRowNamed(const Rows &rows, const QString &name) {
  const QString lowered = name.toLower();
  for (int i = rows.count() - 1; i >= 0; --i)
    if (named(rows, i, lowered)) return i;
  return -1;
}
