#pragma once
// The program's settings as one typed value: what the settings pages edit and
// what every part that depends on a setting reads (the recorders' formats and
// encoder options, the track delay, the watchdog's and the sleep timer's
// times, the advert volume, the search sites, the proxy). No part reads a
// setting back from a control or from a timer's interval.
//
// Promises:
// - zuno.ini is read and written as it always was: read() takes the values
//   out of its rows with the rules of storage/SettingsFile.h (each value only
//   when present and valid, the extended ones only in files of more than 10
//   rows), and rows() gives back the same rows, byte for byte. Values a track
//   bar could not show are clamped into its range as the bar clamps them
//   (advert volume 0..100, FLAC compression 0..8, Ogg quality 0..10).
// - The three edit boxes (sleep minutes, track delay, reconnect seconds) keep
//   the text as typed, which is what zuno.ini stores; beside it the value in
//   effect: the last text that was a number from 1 to the largest that still
//   fits a timer interval. A larger number changes nothing and its setter
//   returns the message the user is told; 0, an empty or a garbled text
//   change nothing and say nothing.
// - The three format choices exclude each other: at most one is chosen.
// - The settings of kestrova.ini (storage/ProgramSettings.h) are reached here
//   too, through typed getters and setProgramFlag/setProgramValue.
// - changed(field) follows every setter or read() that changed something,
//   once, after the value holds the change; a setter given what the value
//   holds already emits nothing.
//
// Not settings, and not here: the counters, the volume wheel and the list
// selections (zuno.ini rows of their own owners, handed to rows() at exit).
//
// Owned by the window for now; created, used and signalling on the UI thread.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "recording/OutputNames.h"
#include "storage/ProgramSettings.h"
#include "storage/SettingsFile.h"

namespace core {

struct SettingsValue {
  // Recording (the OTHER SETTING page).
  std::optional<RecordFormat> format;  // the one chosen format, or none
  bool noRecord = false;               // NO RECORD: recording switched off
  int mp3Button = 7;                   // the checked MP3 rate button, 1..11
  int flacCompression = 5;             // 0..8
  int oggQuality = 5;                  // 0..10

  // The advert volume in percent, 0..100 (REKLAMA page).
  int advertVolume = 5;

  // The search sites 1..8 (NET SETTING page), [0] is site 1.
  std::array<bool, 8> searchSites{true, false, false, false, false, false, false, false};

  // The title scrolls (LIST SETTING page).
  bool scroll = false;

  // The edits as typed, and the values in effect.
  QString sleepMinutesText = QStringLiteral("30");
  int sleepMinutes = 30;
  QString trackDelayText = QStringLiteral("4000");
  int trackDelayMs = 4000;
  QString reconnectText = QStringLiteral("30");
  int reconnectSeconds = 30;

  // The proxy address as typed, and whether to connect directly instead.
  // Not stored in any file.
  QString proxy;
  bool directConnection = false;

  // As zuno.ini held them when it was read (nullopt / "" when it did not):
  // the window's top and left, and field 1 of the three "active" rows.
  std::optional<int> top, left;
  std::array<QString, 3> activeRows;

  // The formats to record, in the order MP3, FLAC, OGG (at most one).
  std::vector<RecordFormat> formats() const;
  // The encoder options of the chosen rate, compression and quality.
  RecordOptions recordOptions() const;

  bool operator==(const SettingsValue &) const = default;
};

// The answer of an edit's setter: whether the text became the value in
// effect, and what the user is told ("" for nothing).
struct SettingsEdit {
  bool applied = false;
  QString message;
};

// The largest edit values whose intervals still fit a timer (a 32-bit
// number of milliseconds; the track delay also plus 200 ms for the advert
// volume's timer).
inline constexpr qint64 kMaxSleepMinutes = 2147483647LL / 60000;
inline constexpr qint64 kMaxReconnectSeconds = 2147483647LL / 1000;
inline constexpr qint64 kMaxTrackDelayMs = 2147483647LL - 200;

// The number an edit's text holds: a whole number of 0 or more, else nullopt
// (empty, garbled, negative, beyond 64 bits).
std::optional<qint64> settingsEditNumber(const QString &text);
// "Слишком большое значение. Можно не больше <max> <unit>." (the unit ends
// with its own full stop: "мин.", so the text ends "мин..", as it always did).
QString settingsTooLargeMessage(qint64 max, const QString &unit);

class Settings : public QObject {
  Q_OBJECT
 public:
  enum class Field {
    Recording,     // format, no-record, MP3 rate, FLAC compression, Ogg quality
    AdvertVolume,
    SearchSites,
    Scroll,
    SleepMinutes,
    TrackDelay,
    Reconnect,
    Proxy,         // proxy address or direct connection
    Program,       // a kestrova.ini value
    All            // read(): anything may have changed
  };
  Q_ENUM(Field)

  explicit Settings(QObject *parent = nullptr);

  const SettingsValue &value() const { return value_; }

  // ---- zuno.ini ------------------------------------------------------------
  // Takes the settings out of the file's rows; what is absent or invalid
  // keeps its value. Returns everything the rows held, for the values other
  // owners apply (counters, volume wheel, list selections).
  SettingsRead read(const QStringList &rows);
  // The rows to write: s with its settings filled in from the value; the
  // caller fills in the rest (window position, lists shown, volume wheel,
  // selections, counters).
  QStringList rows(SettingsSnapshot s) const;

  // ---- Setters (the settings pages' handlers call them) ---------------------
  // Chooses format f (the others go) or, with on false, drops it when chosen.
  void setRecordFormat(RecordFormat f, bool on);
  void setNoRecord(bool on);
  void setMp3Button(int n);  // 1..11; other numbers are ignored
  void setFlacCompression(int level);
  void setOggQuality(int quality);
  void setAdvertVolume(int percent);
  void setSearchSite(int number, bool on);  // 1..8; other numbers are ignored
  void setScroll(bool on);
  // The edits: the text is kept as it is; see the contract above. Every call
  // judges the text, also when it is what the value holds already.
  SettingsEdit setSleepMinutesText(const QString &text);
  SettingsEdit setTrackDelayText(const QString &text);
  SettingsEdit setReconnectText(const QString &text);
  void setProxy(const QString &address);
  void setDirectConnection(bool on);

  // ---- kestrova.ini ---------------------------------------------------------
  // The file itself (load and save, keys without a getter here).
  ProgramSettings &program() { return program_; }
  const ProgramSettings &program() const { return program_; }
  bool detectUtf8Titles() const { return program_.flag(programsettings::kDetectUtf8Titles, true); }
  bool titleNotifications() const { return program_.flag(programsettings::kTitleNotifications, false); }
  bool trayIcon() const { return program_.flag(programsettings::kTrayIcon, false); }
  bool cutAtSilence() const { return program_.flag(programsettings::kCutAtSilence, false); }
  bool directoryClicks() const { return program_.flag(programsettings::kDirectoryClicks, false); }
  QString directoryUrl() const { return program_.value(programsettings::kDirectoryUrl).trimmed(); }
  void setProgramFlag(const char *key, bool on);
  void setProgramValue(const char *key, const QString &value);

 signals:
  void changed(core::Settings::Field field);

 private:
  SettingsEdit setEdit(QString SettingsValue::*text, int SettingsValue::*effective, const QString &typed, qint64 max,
                       const QString &unit, Field field);
  void update(const SettingsValue &next, Field field);

  SettingsValue value_;
  ProgramSettings program_;
};

}  // namespace core
