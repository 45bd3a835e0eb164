#pragma once
// The program's own settings, beside zuno.ini in kestrova.ini: settings that
// zuno.ini has no row for (zuno.ini keeps its rows exactly as they were).
//
// The file holds "key=value" lines (UTF-8 with a byte-order mark, CR LF, as
// every list file); keys are case-sensitive, the first "=" splits, lines
// without "=" and keys this program does not know are kept as they are and
// written back, so an older or newer program loses nothing. Values are plain
// text on one line: setValue replaces line breaks and control characters by
// spaces.
//
// Every key the program uses, with its default, is named in the Keys
// namespace below; readers use the typed getters with that default.
//
// Owned by the window (loaded in FormCreate, saved at shut-down); used on the
// UI thread only. Saving goes through textfile::writeLines, so a failed save
// is reported like any other file and a file that could not be read is never
// replaced.
#include <QString>
#include <QStringList>

namespace programsettings {
// "1"/"0" flags, default in brackets.
inline constexpr const char *kDetectUtf8Titles = "detectUtf8Titles";      // [1] UTF-8 titles of stations without a text mode
inline constexpr const char *kTitleNotifications = "titleNotifications";  // [0] a desktop notification on each title change
inline constexpr const char *kTrayIcon = "trayIcon";                      // [0] an icon in the system tray
inline constexpr const char *kDirectoryUrl = "directoryUrl";              // [""] the station directory's base address ("" = discover)
inline constexpr const char *kDirectoryClicks = "directoryClicks";        // [0] tell the directory which station was played
inline constexpr const char *kCutAtSilence = "cutAtSilence";              // [0] cut tracks at the silence between songs
}  // namespace programsettings

class ProgramSettings {
 public:
  // The file's name, beside zuno.ini in the application folder.
  static QString fileName() { return QStringLiteral("kestrova.ini"); }

  // Reads path; a missing file leaves every value at its default. Returns
  // false (values at their defaults) when the file exists but could not be
  // read; reason then says why. A file that could not be read is never
  // replaced by save() during this run.
  bool load(const QString &path, QString *reason = nullptr);

  // Writes every value back (unknown lines kept); false when the write
  // failed (textfile::lastWriteError says why). Writes only when a value
  // changed since load or the last save, or when force is true.
  bool save(const QString &path, bool force = false);

  QString value(const char *key, const QString &fallback = QString()) const;
  bool flag(const char *key, bool fallback) const;
  int number(const char *key, int fallback) const;

  void setValue(const char *key, const QString &value);
  void setFlag(const char *key, bool on) { setValue(key, on ? QStringLiteral("1") : QStringLiteral("0")); }
  void setNumber(const char *key, int n) { setValue(key, QString::number(n)); }

  bool changed() const { return changed_; }
  // The lines as save() writes them.
  QStringList lines() const { return lines_; }

 private:
  int find(const QString &key) const;
  QStringList lines_;
  bool changed_ = false;
};
