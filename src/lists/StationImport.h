#pragma once
// Appending imported playlist rows to the radio list, one row per step, so
// the window can show its progress between rows.
//
// Duplicate rule: a row is skipped when some radio row has the same URL
// (field 1), letter case ignored; the rows this import has appended count
// too, and a row without URL is a duplicate of any radio row without one
// (the "No radio" placeholder among them). Otherwise name;URL is appended in
// the letter case of the file (StationEntry rules: one line, two fields).
// The URLs are kept in a hash set, so a step costs the same whatever the
// length of the radio list; when the radio list changes by any other hand
// while the import works (a row deleted, the list cleared or sorted), the
// set is read again from the rows before the next step.
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "lists/Playlist.h"
#include "storage/Rows.h"

namespace lists {

class StationImport {
 public:
  StationImport(Rows &radio, QList<PlaylistRow> rows);
  StationImport(const StationImport &) = delete;
  StationImport &operator=(const StationImport &) = delete;

  int count() const { return static_cast<int>(rows_.size()); }
  bool done() const { return next_ >= count(); }
  int added() const { return added_; }
  // Index of the row the last step handled (-1 before the first step).
  int handled() const { return next_ - 1; }

  // Handles the next row: appends it unless it is a duplicate.
  void step();
  // Every remaining row.
  void run();
  // After the rows: when the radio list holds more than one row, every row
  // named exactly "No radio" goes.
  void finish();

  // "ADD <added> from <handled> TRACK"
  QString statusText() const;

 private:
  void readUrls();

  Rows &radio_;
  QList<PlaylistRow> rows_;
  QSet<QString> urls_;  // lower-cased field 1 of every radio row
  QObject watch_;       // receives the radio list's change signals
  bool stale_ = true;
  bool appending_ = false;
  int next_ = 0;
  int added_ = 0;
};

}  // namespace lists
