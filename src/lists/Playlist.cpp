#include "lists/Playlist.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "storage/Rows.h"
#include "storage/TextFile.h"

namespace lists {

namespace {

// Column n of a line (text between the n-th and the (n+1)-th separator);
// empty when the line has fewer columns.
QStringView field(QStringView line, QChar sep, int n) {
  qsizetype start = 0;
  for (int k = 0; k < n; ++k) {
    const qsizetype at = line.indexOf(sep, start);
    if (at < 0) return {};
    start = at + 1;
  }
  const qsizetype end = line.indexOf(sep, start);
  return line.mid(start, end < 0 ? line.size() - start : end - start);
}

PlaylistRow row(QStringView name, QStringView url) { return {name.toString(), url.toString()}; }

// .zuno: station entries; name and URL are fields 0 and 1.
class ZunoFormat : public PlaylistFormat {
 public:
  QString extension() const override { return QStringLiteral(".zuno"); }
  QChar separator() const override { return QLatin1Char(';'); }
  QList<PlaylistRow> reshape(const QList<QStringView> &lines) const override {
    QList<PlaylistRow> out;
    out.reserve(lines.size());
    for (QStringView l : lines) out.append(row(field(l, separator(), 0), field(l, separator(), 1)));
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
  QList<PlaylistRow> reshape(const QList<QStringView> &lines) const override {
    QList<PlaylistRow> out;
    for (qsizetype i = header_; i < lines.size(); ++i)
      out.append(row(field(lines[i], separator(), 5), field(lines[i], separator(), 1)));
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
  explicit M3uFormat(const char *ext) : ext_(QString::fromLatin1(ext)) {}
  QString extension() const override { return ext_; }
  QChar separator() const override { return QLatin1Char('\t'); }
  QList<PlaylistRow> reshape(const QList<QStringView> &lines) const override {
    const QChar tab = separator();
    qsizetype first = 0;
    if (!lines.isEmpty() && field(lines[0], tab, 0) == QLatin1String("#EXTM3U")) first = 1;
    // Entries are taken from the last line up: an "#EXTINF" line takes
    // column 0 of the row below it (already reshaped) as its URL and that row
    // goes. `below` holds the reshaped rows (as views of the text) in reverse
    // order, so the row directly below is its last element.
    struct Shaped {
      QStringView col0, col1;
    };
    std::vector<Shaped> below;
    below.reserve(static_cast<size_t>(lines.size() - first));
    for (qsizetype i = lines.size() - 1; i >= first; --i) {
      const QStringView line = lines[i];
      const qsizetype comma = line.indexOf(QLatin1Char(','));
      if (!line.startsWith(QLatin1String("#EXTINF")) || comma < 0) {
        below.push_back({field(line, tab, 0), field(line, tab, 1)});
        continue;
      }
      QStringView url;  // an entry on the last line pairs with an empty row
      if (!below.empty()) {
        url = below.back().col0;
        below.pop_back();
      }
      below.push_back({field(line.mid(comma + 1), tab, 0), url});
    }
    QList<PlaylistRow> out;
    out.reserve(static_cast<qsizetype>(below.size()));
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
      const QStringView name = it->col0;
      const bool holdsUrl = name.contains(QLatin1String("http://")) || name.contains(QLatin1String("https://")) ||
                            name.contains(QLatin1String("mms://")) || name.contains(QLatin1String("mmsh://"));
      out.append(row(name, holdsUrl ? name : it->col1));
    }
    return out;
  }

 private:
  QString ext_;
};

// .pls: "[playlist]", then FileN=URL, TitleN=name and LengthN=seconds lines,
// NumberOfEntries and Version anywhere. Keys are matched by name (letter
// case ignored); entry N is FileN with TitleN, in the order the entries first
// appear; a later line of the same key wins.
class PlsFormat : public PlaylistFormat {
 public:
  QString extension() const override { return QStringLiteral(".pls"); }
  QChar separator() const override { return QLatin1Char('='); }
  QList<PlaylistRow> reshape(const QList<QStringView> &lines) const override {
    struct Entry {
      QStringView file, title;
    };
    std::vector<quint32> order;
    QHash<quint32, Entry> entries;
    for (QStringView line : lines) {
      const qsizetype at = line.indexOf(separator());
      if (at < 0) continue;
      const QStringView key = line.left(at).trimmed();
      const QStringView value = line.mid(at + 1).trimmed();
      const bool file = key.startsWith(QLatin1String("file"), Qt::CaseInsensitive);
      const bool title = key.startsWith(QLatin1String("title"), Qt::CaseInsensitive);
      if (!file && !title) continue;  // LengthN, NumberOfEntries, Version, anything else
      bool numeric = false;
      const quint32 number = key.mid(file ? 4 : 5).toUInt(&numeric);
      if (!numeric) continue;
      if (!entries.contains(number)) order.push_back(number);
      Entry &e = entries[number];
      (file ? e.file : e.title) = value;
    }
    QList<PlaylistRow> out;
    out.reserve(static_cast<qsizetype>(order.size()));
    for (quint32 n : order) {
      const Entry &e = entries[n];
      out.append(row(e.title.isEmpty() ? e.file : e.title, e.file));
    }
    return out;
  }
};

const ZunoFormat kZuno;
const BarFormat kPlc(".plc", 1);
const BarFormat kAimppl(".aimppl", 5);
const M3uFormat kM3u(".m3u");
const M3uFormat kM3u8(".m3u8");
const PlsFormat kPls;
const PlaylistFormat *const kFormats[] = {&kM3u, &kM3u8, &kPls, &kPlc, &kAimppl, &kZuno};

}  // namespace

QStringList stationAddressSchemes() {
  return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mms"), QStringLiteral("mmsh"),
          QStringLiteral("mmst")};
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

bool looksLikeText(QStringView text) {
  qsizetype controls = 0;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u == 0) return false;
    if ((u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != u'\f') || u == 0x7F) ++controls;
  }
  // A stray control character is tolerated; binary data is full of them.
  return controls <= 2 + text.size() / 1000;
}

PlaylistRead readPlaylist(const QString &path) {
  PlaylistRead r;
  const PlaylistFormat *format = playlistFormatFor(path);
  if (!format) return r;
  r.known = true;
  QString text;
  {
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > textfile::kMaxReadBytes || !file.open(QIODevice::ReadOnly)) return r;
    text = textfile::decode(file.readAll());
  }
  // A text playlist holds no NUL and hardly any control character: such a
  // file is binary (or UTF-16 without a mark gone wrong) and would only
  // give rows of garbage.
  if (!looksLikeText(text)) {
    r.notText = true;
    return r;
  }
  // The lines as views of the text (CR LF, LF or CR; no entry after a final
  // break); overlong ones are skipped unread. An HLS playlist lists
  // segments (or variants), not stations.
  QList<QStringView> lines;
  const QStringView all(text);
  qsizetype start = 0;
  while (start < all.size()) {
    qsizetype end = start;
    while (end < all.size() && all[end] != u'\r' && all[end] != u'\n') ++end;
    const QStringView line = all.mid(start, end - start);
    if (line.startsWith(QLatin1String("#EXT-X-"))) {
      r.hls = true;
      return r;
    }
    if (line.size() > kMaxPlaylistLineLength) ++r.skipped;
    else lines.append(line);
    if (end < all.size() && all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  r.readable = true;
  QList<PlaylistRow> rows = format->reshape(lines);
  lines = {};
  text = QString();  // the rows hold copies of what they need
  r.skipped += static_cast<int>(rows.removeIf([](const PlaylistRow &row) { return !isStationAddress(row.url); }));
  r.rows = std::move(rows);
  return r;
}

}  // namespace lists
