#pragma once
// The rows of zuno.ini ("key;value"), built at exit and read at start-up.
// Pure: no file access here (Rows/textfile do that), no controls.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// What the window hands over at exit.
struct SettingsSnapshot {
  int top = 0, left = 0;
  bool radioVisible = true, favoritesVisible = false, waitingVisible = false;
  int wheel = 100, posAll = 0, posFav = 0;
  QString sleepMinutes = "30", trackDelay = "4000";
  int countPlay = 0, countRec = 0, countStream = 0;
  std::array<bool, 8> sites{true, false, false, false, false, false, false, false};
  QString reconnect = "30";
  int rekVol = 5;
  int mp3Button = 7;  // N of the checked ElRadioButtonN, 1..11
  bool scroll = false, noRecord = false;
  int recordSet = 0;  // 0 none, 1 MP3, 2 FLAC, 3 OGG
  int flacComp = 5, oggComp = 5;
};

// Rows 0..28 in their fixed order and texts; the "recordset" row only when a
// format is chosen (recordSet 1..3): 29 rows with it, 28 without.
QStringList buildSettingsRows(const SettingsSnapshot&);

// What start-up applies; each value only when present and valid.
struct SettingsRead {
  std::optional<int> top, left, wheel, posAll, posFav;
  std::optional<QString> sleepMinutes, trackDelay;
  bool hasExtended = false;  // more than 10 rows: counters, sites, record options, track bars apply
  std::optional<int> countPlay, countRec, countStream;  // countRec negative -> 0
  std::array<std::optional<bool>, 8> sites;
  std::optional<QString> reconnect;
  std::optional<int> rekVol, mp3Button, flacComp, oggComp;
  std::optional<bool> scroll, noRecord;
  std::optional<int> recordSet;
  QString active1, active2, active3;  // field 1 of the three "active" rows in order ("" when missing)
};

// Takes each value from the first row whose key (field 0, exact) matches, so
// rows in the written order, a file without the "recordset" row, shuffled,
// duplicated or foreign rows all read the same way. Numbers must be plain
// decimal 32-bit integers (optional "-"), flags "1" or "0", the MP3 button
// "1".."11", the record set "1".."3"; anything else is skipped. The
// extended values are read only when the file has more than 10 rows.
SettingsRead readSettingsRows(const QStringList& rows);

namespace settingsfile {
// Strict decimal integer: optional '-', digits, fits 32 bits. Surrounding
// blanks are ignored.
std::optional<int> parseInt(QStringView text);
}  // namespace settingsfile
