#include "lists/Playlist.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "storage/Rows.h"
#include "storage/TextFile.h"

namespace lists {

namespace {

QString field(const QString &line, QChar sep, int n) { return Rows::fieldOf(line, sep, n); }

// .zuno: station entries; name and URL are fields 0 and 1.
class ZunoFormat : public PlaylistFormat {
 public:
  QString extension() const override { return QStringLiteral(".zuno"); }
  QChar separator() const override { return QLatin1Char(';'); }
  QList<PlaylistRow> reshape(const QStringList &lines) const override {
    QList<PlaylistRow> out;
    out.reserve(lines.size());
    for (const QString &l : lines) out.append({field(l, separator(), 0), field(l, separator(), 1)});
    return out;
  }
};

// .plc and .aimppl: "|" records, the URL in field 1 and the name in field 5,
// after header lines that are skipped.
class BarFormat : public PlaylistFormat {
 public:
  BarFormat(const char *ext, int headerLines) : ext_(QString::fromLatin1(ext)), header_(headerLines) {}
  QString extension() const override { return ext_; }
  QChar separator() const override { return QLatin1Char('|'); }
  QList<PlaylistRow> reshape(const QStringList &lines) const override {
    QList<PlaylistRow> out;
    for (qsizetype i = header_; i < lines.size(); ++i)
      out.append({field(lines[i], separator(), 5), field(lines[i], separator(), 1)});
    return out;
  }

 private:
  QString ext_;
  int header_;
};

// .m3u: an optional "#EXTM3U" header; "#EXTINF:...,Name" followed by its URL
// line; any other line holding a URL is a station named by that URL.
class M3uFormat : public PlaylistFormat {
 public:
  QString extension() const override { return QStringLiteral(".m3u"); }
  QChar separator() const override { return QLatin1Char('\t'); }
  QList<PlaylistRow> reshape(const QStringList &lines) const override {
    const QChar tab = separator();
    qsizetype first = 0;
    if (!lines.isEmpty() && field(lines[0], tab, 0) == QLatin1String("#EXTM3U")) first = 1;
    // Entries are taken from the last line up: an "#EXTINF" line takes
    // column 0 of the row below it (already reshaped) as its URL and that row
    // goes. `below` holds the reshaped rows in reverse order, so the row
    // directly below is its last element.
    std::vector<QString> below;
    below.reserve(static_cast<size_t>(lines.size() - first));
    for (qsizetype i = lines.size() - 1; i >= first; --i) {
      const QString &line = lines[i];
      const qsizetype comma = line.indexOf(QLatin1Char(','));
      if (!line.startsWith(QLatin1String("#EXTINF")) || comma < 0) {
        below.push_back(line);
        continue;
      }
      QString url;  // an entry on the last line pairs with an empty row
      if (!below.empty()) {
        url = field(below.back(), tab, 0);
        below.pop_back();
      }
      below.push_back(Rows::withField(line.mid(comma + 1), tab, 1, url));
    }
    QList<PlaylistRow> out;
    out.reserve(static_cast<qsizetype>(below.size()));
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
      const QString name = field(*it, tab, 0);
      const bool holdsUrl = name.contains(QLatin1String("http://")) || name.contains(QLatin1String("https://")) ||
                            name.contains(QLatin1String("mms://"));
      out.append({name, holdsUrl ? name : field(*it, tab, 1)});
    }
    return out;
  }
};

// .pls: "[playlist]", then FileN=URL, TitleN=name and LengthN=seconds lines,
// closed by a last line (Version=2) that is not read.
class PlsFormat : public PlaylistFormat {
 public:
  QString extension() const override { return QStringLiteral(".pls"); }
  QChar separator() const override { return QLatin1Char('='); }
  QList<PlaylistRow> reshape(const QStringList &lines) const override {
    const QChar eq = separator();
    // The last line is not read; "Length" lines go before entries are paired.
    QStringList rows;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
      if (!key(lines[i]).contains(QLatin1String("Length"))) rows.append(lines[i]);
    const auto isTitle = [&](qsizetype i) { return key(rows[i]).contains(QLatin1String("Title")); };
    QList<PlaylistRow> out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      if (isTitle(i)) {
        // The name, with the URL of the line directly above (the "File" line).
        out.append({value(rows[i]), i > 0 ? value(rows[i - 1]) : QString()});
      } else if (key(rows[i]).contains(QLatin1String("File"))) {
        // Paired with the "Title" line below, or a station named by its URL.
        if (i + 1 < rows.size() && isTitle(i + 1)) continue;
        out.append({value(rows[i]), value(rows[i])});
      } else {
        out.append({key(rows[i]), value(rows[i])});
      }
    }
    // The first remaining row is the section header.
    if (!out.isEmpty()) out.removeFirst();
    return out;
  }

 private:
  QString key(const QString &line) const { return field(line, separator(), 0); }
  QString value(const QString &line) const {
    const qsizetype at = line.indexOf(separator());
    return at < 0 ? QString() : line.mid(at + 1);
  }
};

const ZunoFormat kZuno;
const BarFormat kPlc(".plc", 1);
const BarFormat kAimppl(".aimppl", 5);
const M3uFormat kM3u;
const PlsFormat kPls;
const PlaylistFormat *const kFormats[] = {&kM3u, &kPls, &kPlc, &kAimppl, &kZuno};

}  // namespace

QStringList stationAddressSchemes() {
  return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"), QStringLiteral("mmsh")};
}

bool isStationAddress(const QString &address) {
  if (address.size() > kMaxStationAddressLength) return false;
  const QString text = address.trimmed();
  if (text.isEmpty()) return false;
  const QUrl u(text, QUrl::StrictMode);
  return u.isValid() && !u.host().isEmpty() && stationAddressSchemes().contains(u.scheme().toLower());
}

QString playlistExtension(const QString &fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

const PlaylistFormat *playlistFormatFor(const QString &fileName) {
  const QString ext = playlistExtension(fileName);
  for (const PlaylistFormat *f : kFormats)
    if (f->extension() == ext) return f;
  return nullptr;
}

PlaylistRead readPlaylist(const QString &path) {
  PlaylistRead r;
  const PlaylistFormat *format = playlistFormatFor(path);
  if (!format) return r;
  r.known = true;
  auto lines = textfile::readLines(path);
  if (!lines) return r;
  // A text playlist holds no NUL character: such a file is binary, or
  // UTF-16 without a byte-order mark, and would only give rows of garbage.
  for (const QString &line : *lines)
    if (line.contains(QChar(0))) return r;
  r.readable = true;
  r.rows = format->reshape(*lines);
  return r;
}

}  // namespace lists
