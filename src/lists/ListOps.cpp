#include "lists/ListOps.h"

#include <QStringView>

namespace lists {

namespace {

// Field 0 of a row, without copying it.
QStringView nameOf(const QString &row, QChar sep) {
  const qsizetype at = row.indexOf(sep);
  return at < 0 ? QStringView(row) : QStringView(row).left(at);
}

// Substring match with letter case ignored. The needle comes lower-cased;
// Qt's case-insensitive search folds both sides, which for the letters of
// any station name (Latin, Cyrillic, Greek, ...) is the same as lowering them.
bool nameContains(const Rows &rows, int row, const QString &lowered) {
  return nameOf(rows.items().at(row), rows.separator()).contains(lowered, Qt::CaseInsensitive);
}

bool searchable(const Rows &rows, const QString &text) { return !text.isEmpty() && rows.count() >= 2; }

bool isControl(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

}  // namespace

int findFirst(const Rows &rows, const QString &text) {
  if (!searchable(rows, text)) return -1;
  const QString lowered = text.toLower();
  for (int i = 0; i < rows.count(); ++i)
    if (nameContains(rows, i, lowered)) return i;
  return -1;
}

int findNext(const Rows &rows, const QString &text) {
  if (!searchable(rows, text)) return -1;
  const int sel = rows.selected();
  if (sel == rows.count() - 1) return -1;
  const QString lowered = text.toLower();
  for (int i = sel < 0 ? 0 : sel + 1; i < rows.count(); ++i)
    if (nameContains(rows, i, lowered)) return i;
  return -1;
}

int findPrevious(const Rows &rows, const QString &text) {
  if (!searchable(rows, text)) return -1;
  const int sel = rows.selected();
  if (sel <= 0) return -1;
  const QString lowered = text.toLower();
  for (int i = sel - 1; i >= 0; --i)
    if (nameContains(rows, i, lowered)) return i;
  return -1;
}

bool deleteRow(Rows &rows, int row, const QString &placeholder, int minRows) {
  if (row < 0 || row >= rows.count()) return false;
  rows.remove(row);
  if (rows.count() < minRows) rows.add(placeholder);
  rows.setSelected(row == rows.count() ? row - 1 : row);
  return true;
}

void clearTo(Rows &rows, const QString &placeholder) { rows.setItems({placeholder}); }

int removeRowsNamedExactly(Rows &rows, const QString &text) {
  int removed = 0;
  for (int i = rows.count() - 1; i >= 0; --i) {
    if (rows.field(i, 0) == text) {
      rows.remove(i);
      ++removed;
    }
  }
  return removed;
}

bool addToFavorites(Rows &favorites, const QString &line) {
  const QString lowered = line.toLower();
  bool present = false;
  for (const QString &row : favorites.items())
    if (row.toLower() == lowered) {
      present = true;
      break;
    }
  if (!present) favorites.add(line);
  removeRowsNamedExactly(favorites, QStringLiteral("No favorites"));
  return !present;
}

int dragTargetRow(int y, int rowHeight, int topRow) { return y / rowHeight + topRow; }

int dragStep(Rows &rows, int held, int target) {
  if (held < 0 || held >= rows.count()) return held;
  if (target == held || target < 0 || target >= rows.count()) return held;
  rows.move(held, target);
  return target;
}

QString storableName(const QString &name) {
  QString out = name;
  for (QChar &c : out) {
    if (c == QLatin1Char(';')) c = QLatin1Char(',');
    else if (isControl(c)) c = QLatin1Char(' ');
  }
  return out;
}

QString storableUrl(const QString &url) {
  QString out;
  out.reserve(url.size());
  for (QChar c : url) {
    if (c == QLatin1Char(';')) out += QLatin1String("%3B");
    else if (!isControl(c)) out += c;
  }
  return out;
}

QString stationEntry(const QString &name, const QString &url) {
  return storableName(name) + QLatin1Char(';') + storableUrl(url);
}

QString storableTitle(const QString &title) {
  QString out = title;
  for (QChar &c : out)
    if (isControl(c)) c = QLatin1Char(' ');
  return out;
}

}  // namespace lists
