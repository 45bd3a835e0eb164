/*
 * Widget-free list operations over Rows: case-insensitive find in field 0, deletion that keeps a
 * placeholder and a valid selection, merging into favourites, drag moves, and turning names, URLs
 * and titles into single-line entries. The three finds share NameMatcher, built once per call and
 * only after searchable() has ruled out empty text. The storable helpers share isControl, so names
 * and titles blank the same characters that URLs drop.
 */
#include "lists/ListOps.h"

#include <QStringView>
#include <bitset>

namespace lists {

namespace {

// Field 0 of a row, without copying it.
QStringView nameOf(const QString &row, QChar sep) {
  // Without a separator the whole row is the name.
  const qsizetype at = row.indexOf(sep);
  return at < 0 ? QStringView(row) : QStringView(row).left(at);
}

// Substring search in names with letter case ignored, as Qt's
// case-insensitive comparison folds letters (for the letters of any station
// name, Latin, Cyrillic, Greek, ..., the same as lowering them). A name is
// only compared where one of its characters folds to the needle's first
// character; those characters are marked in a table once per search, so the
// scan of a long list costs a table look-up per character.
class NameMatcher {
 public:
  // needle_ is never empty here, because every caller checks searchable() first. The loop visits
  // all 65536 UTF-16 units once; for "Rock", every unit folding to 'r' is marked, 'r' and 'R'
  // among them.
  explicit NameMatcher(const QString &text) : needle_(text.toLower()) {
    const char16_t first = QChar::toCaseFolded(needle_.at(0).unicode());
    for (char32_t c = 0; c <= 0xFFFF; ++c)
      if (QChar::toCaseFolded(c) == first) starts_.set(c);
  }
  bool in(const QString &row, QChar sep) const {
    const QStringView name = nameOf(row, sep);
    const qsizetype n = needle_.size();
    const QChar *d = name.data();
    // When the name is shorter than the needle, last is negative and the loop never runs, so
    // sliced() stays within the name.
    for (qsizetype i = 0, last = name.size() - n; i <= last; ++i)
      if (starts_.test(d[i].unicode()) && name.sliced(i, n).compare(needle_, Qt::CaseInsensitive) == 0) return true;
    return false;
  }

 private:
  QString needle_;
  std::bitset<0x10000> starts_;
};

// This also guards NameMatcher, which reads the first character of the text.
bool searchable(const Rows &rows, const QString &text) { return !text.isEmpty() && rows.count() >= 2; }

bool isControl(QChar c) {
  const char16_t u = c.unicode();
  // C0 controls, DEL, the C1 range, and U+2028/U+2029, which break lines just as LF does.
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

}  // namespace

int findFirst(const Rows &rows, const QString &text) {
  if (!searchable(rows, text)) return -1;
  const NameMatcher match(text);
  for (int i = 0; i < rows.count(); ++i)
    if (match.in(rows.items().at(i), rows.separator())) return i;
  return -1;
}

int findNext(const Rows &rows, const QString &text) {
  if (!searchable(rows, text)) return -1;
  const int sel = rows.selected();
  if (sel == rows.count() - 1) return -1;
  const NameMatcher match(text);
  // With no selection (-1) the scan starts at row 0.
  for (int i = sel < 0 ? 0 : sel + 1; i < rows.count(); ++i)
    if (match.in(rows.items().at(i), rows.separator())) return i;
  return -1;
}

int findPrevious(const Rows &rows, const QString &text) {
  if (!searchable(rows, text)) return -1;
  const int sel = rows.selected();
  if (sel <= 0) return -1;
  const NameMatcher match(text);
  for (int i = sel - 1; i >= 0; --i)
    if (match.in(rows.items().at(i), rows.separator())) return i;
  return -1;
}

bool deleteRow(Rows &rows, int row, const QString &placeholder, int minRows) {
  if (row < 0 || row >= rows.count()) return false;
  rows.remove(row);
  // The placeholder is appended before the selection is set, so the index chosen below always
  // names an existing row.
  if (rows.count() < minRows) rows.add(placeholder);
  // Deleting row 2 of three leaves two rows, row == count, so row 1 is selected. Deleting the only
  // row with minRows 1 leaves none; the placeholder makes one, and row 0 is selected.
  rows.setSelected(row == rows.count() ? row - 1 : row);
  return true;
}

void clearTo(Rows &rows, const QString &placeholder) { rows.setItems({placeholder}); }

int removeRowsNamedExactly(Rows &rows, const QString &text) {
  int removed = 0;
  // Walking from the last row up keeps the indices of rows not yet visited valid while rows are
  // removed.
  for (int i = rows.count() - 1; i >= 0; --i) {
    if (rows.field(i, 0) == text) {
      rows.remove(i);
      ++removed;
    }
  }
  return removed;
}

bool addToFavorites(Rows &favorites, const QString &line) {
  // Whole lines are compared, so the same name with another URL is appended as a new row.
  const QString lowered = line.toLower();
  bool present = false;
  for (const QString &row : favorites.items())
    if (row.toLower() == lowered) {
      present = true;
      break;
    }
  if (!present) favorites.add(line);
  // This runs whether or not the line was appended, so a leftover placeholder goes either way.
  removeRowsNamedExactly(favorites, QStringLiteral("No favorites"));
  return !present;
}

// Division truncates toward zero, so any y from -(rowHeight-1) to rowHeight-1 gives topRow.
// rowHeight must not be 0.
int dragTargetRow(int y, int rowHeight, int topRow) { return y / rowHeight + topRow; }

int dragStep(Rows &rows, int held, int target) {
  if (held < 0 || held >= rows.count()) return held;
  if (target == held || target < 0 || target >= rows.count()) return held;
  // Returning target lets the caller pass the moved row as held on the next step.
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
    // ';' is encoded rather than dropped, so the separator cannot appear in the address. Control
    // characters are dropped, not blanked.
    if (c == QLatin1Char(';')) out += QLatin1String("%3B");
    else if (!isControl(c)) out += c;
  }
  return out;
}

QString stationEntry(const QString &name, const QString &url) {
  // Both parts lose every ';', so the only one in the result is the separator and the entry splits
  // into exactly two fields.
  return storableName(name) + QLatin1Char(';') + storableUrl(url);
}

QString storableTitle(const QString &title) {
  QString out = title;
  // Unlike storableName, ';' stays.
  for (QChar &c : out)
    if (isControl(c)) c = QLatin1Char(' ');
  return out;
}

}  // namespace lists
