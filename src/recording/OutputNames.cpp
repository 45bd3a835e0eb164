/*
 * Builds recording paths and encoder argument lists from station names, titles, start times and
 * options. Each path component passes through safeNamePart, which replaces forbidden characters
 * and cuts by whole characters to 255 bytes minus the longest extension. trackRelativePath and
 * streamRelativePath join those components, and encoderJob turns a path and options into program
 * and arguments, bringing out-of-range options into range. One MP3 option table serves both the
 * radio-button mapping and the check of stored options.
 */
#include "recording/OutputNames.h"

#include <QStringList>
#include <algorithm>

namespace {

// Index i belongs to radio button i+1; both mp3OptionOfButton and validMp3Option read this table,
// so an option passes the check only when some button offers it.
const char *const kMp3Options[11] = {"-V 5",   "-b 128", "-b 160", "-V 4", "-b 192", "-b 320",
                                     "-b 256", "-b 224", "-V 3",   "-V 2", "-V 0"};

// Bytes the character starting at s[i] takes in UTF-8, and how many UTF-16
// units it spans. A lone surrogate is counted as the three bytes of U+FFFD.
int utf8Length(const QString &s, qsizetype i, int *units) {
  const char16_t c = s.at(i).unicode();
  *units = 1;
  // For example, 'é' (U+00E9) takes 2 bytes, '€' (U+20AC) takes 3, and a surrogate pair takes 4
  // bytes over 2 units.
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
    *units = 2;
    return 4;
  }
  return 3;
}

// The longest prefix of whole characters whose UTF-8 form fits maxBytes.
QString fitUtf8(const QString &s, int maxBytes) {
  qsizetype i = 0;
  int bytes = 0;
  while (i < s.size()) {
    int units = 1;
    const int len = utf8Length(s, i, &units);
    // The loop stops at the first character that would overflow and never splits a pair: with
    // maxBytes 5 and "aé€", 1 + 2 bytes fit but the euro sign would make 6, so "aé" is kept.
    if (bytes + len > maxBytes) break;
    bytes += len;
    i += units;
  }
  return i == s.size() ? s : s.left(i);
}

QString validMp3Option(const QString &option) {
  for (const char *known : kMp3Options)
    if (option == QLatin1String(known)) return option;
  // Any text that is not in the table reads as "-b 256".
  return QStringLiteral("-b 256");
}

EncoderJob encoderJob(RecordFormat f, const QString &outputPath, const RecordOptions &o) {
  EncoderJob job;
  job.outputFile = outputPath;
  switch (f) {
    case RecordFormat::Mp3:
      job.program = QStringLiteral("lame.exe");
      // The option is split on its space, so "-b 128" reaches lame as the two arguments "-b" and
      // "128"; "-" makes lame read standard input, and the output path comes last.
      job.arguments << QStringLiteral("--silent") << validMp3Option(o.mp3Option).split(QLatin1Char(' '))
                    << QStringLiteral("-p") << QStringLiteral("--noreplaygain") << QStringLiteral("-") << outputPath;
      break;
    case RecordFormat::Flac:
      job.program = QStringLiteral("flac.exe");
      job.arguments << QStringLiteral("-s") << QStringLiteral("--ignore-chunk-sizes")
                    << QLatin1Char('-') + QString::number(std::clamp(o.flacLevel, 0, 8)) << QStringLiteral("-")
                    << QStringLiteral("-o") << outputPath;
      break;
    case RecordFormat::Ogg:
      job.program = QStringLiteral("oggenc2.exe");
      job.arguments << QStringLiteral("-q") << QString::number(std::clamp(o.oggQuality, 0, 10)) << QStringLiteral("-")
                    << QStringLiteral("-o") << outputPath;
      break;
  }
  return job;
}

}  // namespace

QString extensionOf(RecordFormat f) {
  switch (f) {
    case RecordFormat::Mp3: return QStringLiteral(".mp3");
    case RecordFormat::Flac: return QStringLiteral(".flac");
    case RecordFormat::Ogg: return QStringLiteral(".ogg");
  }
  return {};
}

QString MakeDateTimeName(const QDateTime &t) {
  const QDate d = t.date();
  const QTime tm = t.time();
  const QLatin1Char zero('0');
  return QStringLiteral("%1%2%3-%4%5%6")
      .arg(d.year())
      .arg(d.month(), 2, 10, zero)
      .arg(d.day(), 2, 10, zero)
      .arg(tm.hour(), 2, 10, zero)
      .arg(tm.minute(), 2, 10, zero)
      .arg(tm.second(), 2, 10, zero);
}

QString mp3OptionOfButton(int button) {
  // Numbers outside 1..11 get an empty string instead of an index outside the table.
  if (button < 1 || button > 11) return {};
  return QLatin1String(kMp3Options[button - 1]);
}

QString Mp3Option(const std::array<bool, 11> &checked) {
  QString option = QStringLiteral("-b 256");
  for (int i = 0; i < 11; ++i)
    if (checked[i]) option = mp3OptionOfButton(i + 1);
  return option;
}

QString oggBitrateCaption(int position) {
  static const int kRates[11] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 500};
  // The position is clamped before indexing, so 15 reads the last rate, giving "~500 kbit/s".
  return QStringLiteral("~%1 kbit/s").arg(kRates[std::clamp(position, 0, 10)]);
}

namespace {

// Characters that never go into a file name although the title clean-up
// leaves them: control characters (ESC, DEL, C1 controls) and the invisible
// marks that reorder or split a line (bidirectional overrides, embeddings,
// isolates and marks; line and paragraph separators), which would make a
// file name read differently from what it is.
bool isControlOrBidi(char16_t u) {
  if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
  if (u == 0x061C || u == 0x200E || u == 0x200F) return true;  // Arabic letter mark, LRM, RLM
  if (u >= 0x202A && u <= 0x202E) return true;                 // embeddings and overrides
  if (u >= 0x2066 && u <= 0x2069) return true;                 // isolates
  return u == 0x2028 || u == 0x2029;                           // line and paragraph separators
}

}  // namespace

QString safeNamePart(const QString &name) {
  QString s = name;
  for (QChar &c : s) {
    const char16_t u = c.unicode();
    if (u == u'"' || u == u'/' || u == u'\\' || isControlOrBidi(u)) c = QLatin1Char('_');
  }
  // The replacement runs before the cut, so each '_' is counted as its one byte; the cut leaves
  // 250 bytes for the name.
  s = fitUtf8(s, kMaxComponentBytes - kLongestExtensionBytes);
  // An empty, "." or ".." component would name nothing, the current folder or the parent folder,
  // so it becomes "_".
  if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) s = QStringLiteral("_");
  return s;
}

QString trackRelativePath(const QString &station, const QString &title, RecordFormat f) {
  return QStringLiteral("record track/") + safeNamePart(station) + QLatin1Char('/') + safeNamePart(title) + extensionOf(f);
}

QString streamRecordName(const QString &station, const QDateTime &start) {
  const QString folder = safeNamePart(station);
  const QString prefix = MakeDateTimeName(start) + QLatin1Char('-');
  // The prefix is 16 ASCII bytes (8 date digits, '-', 6 time digits, '-'), which leaves 255 - 5 -
  // 16 = 234 bytes for the station copy in the file name, while the folder name keeps up to 250.
  const int room = kMaxComponentBytes - kLongestExtensionBytes - int(prefix.toUtf8().size());
  return folder + QLatin1Char('/') + prefix + fitUtf8(folder, room);
}

QString streamRelativePath(const QString &streamRecordName, RecordFormat f) {
  // Backslashes are read as separators too, and each component is cleaned again, so a ".."
  // component in a stored name turns into "_".
  QStringList parts = QString(streamRecordName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
  for (QString &p : parts) p = safeNamePart(p);
  return QStringLiteral("record stream/") + parts.join(QLatin1Char('/')) + extensionOf(f);
}

EncoderJob trackEncoderJob(RecordFormat f, const QString &station, const QString &title, const RecordOptions &o) {
  return encoderJob(f, trackRelativePath(station, title, f), o);
}

EncoderJob streamEncoderJob(RecordFormat f, const QString &streamRecordName, const RecordOptions &o) {
  return encoderJob(f, streamRelativePath(streamRecordName, f), o);
}
