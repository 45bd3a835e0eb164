/*
 * Turns the window's settings into fixed "key;value" rows and reads such rows back into optional
 * values. Reading first collects the field-1 text of the first row of each known key, plus the
 * first three "active" rows. It then converts each text with a strict parser, leaving a value
 * empty when its row is missing or malformed. The counters, sites and record options are read only
 * from lists of more than ten rows.
 */
#include "storage/SettingsFile.h"

#include <QHash>
#include <limits>

#include "storage/Rows.h"

namespace settingsfile {

// At most 12 digits keep the 64-bit sum from overflowing before the 32-bit range check:
// "-2147483648" passes and "007" reads as 7, while "2147483648", "+5", "-" and "- 5" are rejected.
std::optional<int> parseInt(QStringView text) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool negative = false;
  if (text.front() == u'-') {
    negative = true;
    text = text.sliced(1);
  }
  if (text.isEmpty() || text.size() > 12) return std::nullopt;
  qint64 value = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace settingsfile

namespace {

QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

std::optional<bool> parseFlag(const QString& v) {
  if (v == u"1") return true;
  if (v == u"0") return false;
  return std::nullopt;
}

// Accepts exactly the decimal text of lo..hi ("07" is not 7).
std::optional<int> parseChoice(const QString& v, int lo, int hi) {
  // Compares against each candidate's own decimal text, so surrounding blanks or a '+' also fail.
  for (int n = lo; n <= hi; ++n)
    if (v == QString::number(n)) return n;
  return std::nullopt;
}

}  // namespace

QStringList buildSettingsRows(const SettingsSnapshot& s) {
  const auto num = [](int v) { return QString::number(v); };
  QStringList r;
  // Ten basic rows, three counters, eight sites, five more, the optional recordset row and two
  // compressions: 28 or 29 rows.
  r.reserve(29);
  r << "pos;" + num(s.top) + ";" + num(s.left);
  r << (s.radioVisible ? "active;alllist" : "active;not");
  r << (s.favoritesVisible ? "active;favlist" : "active;not");
  r << (s.waitingVisible ? "active;reclist" : "active;not");
  r << "vol;" + num(s.wheel);
  r << "posall;" + num(s.posAll);
  r << "posfav;" + num(s.posFav);
  r << "timer1;" + s.sleepMinutes;
  r << "timerwait;" + s.trackDelay;
  // The reader has no "search" key, so this row is written but skipped on reading.
  r << "search;1";
  r << "countplay;" + num(s.countPlay);
  r << "countrec;" + num(s.countRec);
  r << "countstream;" + num(s.countStream);
  for (int i = 0; i < 8; ++i) r << "s" + num(i + 1) + ";" + flag(s.sites[i]);
  r << "reconnect;" + s.reconnect;
  r << "rekvol;" + num(s.rekVol);
  r << "bt;" + num(s.mp3Button);
  r << "scroll;" + flag(s.scroll);
  r << "record;" + flag(s.noRecord);
  if (s.recordSet >= 1 && s.recordSet <= 3) r << "recordset;" + num(s.recordSet);
  r << "flaccomp;" + num(s.flacComp);
  r << "oggcomp;" + num(s.oggComp);
  return r;
}

SettingsRead readSettingsRows(const QStringList& rows) {
  const QChar sep(';');
  SettingsRead out;
  // Built lists have at least 28 rows, so only shorter lists skip the extended values.
  out.hasExtended = rows.size() > 10;

  // First occurrence of each key; "active" rows are collected in order.
  static const QStringList known = {"pos",      "vol",       "posall",    "posfav",   "timer1",   "timerwait",
                                    "countplay", "countrec", "countstream", "s1",     "s2",       "s3",
                                    "s4",       "s5",        "s6",        "s7",       "s8",       "reconnect",
                                    "rekvol",   "bt",        "scroll",    "record",   "recordset", "flaccomp",
                                    "oggcomp"};
  QHash<QString, QString> first;  // known key -> field 1 of its first row
  QString secondOfPos;
  bool havePos = false;
  QStringList active;
  for (const QString& row : rows) {
    const QString key = Rows::fieldOf(row, sep, 0);
    if (key == u"active") {
      // "active" rows are taken in order, duplicates included, up to three; later ones are
      // ignored.
      if (active.size() < 3) active << Rows::fieldOf(row, sep, 1);
      continue;
    }
    // Unknown keys such as "search" and repeats of a key already seen are skipped, so the first
    // row wins.
    if (first.contains(key) || !known.contains(key)) continue;
    first.insert(key, Rows::fieldOf(row, sep, 1));
    if (key == u"pos") {
      havePos = true;
      secondOfPos = Rows::fieldOf(row, sep, 2);
    }
  }
  const auto value = [&](const QString& key) -> std::optional<QString> {
    const auto it = first.constFind(key);
    if (it == first.constEnd()) return std::nullopt;
    return *it;
  };
  const auto integer = [&](const QString& key) -> std::optional<int> {
    const auto v = value(key);
    return v ? settingsfile::parseInt(*v) : std::nullopt;
  };
  const auto boolean = [&](const QString& key) -> std::optional<bool> {
    const auto v = value(key);
    return v ? parseFlag(*v) : std::nullopt;
  };

  if (havePos) {
    // Top and left parse independently: "pos;10;x" sets top to 10 and leaves left empty.
    out.top = settingsfile::parseInt(*value("pos"));
    out.left = settingsfile::parseInt(secondOfPos);
  }
  out.active1 = active.value(0);
  out.active2 = active.value(1);
  out.active3 = active.value(2);
  out.wheel = integer("vol");
  out.posAll = integer("posall");
  out.posFav = integer("posfav");
  out.sleepMinutes = value("timer1");
  out.trackDelay = value("timerwait");

  if (!out.hasExtended) return out;

  out.countPlay = integer("countplay");
  out.countRec = integer("countrec");
  // A negative recording count reads as 0; any other parsed value is kept.
  if (out.countRec && *out.countRec < 0) out.countRec = 0;
  out.countStream = integer("countstream");
  for (int i = 0; i < 8; ++i) out.sites[i] = boolean("s" + QString::number(i + 1));
  out.reconnect = value("reconnect");
  out.rekVol = integer("rekvol");
  // The button accepts only "1".."11" and the format only "1".."3"; a "0" recordset, which the
  // builder never writes, reads as empty.
  if (const auto v = value("bt")) out.mp3Button = parseChoice(*v, 1, 11);
  out.scroll = boolean("scroll");
  out.noRecord = boolean("record");
  if (const auto v = value("recordset")) out.recordSet = parseChoice(*v, 1, 3);
  out.flacComp = integer("flaccomp");
  out.oggComp = integer("oggcomp");
  return out;
}
