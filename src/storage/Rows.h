#pragma once
// Rows of text with separator-delimited fields and one selected row (or
// none, -1). One type backs the visible list views (through RowsModel) and
// the hidden working lists.
//
// Every change emits a pair of signals: an "about to" signal before the
// rows change and the matching signal after, so a model can bracket the
// change correctly. When a change moves or drops the selected row,
// selectedChanged follows the change signal.
#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

class Rows : public QObject {
  Q_OBJECT
 public:
  explicit Rows(QChar separator = QChar(';'), QObject* parent = nullptr);

  QChar separator() const { return sep_; }
  int count() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.isEmpty(); }
  const QStringList& items() const { return items_; }

  QString text(int row) const;  // empty when out of range
  void setText(int row, const QString& text);  // out of range: nothing happens
  void setItems(const QStringList& items);     // replaces all; selection -> -1

  void add(const QString& text);
  void insert(int row, const QString& text);  // row clamped to 0..count()
  void remove(int row);                       // out of range: nothing happens
  // Takes the row out and puts it back at index `to` (the rows between shift
  // by one); the selection follows the rows. Out of range: nothing happens.
  void move(int from, int to);
  void clear();  // no rows, selection -1
  // Ascending by the whole row text, locale-aware; rows comparing equal keep
  // their order. The selection follows the selected row's text.
  void sort(Qt::CaseSensitivity cs = Qt::CaseInsensitive);

  int selected() const { return selected_; }
  // Out of range -> -1; emits selectedChanged only when the value changes.
  void setSelected(int row);
  QString selectedText() const { return text(selected_); }

  // Field n (from 0) of a row; beyond the end of the line (or of the list): "".
  QString field(int row, int n) const;
  // Filler rule: appends separators so that the value lands in field n;
  // later fields are kept. Out-of-range row: nothing happens.
  void setField(int row, int n, const QString& value);

  // Replaces the rows by the file's lines (textfile::readLines). A missing or
  // unreadable file returns false and leaves the rows unchanged.
  bool load(const QString& path);
  // Writes every row (textfile::writeLines); false when it could not. Waits
  // first for the background writes (below), so it is never overtaken.
  bool save(const QString& path) const;
  // Writes the rows as they are now on a background thread and returns at
  // once. Writes happen in the order asked; a write still waiting is replaced
  // by a newer one of the same path.
  void saveInBackground(const QString& path) const;
  // Returns when every background write has finished.
  static void waitForBackgroundSaves();

  // Case-insensitive whole-text search; -1 when no row matches.
  int indexOf(const QString& text, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

  static QString fieldOf(const QString& line, QChar sep, int n);
  static QString withField(const QString& line, QChar sep, int n, const QString& value);

 signals:
  void aboutToReset();
  void reset();
  void rowChanged(int row);
  void aboutToInsert(int first, int last);
  void inserted(int first, int last);
  void aboutToRemove(int first, int last);
  void removed(int first, int last);
  void aboutToMove(int from, int to);
  void moved(int from, int to);
  void selectedChanged(int row);

 private:
  void replaceAll(QStringList items, int newSelected);
  void updateSelected(int row);

  QChar sep_;
  QStringList items_;
  int selected_ = -1;
};
