#include "storage/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "storage/CodePage.h"

namespace textfile {

QString decode(const QByteArray& bytes) {
  const auto starts = [&](std::initializer_list<unsigned char> mark) {
    if (bytes.size() < static_cast<qsizetype>(mark.size())) return false;
    qsizetype i = 0;
    for (unsigned char c : mark)
      if (static_cast<unsigned char>(bytes[i++]) != c) return false;
    return true;
  };
  if (starts({0xEF, 0xBB, 0xBF})) return QString::fromUtf8(QByteArrayView(bytes).sliced(3));
  if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
    // The decoder reads the mark itself and picks the byte order from it.
    QStringDecoder dec(starts({0xFF, 0xFE}) ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                       QStringConverter::Flag::Default);
    QString text = dec.decode(QByteArrayView(bytes).sliced(2));
    return text;
  }
  return codepage::toUnicode(bytes);
}

QStringList splitLines(QStringView text) {
  QStringList lines;
  const qsizetype n = text.size();
  const QChar* d = text.data();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = d[i].unicode();
    if (c != u'\n' && c != u'\r') continue;
    lines.append(text.sliced(start, i - start).toString());
    if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.sliced(start).toString());
  return lines;
}

QByteArray encode(const QStringList& lines) {
  qsizetype chars = 0;
  for (const QString& l : lines) chars += l.size() + 2;
  QString all;
  all.reserve(chars);
  for (const QString& l : lines) {
    all += l;
    all += QLatin1String("\r\n");
  }
  QByteArray out("\xEF\xBB\xBF");
  out += all.toUtf8();
  return out;
}

std::optional<QStringList> readLines(const QString& path) {
  const QFileInfo fi(path);
  // Only regular files: a folder, a pipe or a device is never read.
  if (path.isEmpty() || !fi.exists() || !fi.isFile()) return std::nullopt;
  if (fi.size() > kMaxReadBytes) return std::nullopt;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // Read at most one byte past the cap, in case the file grew meanwhile.
  const QByteArray bytes = f.read(kMaxReadBytes + 1);
  if (f.error() != QFileDevice::NoError || bytes.size() > kMaxReadBytes) return std::nullopt;
  const QString text = decode(bytes);
  return splitLines(text);
}

bool writeLines(const QString& path, const QStringList& lines) {
  if (path.isEmpty()) return false;
  const QFileInfo fi(path);
  if (fi.isDir()) return false;
  // The folder must already exist; it is never created here.
  if (!fi.absoluteDir().exists()) return false;
  if (fi.exists()) {
    // A file marked read-only stays untouched, even for a privileged user
    // (who would otherwise be able to rename over it).
    // (WriteUser reflects the current user's access, so only the mode bits count.)
    const auto writeBits = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!(fi.permissions() & writeBits) || !fi.isWritable()) return false;
  }
  QSaveFile f(path);
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = encode(lines);
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace textfile
