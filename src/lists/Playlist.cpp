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
  explicit M3uFormat(const char *ext) : ext_(QString::fromLatin1(ext)) {}
  QString extension() const override { return ext_; }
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
                            name.contains(QLatin1String("mms://")) || name.contains(QLatin1String("mmsh://"));
      out.append({name, holdsUrl ? name : field(*it, tab, 1)});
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
  QList<PlaylistRow> reshape(const QStringList &lines) const override {
    struct Entry {
      QString file, title;
      bool hasFile = false, hasTitle = false;
    };
    std::vector<QString> order;
    QHash<QString, Entry> entries;
    for (const QString &line : lines) {
      const qsizetype at = line.indexOf(separator());
      if (at < 0) continue;
      const QString key = line.left(at).trimmed().toLower();
      const QString value = line.mid(at + 1).trimmed();
      const bool file = key.startsWith(QLatin1String("file")), title = key.startsWith(QLatin1String("title"));
      if (!file && !title) continue;  // LengthN, NumberOfEntries, Version, anything else
      const QString number = key.mid(file ? 4 : 5);
      bool numeric = false;
      number.toUInt(&numeric);
      if (!numeric) continue;
      if (!entries.contains(number)) order.push_back(number);
      Entry &e = entries[number];
      if (file) {
        e.file = value;
        e.hasFile = true;
      } else {
        e.title = value;
        e.hasTitle = true;
      }
    }
    QList<PlaylistRow> out;
    out.reserve(static_cast<qsizetype>(order.size()));
    for (const QString &n : order) {
      const Entry &e = entries[n];
      out.append({e.hasTitle && !e.title.isEmpty() ? e.title : e.file, e.file});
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
  QStringList lines;
  {
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > textfile::kMaxReadBytes || !file.open(QIODevice::ReadOnly)) return r;
    QString text = textfile::decode(file.readAll());
    file.close();
    // A text playlist holds no NUL and hardly any control character: such a
    // file is binary (or UTF-16 without a mark gone wrong) and would only
    // give rows of garbage.
    if (!looksLikeText(text)) {
      r.notText = true;
      return r;
    }
    lines = textfile::splitLines(text);
  }
  // An HLS playlist lists segments (or variants), not stations.
  for (const QString &line : lines)
    if (line.startsWith(QLatin1String("#EXT-X-"))) {
      r.hls = true;
      return r;
    }
  // Overlong lines are skipped unread.
  qsizetype kept = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > kMaxPlaylistLineLength) {
      ++r.skipped;
      continue;
    }
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);
  r.readable = true;
  QList<PlaylistRow> rows = format->reshape(lines);
  lines = QStringList();  // the text is no longer needed
  r.rows.reserve(rows.size());
  for (PlaylistRow &row : rows) {
    if (isStationAddress(row.url)) r.rows.append(std::move(row));
    else ++r.skipped;
  }
  return r;
}

}  // namespace lists
