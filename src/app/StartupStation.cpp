/*
 * Turns a command-line argument into one station: a station URL is taken as it stands, otherwise
 * the argument (a path or file: URL) is read as a playlist, and fromLines picks its first station
 * by the pls rules or line by line. found trims the result and names it.
 */
#include "app/StartupStation.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "storage/TextFile.h"

bool isStationUrl(const QString &text) {
  const QUrl u(text.trimmed(), QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && !u.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mms") ||
          scheme == QLatin1String("mmsh") || scheme == QLatin1String("mmst"));
}

namespace {

QString nameOfUrl(const QString &url) {
  const QUrl u(url);
  QString path = u.path();
  if (path == QLatin1String("/")) path.clear();
  return u.host() + (u.port() > 0 ? QStringLiteral(":%1").arg(u.port()) : QString()) + path;
}

StartupStation found(const QString &name, const QString &url) {
  const QString trimmed = url.trimmed();
  const QString n = name.trimmed();
  // An empty name after trimming falls back to the URL's host, port and path; error stays empty.
  return {n.isEmpty() ? nameOfUrl(trimmed) : n, trimmed, {}};
}

StartupStation fromLines(const QStringList &lines, const QString &suffix) {
  if (suffix == QLatin1String("pls")) {
    // FileN=url and TitleN=name; the first File line in the file wins.
    static const QRegularExpression entry(QStringLiteral("^\\s*(file|title)(\\d+)\\s*=(.*)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString number, url;
    for (const QString &l : lines) {
      const auto m = entry.match(l);
      if (m.hasMatch() && m.captured(1).toLower() == QLatin1String("file") && isStationUrl(m.captured(3))) {
        // The number is kept as text, so Title01 does not name File1; File lines whose value is no
        // station are passed over.
        number = m.captured(2);
        url = m.captured(3);
        break;
      }
    }
    // No station: an empty result, whose error resolveStartupStation fills in.
    if (url.isEmpty()) return {};
    for (const QString &l : lines) {
      const auto m = entry.match(l);
      if (m.hasMatch() && m.captured(1).toLower() == QLatin1String("title") && m.captured(2) == number)
        return found(m.captured(3), url);
    }
    return found({}, url);
  }
  // M3U and everything else: the first line that is a station URL, named by
  // an #EXTINF line right before it or by a "name;url" line.
  QString pendingName;
  for (const QString &raw : lines) {
    const QString l = raw.trimmed();
    if (l.startsWith(QLatin1String("#EXTINF"), Qt::CaseInsensitive)) {
      const int comma = l.indexOf(QLatin1Char(','));
      // #EXTINF:-1,Jazz gives Jazz; a line without a comma leaves no name.
      pendingName = comma >= 0 ? l.mid(comma + 1) : QString();
      continue;
    }
    if (isStationUrl(l)) return found(pendingName, l);
    const int semi = l.indexOf(QLatin1Char(';'));
    if (semi > 0) {
      const QString url = l.mid(semi + 1).section(QLatin1Char(';'), 0, 0);
      if (isStationUrl(url)) return found(l.left(semi), url);
    }
    // Any other content line drops the pending title, so it names only the next station line;
    // blank and # lines keep it.
    if (!l.isEmpty() && !l.startsWith(QLatin1Char('#'))) pendingName.clear();
  }
  return {};
}

}  // namespace

StartupStation resolveStartupStation(const QString &arg) {
  if (isStationUrl(arg)) return found({}, arg);
  // A file manager hands a playlist over as a file:// URL.
  const QUrl asUrl(arg);
  const QString path = asUrl.isLocalFile() ? asUrl.toLocalFile() : arg;
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile())
    return {{}, {}, QStringLiteral("%1 is neither a station URL nor a playlist file").arg(arg)};
  const auto lines = textfile::readLines(info.absoluteFilePath());
  if (!lines) return {{}, {}, QStringLiteral("%1 cannot be read").arg(arg)};
  // The suffix is lowercased, so .PLS also takes the pls branch.
  StartupStation s = fromLines(*lines, info.suffix().toLower());
  if (s.url.isEmpty()) s.error = QStringLiteral("%1 holds no http, https or mms station").arg(arg);
  return s;
}
