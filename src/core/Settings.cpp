/*
 * Keeps one SettingsValue and changes it only through copies. Each setter copies the value,
 * changes one field (clamped or checked), and passes the copy to update(). update() stores the
 * copy and emits changed() with the field's tag only when something differs. read() merges the
 * rows parsed from the file into the current value, and rows() writes the value back into a
 * snapshot the caller supplies. Number edits keep the typed text apart from the number in effect.
 * Program flags and values go to program_ and signal only when the stored line changes.
 */
#include "core/Settings.h"

#include <QtGlobal>

namespace core {

namespace {

// zuno.ini's "recordset" number of a format: 1 MP3, 2 FLAC, 3 OGG.
int recordSetOf(const std::optional<RecordFormat> &f) {
  // No format maps to 0, which formatOfRecordSet turns back into no format.
  if (!f) return 0;
  switch (*f) {
    case RecordFormat::Mp3: return 1;
    case RecordFormat::Flac: return 2;
    case RecordFormat::Ogg: return 3;
  }
  // Reached only by a value outside the enumerators listed above.
  return 0;
}

// Any number other than 1, 2 or 3 (0 included) gives no format.
std::optional<RecordFormat> formatOfRecordSet(int set) {
  if (set == 1) return RecordFormat::Mp3;
  if (set == 2) return RecordFormat::Flac;
  if (set == 3) return RecordFormat::Ogg;
  return std::nullopt;
}

// An edit's text as the value in effect: 1..max, else nothing.
std::optional<int> acceptedEdit(const QString &text, qint64 max) {
  const auto v = settingsEditNumber(text);
  // With max 1000, "1500" and "0" both give nothing, so read() keeps the number already in effect
  // while still storing the text.
  if (!v || *v < 1 || *v > max) return std::nullopt;
  return static_cast<int>(*v);
}

const QString kSeconds = QStringLiteral("сек.");
const QString kMinutes = QStringLiteral("мин.");
const QString kMilliseconds = QStringLiteral("мсек.");

}  // namespace

// Empty text, letters or a number beyond qint64 fail toLongLong; negatives are refused here, and 0
// passes, so callers must reject it themselves.
std::optional<qint64> settingsEditNumber(const QString &text) {
  bool ok = false;
  const qint64 v = text.toLongLong(&ok);
  if (!ok || v < 0) return std::nullopt;
  return v;
}

QString settingsTooLargeMessage(qint64 max, const QString &unit) {
  return QStringLiteral("Слишком большое значение. Можно не больше %1 %2.").arg(max).arg(unit);
}

// The list holds at most the one chosen format.
std::vector<RecordFormat> SettingsValue::formats() const {
  if (!format) return {};
  return {*format};
}

RecordOptions SettingsValue::recordOptions() const {
  RecordOptions o;
  o.mp3Option = mp3OptionOfButton(mp3Button);
  // Any button for which mp3OptionOfButton gives an empty option falls back to 256 kbit/s.
  if (o.mp3Option.isEmpty()) o.mp3Option = QStringLiteral("-b 256");
  o.flacLevel = flacCompression;
  o.oggQuality = oggQuality;
  return o;
}

Settings::Settings(QObject *parent) : QObject(parent) {}

void Settings::update(const SettingsValue &next, Field field) {
  // Equal values emit nothing, so setting a field to what it already holds is silent.
  if (next == value_) return;
  value_ = next;
  emit changed(field);
}

SettingsRead Settings::read(const QStringList &rows) {
  const SettingsRead r = readSettingsRows(rows);
  // Starting from the current value lets fields absent from the file keep what they hold.
  SettingsValue v = value_;
  v.top = r.top;
  v.left = r.left;
  v.activeRows = {r.active1, r.active2, r.active3};
  if (r.sleepMinutes) {
    v.sleepMinutesText = *r.sleepMinutes;
    if (const auto n = acceptedEdit(v.sleepMinutesText, kMaxSleepMinutes)) v.sleepMinutes = *n;
  }
  if (r.trackDelay) {
    v.trackDelayText = *r.trackDelay;
    if (const auto n = acceptedEdit(v.trackDelayText, kMaxTrackDelayMs)) v.trackDelayMs = *n;
  }
  // The extended values are present only in files of more than 10 rows.
  for (int i = 0; i < 8; ++i)
    if (r.sites[i]) v.searchSites[i] = *r.sites[i];
  if (r.reconnect) {
    v.reconnectText = *r.reconnect;
    if (const auto n = acceptedEdit(v.reconnectText, kMaxReconnectSeconds)) v.reconnectSeconds = *n;
  }
  // Out-of-range file values are clamped, e.g. 150 becomes 100.
  if (r.rekVol) v.advertVolume = qBound(0, *r.rekVol, 100);
  if (r.mp3Button) v.mp3Button = *r.mp3Button;
  if (r.scroll) v.scroll = *r.scroll;
  if (r.noRecord) v.noRecord = *r.noRecord;
  // A recordset outside 1..3 clears the format.
  if (r.recordSet) v.format = formatOfRecordSet(*r.recordSet);
  if (r.flacComp) v.flacCompression = qBound(0, *r.flacComp, 8);
  if (r.oggComp) v.oggQuality = qBound(0, *r.oggComp, 10);
  // A whole file read raises a single changed(Field::All).
  update(v, Field::All);
  return r;
}

// The snapshot arrives by value; fields not set below keep what the caller put there.
QStringList Settings::rows(SettingsSnapshot s) const {
  const SettingsValue &v = value_;
  s.sleepMinutes = v.sleepMinutesText;
  s.trackDelay = v.trackDelayText;
  s.sites = v.searchSites;
  s.reconnect = v.reconnectText;
  s.rekVol = v.advertVolume;
  s.mp3Button = v.mp3Button;
  s.scroll = v.scroll;
  s.noRecord = v.noRecord;
  s.recordSet = recordSetOf(v.format);
  s.flacComp = v.flacCompression;
  s.oggComp = v.oggQuality;
  return buildSettingsRows(s);
}

void Settings::setRecordFormat(RecordFormat f, bool on) {
  SettingsValue v = value_;
  // Turning off a format clears it only when it is the chosen one; turning off another leaves the
  // choice as is.
  if (on) v.format = f;
  else if (v.format == f) v.format.reset();
  update(v, Field::Recording);
}

void Settings::setNoRecord(bool on) {
  SettingsValue v = value_;
  v.noRecord = on;
  update(v, Field::Recording);
}

void Settings::setMp3Button(int n) {
  // Numbers outside 1..11 are ignored without a signal.
  if (n < 1 || n > 11) return;
  SettingsValue v = value_;
  v.mp3Button = n;
  update(v, Field::Recording);
}

void Settings::setFlacCompression(int level) {
  SettingsValue v = value_;
  v.flacCompression = qBound(0, level, 8);
  update(v, Field::Recording);
}

void Settings::setOggQuality(int quality) {
  SettingsValue v = value_;
  v.oggQuality = qBound(0, quality, 10);
  update(v, Field::Recording);
}

void Settings::setAdvertVolume(int percent) {
  SettingsValue v = value_;
  v.advertVolume = qBound(0, percent, 100);
  update(v, Field::AdvertVolume);
}

void Settings::setSearchSite(int number, bool on) {
  // The site number is 1-based and maps to index number - 1.
  if (number < 1 || number > 8) return;
  SettingsValue v = value_;
  v.searchSites[number - 1] = on;
  update(v, Field::SearchSites);
}

void Settings::setScroll(bool on) {
  SettingsValue v = value_;
  v.scroll = on;
  update(v, Field::Scroll);
}

// The typed text is always stored. The number in effect changes only for 1..max: with max 1000,
// "2000" gives the too-large message, and applied stays false. "0" or letters change only the text
// and give no message. update() still runs, so a text-only change signals.
SettingsEdit Settings::setEdit(QString SettingsValue::*text, int SettingsValue::*effective, const QString &typed,
                               qint64 max, const QString &unit, Field field) {
  SettingsEdit out;
  SettingsValue v = value_;
  v.*text = typed;
  const auto n = settingsEditNumber(typed);
  if (n && *n >= 1) {
    if (*n > max) {
      out.message = settingsTooLargeMessage(max, unit);
    } else {
      v.*effective = static_cast<int>(*n);
      out.applied = true;
    }
  }
  update(v, field);
  return out;
}

SettingsEdit Settings::setSleepMinutesText(const QString &text) {
  return setEdit(&SettingsValue::sleepMinutesText, &SettingsValue::sleepMinutes, text, kMaxSleepMinutes, kMinutes,
                 Field::SleepMinutes);
}

SettingsEdit Settings::setTrackDelayText(const QString &text) {
  return setEdit(&SettingsValue::trackDelayText, &SettingsValue::trackDelayMs, text, kMaxTrackDelayMs, kMilliseconds,
                 Field::TrackDelay);
}

SettingsEdit Settings::setReconnectText(const QString &text) {
  return setEdit(&SettingsValue::reconnectText, &SettingsValue::reconnectSeconds, text, kMaxReconnectSeconds, kSeconds,
                 Field::Reconnect);
}

void Settings::setProxy(const QString &address) {
  SettingsValue v = value_;
  v.proxy = address;
  update(v, Field::Proxy);
}

void Settings::setDirectConnection(bool on) {
  SettingsValue v = value_;
  v.directConnection = on;
  update(v, Field::Proxy);
}

void Settings::setProgramFlag(const char *key, bool on) {
  setProgramValue(key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void Settings::setProgramValue(const char *key, const QString &value) {
  // A stored value never holds a control character (setValue replaces them),
  // so this one stands for "no such line".
  const QString missing(QChar(1));
  // The line's value before the write is compared with the value after it; writing the same value
  // emits nothing.
  const QString before = program_.value(key, missing);
  program_.setValue(key, value);
  if (program_.value(key, missing) != before) emit changed(Field::Program);
}

}  // namespace core
