/*
 * Keeps the settings file as a list of raw lines. Getters find the first line whose text before
 * its first '=' equals the key. Setters rewrite that line or append one and mark the list changed,
 * and save writes only changed or forced lists.
 */
#include "storage/ProgramSettings.h"

#include "storage/TextFile.h"

// Cleared before reading, so an unreadable file leaves every value at its default; any status
// other than Read or Unreadable also succeeds with no lines.
bool ProgramSettings::load(const QString &path, QString *reason) {
  lines_.clear();
  changed_ = false;
  const textfile::ReadResult r = textfile::read(path);
  if (r.status == textfile::ReadStatus::Read) {
    lines_ = r.lines;
    while (!lines_.isEmpty() && lines_.last().trimmed().isEmpty()) lines_.removeLast();
    return true;
  }
  if (r.status == textfile::ReadStatus::Unreadable) {
    if (reason) *reason = r.reason;
    return false;
  }
  return true;
}

bool ProgramSettings::save(const QString &path, bool force) {
  if (!changed_ && !force) return true;
  if (!textfile::writeLines(path, lines_)) return false;
  changed_ = false;
  return true;
}

int ProgramSettings::find(const QString &key) const {
  for (int i = 0; i < lines_.size(); ++i) {
    const QString &line = lines_[i];
    const int eq = line.indexOf(QLatin1Char('='));
    // "vol=3" matches the key "vol" but "volume=3" does not, since the first '=' must sit right
    // after the key.
    if (eq == key.size() && line.startsWith(key)) return i;
  }
  return -1;
}

QString ProgramSettings::value(const char *key, const QString &fallback) const {
  const QString k = QString::fromLatin1(key);
  const int i = find(k);
  return i < 0 ? fallback : lines_[i].mid(k.size() + 1);
}

bool ProgramSettings::flag(const char *key, bool fallback) const {
  const QString v = value(key).trimmed();
  if (v == QLatin1String("1")) return true;
  if (v == QLatin1String("0")) return false;
  return fallback;
}

int ProgramSettings::number(const char *key, int fallback) const {
  bool ok = false;
  const int n = value(key).trimmed().toInt(&ok);
  return ok ? n : fallback;
}

void ProgramSettings::setValue(const char *key, const QString &value) {
  QString clean = value;
  for (QChar &c : clean)
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  const QString k = QString::fromLatin1(key);
  const QString line = k + QLatin1Char('=') + clean;
  const int i = find(k);
  if (i >= 0) {
    // An unchanged value leaves changed_ as it was, so save stays a no-op.
    if (lines_[i] == line) return;
    lines_[i] = line;
  } else {
    lines_.append(line);
  }
  changed_ = true;
}
