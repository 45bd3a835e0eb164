/*
 * Turns directory JSON answers into DirectoryStation values and builds the request addresses sent
 * to a directory server. parseStations() keeps a record only when url_resolved or url passes
 * isAcceptableStreamUrl(). It passes text fields through decodeEntities() (name, country, tags)
 * and cleanText() to fixed lengths. Numbers and flags are read leniently, so a field of the wrong
 * type yields a default rather than a failure. searchUrl() and clickUrl() join a base checked by
 * normalizedBase() with percent-encoded values, and parseServerNames() reads the server list.
 */
#include "directory/DirectoryStation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace directory {

namespace {

// A field as text: strings as they are, numbers written out, anything else "".
QString textOf(const QJsonValue &v) {
  // Example: 128.0 gives "128", and 1.5 gives "1.5".
  if (v.isString()) return v.toString();
  if (v.isDouble()) {
    const double d = v.toDouble();
    if (d == static_cast<double>(static_cast<qint64>(d))) return QString::number(static_cast<qint64>(d));
    return QString::number(d);
  }
  return QString();
}

// A field as a whole number: numbers and numeric strings; anything else 0.
int numberOf(const QJsonValue &v) {
  // Example: " 96 " gives 96, 12.9 gives 12 (truncated toward zero), "abc" gives 0, and 3e9 gives
  // 0.
  double d = 0;
  if (v.isDouble()) {
    d = v.toDouble();
  } else if (v.isString()) {
    bool ok = false;
    d = v.toString().trimmed().toDouble(&ok);
    if (!ok) return 0;
  } else {
    return 0;
  }
  if (!(d > -2e9 && d < 2e9)) return 0;  // NaN and the far ends too
  return static_cast<int>(d);
}

// A flag: true, a non-zero number, "1" or "true".
bool flagOf(const QJsonValue &v, bool fallback) {
  // Strings other than the four listed, such as "yes", take the fallback, as do null and missing
  // fields.
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) return v.toDouble() != 0;
  if (v.isString()) {
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true")) return true;
    if (s == QLatin1String("0") || s == QLatin1String("false")) return false;
  }
  return fallback;
}

// Blank-like covers C0 and C1 controls, no-break space, line and paragraph separators, and the
// format, space-separator and control categories. This includes the plain space. The two joiners
// are kept so that emoji sequences survive cleaning.
bool isBlankLike(char16_t c) {
  if (c > 0x20 && c < 0x7F) return false;               // printable ASCII, the common case
  if (c == u'\u200D' || c == u'\u200C') return false;  // joiners inside emoji and scripts
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c == u'\u2028' || c == u'\u2029' || c == u'\u00A0') return true;
  const QChar::Category cat = QChar::category(c);
  return cat == QChar::Other_Format || cat == QChar::Separator_Space || cat == QChar::Separator_Line ||
         cat == QChar::Separator_Paragraph || cat == QChar::Other_Control;
}

// Limits are counted in UTF-16 code units, as QString::size() counts them.
constexpr int kNameChars = 200;
constexpr int kTagChars = 300;
constexpr int kFieldChars = 100;
constexpr int kUrlChars = 2000;

// A missing key gives "". Unlike name, country and tags, these fields are not entity-decoded.
QString cleanField(const QJsonObject &o, QLatin1StringView key, int maxChars) {
  const auto it = o.constFind(key);
  if (it == o.constEnd()) return QString();
  return cleanText(textOf(it.value()), maxChars);
}

}  // namespace

QString orderName(DirectoryQuery::Order order) {
  switch (order) {
    case DirectoryQuery::Order::Votes: return QStringLiteral("votes");
    case DirectoryQuery::Order::Clicks: return QStringLiteral("clickcount");
    case DirectoryQuery::Order::Name: return QStringLiteral("name");
    case DirectoryQuery::Order::Bitrate: return QStringLiteral("bitrate");
  }
  // Reached only for a value outside the four named orders.
  return QStringLiteral("votes");
}

QString normalizedBase(const QString &text) {
  QString t = text.trimmed();
  while (t.endsWith(QLatin1Char('/'))) t.chop(1);
  const QUrl url(t, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return QString();
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return QString();
  if (url.hasQuery() || url.hasFragment()) return QString();
  return t;
}

// Parameters go in a fixed order, and text filters left empty after cleaning are left out.
// Example: name "jazz", Votes order, not reversed, limit 50, offset 0 gives
// "name=jazz&order=votes&reverse=false&hidebroken=true&limit=50&offset=0".
QUrl searchUrl(const QString &base, const DirectoryQuery &query, int offset, int limit) {
  QByteArray q;
  auto add = [&q](const char *key, const QString &value) {
    if (!q.isEmpty()) q += '&';
    q += key;
    q += '=';
    q += QUrl::toPercentEncoding(value);
  };
  auto addText = [&add](const char *key, const QString &value) {
    const QString v = cleanText(value, kFieldChars);
    if (!v.isEmpty()) add(key, v);
  };
  addText("name", query.name);
  addText("tag", query.tag);
  addText("countrycode", query.countryCode.trimmed().toUpper());
  addText("language", query.language.trimmed().toLower());
  addText("codec", query.codec);
  if (query.bitrateMin > 0) add("bitrateMin", QString::number(query.bitrateMin));
  add("order", orderName(query.order));
  add("reverse", query.reverse ? QStringLiteral("true") : QStringLiteral("false"));
  add("hidebroken", QStringLiteral("true"));
  add("limit", QString::number(qMax(1, limit)));
  add("offset", QString::number(qMax(0, offset)));
  return QUrl::fromEncoded(base.toUtf8() + "/json/stations/search?" + q, QUrl::StrictMode);
}

QUrl clickUrl(const QString &base, const QString &uuid) {
  // Percent-encoding the id keeps a "/" or "?" in it from changing the path.
  return QUrl::fromEncoded(base.toUtf8() + "/json/url/" + QUrl::toPercentEncoding(uuid), QUrl::StrictMode);
}

bool isAcceptableStreamUrl(const QString &text) {
  // Spaces, controls, blank-like characters, ';' and '\\' reject the whole address. Because ';' is
  // rejected, the url part of listRow() never holds that separator.
  if (text.isEmpty() || text.size() > kUrlChars) return false;
  for (const QChar c : text) {
    if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == QLatin1Char(';') || c == QLatin1Char('\\') ||
        isBlankLike(c.unicode()))
      return false;
  }
  // scheme "://" authority, the authority being [userinfo@]host[:port]
  // with a host name, an IPv4 address or a bracketed IPv6 address.
  qsizetype at = 0;
  if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) at = 7;
  else if (text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) at = 8;
  else if (text.startsWith(QLatin1String("mms://"), Qt::CaseInsensitive)) at = 6;
  else return false;
  // The authority ends at the first '/', '?' or '#'. Anything up to the last '@' is user info and
  // is dropped.
  qsizetype end = at;
  while (end < text.size() && text.at(end) != QLatin1Char('/') && text.at(end) != QLatin1Char('?') &&
         text.at(end) != QLatin1Char('#'))
    ++end;
  QStringView authority = QStringView(text).mid(at, end - at);
  if (const qsizetype userEnd = authority.lastIndexOf(QLatin1Char('@')); userEnd >= 0)
    authority = authority.mid(userEnd + 1);
  QStringView host = authority;
  QStringView port;
  if (authority.startsWith(QLatin1Char('['))) {
    const qsizetype close = authority.indexOf(QLatin1Char(']'));
    // close is -1 when ']' is missing, and 1 for "[]". Both are refused.
    if (close < 2) return false;
    host = authority.mid(1, close - 1);
    for (const QChar c : host) {
      const char16_t u = c.unicode();
      const bool fine = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F') || u == ':' || u == '.';
      if (!fine) return false;
    }
    const QStringView rest = authority.mid(close + 1);
    if (!rest.isEmpty()) {
      if (!rest.startsWith(QLatin1Char(':'))) return false;
      port = rest.mid(1);
    }
  } else {
    if (const qsizetype colon = authority.indexOf(QLatin1Char(':')); colon >= 0) {
      host = authority.left(colon);
      port = authority.mid(colon + 1);
    }
    if (host.isEmpty() || host.startsWith(QLatin1Char('.')) || host.startsWith(QLatin1Char('-'))) return false;
    for (const QChar c : host) {
      const char16_t u = c.unicode();
      const bool fine = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                        u == '-' || u == '_';
      if (!fine) return false;
    }
  }
  if (port.size() > 5) return false;
  for (const QChar c : port)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// Text without '&' is returned unchanged. Example: "Rock &amp; Roll" gives "Rock & Roll", and
// "&#x41;" gives "A". Unknown names such as "&copy;" stay as written. Scanning resumes after the
// ';', so "&amp;lt;" gives "&lt;" and is not decoded twice.
QString decodeEntities(const QString &text) {
  if (!text.contains(QLatin1Char('&'))) return text;
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('&')) {
      out += c;
      continue;
    }
    const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
    // Only references of up to nine characters between '&' and ';' are read. A longer gap keeps
    // the '&' literally.
    if (semi < 0 || semi - i > 10) {
      out += c;
      continue;
    }
    const QStringView ref = QStringView(text).mid(i + 1, semi - i - 1);
    char32_t code = 0;
    if (ref.startsWith(QLatin1Char('#'))) {
      bool ok = false;
      const bool hex = ref.size() > 1 && (ref.at(1) == QLatin1Char('x') || ref.at(1) == QLatin1Char('X'));
      const uint v = hex ? ref.mid(2).toUInt(&ok, 16) : ref.mid(1).toUInt(&ok, 10);
      // Zero, surrogate values and values beyond the Unicode range are left as written.
      if (ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) code = v;
    } else if (ref == QLatin1String("amp")) {
      code = '&';
    } else if (ref == QLatin1String("lt")) {
      code = '<';
    } else if (ref == QLatin1String("gt")) {
      code = '>';
    } else if (ref == QLatin1String("quot")) {
      code = '"';
    } else if (ref == QLatin1String("apos")) {
      code = '\'';
    } else if (ref == QLatin1String("nbsp")) {
      code = ' ';
    }
    if (code == 0) {
      out += c;
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i = semi;
  }
  return out;
}

// The fast path needs: no blank-like character, no leading or doubled space, no trailing space,
// and a length within maxChars. Otherwise each run of blanks becomes one space, and leading and
// trailing blanks are dropped. Example: "  a\tb  " gives "a b".
QString cleanText(const QString &text, int maxChars) {
  // Most texts are clean already: they are returned as they are, uncopied.
  if (text.size() <= maxChars) {
    bool clean = true;
    char16_t prev = u' ';
    for (const QChar qc : text) {
      const char16_t c = qc.unicode();
      if (c == u' ' ? prev == u' ' : isBlankLike(c)) {
        clean = false;
        break;
      }
      prev = c;
    }
    if (clean && (text.isEmpty() || text.back() != QLatin1Char(' '))) return text;
  }
  QString out;
  out.reserve(qMin<qsizetype>(text.size(), maxChars + 1));
  bool pendingBlank = false;
  for (const QChar c : text) {
    if (isBlankLike(c.unicode()) || c == QLatin1Char(' ')) {
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) {
      // A space is not added when it would take the last allowed place. With maxChars 3 and "ab",
      // the result is "ab", not "ab ".
      if (out.size() + 1 >= maxChars) break;
      out += QLatin1Char(' ');
      pendingBlank = false;
    }
    if (out.size() >= maxChars) break;
    out += c;
  }
  // Never end with half of a surrogate pair.
  if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
  return out;
}

// An answer that is not JSON, or not an array, gives ok false with a message. records counts every
// element. skipped counts elements that are not objects and those with no acceptable address;
// url_resolved is preferred over url.
ParsedStations parseStations(const QByteArray &json) {
  ParsedStations r;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    r.error = QStringLiteral("invalid answer (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
    return r;
  }
  if (!doc.isArray()) {
    r.error = QStringLiteral("unexpected answer (not a list of stations)");
    return r;
  }
  r.ok = true;
  const QJsonArray array = doc.array();
  r.records = static_cast<int>(array.size());
  r.stations.reserve(static_cast<size_t>(array.size()));
  for (const QJsonValue &v : array) {
    if (!v.isObject()) {
      ++r.skipped;
      continue;
    }
    const QJsonObject o = v.toObject();
    DirectoryStation s;
    const QString resolved = textOf(o.value(QLatin1StringView("url_resolved"))).trimmed();
    const QString plain = textOf(o.value(QLatin1StringView("url"))).trimmed();
    if (isAcceptableStreamUrl(resolved))
      s.url = resolved;
    else if (isAcceptableStreamUrl(plain))
      s.url = plain;
    if (s.url.isEmpty()) {
      ++r.skipped;
      continue;
    }
    s.name = cleanText(decodeEntities(textOf(o.value(QLatin1StringView("name")))), kNameChars);
    s.uuid = cleanField(o, QLatin1StringView("stationuuid"), kFieldChars);
    s.homepage = cleanField(o, QLatin1StringView("homepage"), kFieldChars * 4);
    s.country = cleanText(decodeEntities(textOf(o.value(QLatin1StringView("country")))), kFieldChars);
    // Cut to two characters before upper-casing.
    s.countryCode = cleanField(o, QLatin1StringView("countrycode"), 2).toUpper();
    s.language = cleanField(o, QLatin1StringView("language"), kFieldChars);
    s.tags = cleanText(decodeEntities(textOf(o.value(QLatin1StringView("tags")))), kTagChars);
    s.codec = cleanField(o, QLatin1StringView("codec"), 20);
    // A negative bitrate is shown as 0. Votes and click counts are kept as read.
    s.bitrate = qMax(0, numberOf(o.value(QLatin1StringView("bitrate"))));
    s.votes = numberOf(o.value(QLatin1StringView("votes")));
    s.clickCount = numberOf(o.value(QLatin1StringView("clickcount")));
    s.hls = flagOf(o.value(QLatin1StringView("hls")), false);
    // A station without the field counts as checked OK, while a missing hls counts as no HLS.
    s.lastCheckOk = flagOf(o.value(QLatin1StringView("lastcheckok")), true);
    r.stations.push_back(std::move(s));
  }
  return r;
}

// Anything but a JSON array gives an empty list, which serverListDone() reports as naming no
// server. Elements that are not objects have no name and are skipped. Names may hold only ASCII
// letters and digits, '.', '-' and ':'. A duplicate differing only in case keeps the first.
QStringList parseServerNames(const QByteArray &json) {
  QStringList names;
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isArray()) return names;
  for (const QJsonValue &v : doc.array()) {
    const QString name = v.toObject().value(QLatin1StringView("name")).toString().trimmed();
    if (name.isEmpty() || name.size() > 253) continue;
    bool fine = true;
    for (const QChar c : name)
      if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
          c != QLatin1Char(':'))
        fine = false;
    if (fine && !names.contains(name, Qt::CaseInsensitive)) names << name;
  }
  return names;
}

}  // namespace directory

// Order and reverse do not count: a query with only those set is still empty.
bool DirectoryQuery::isEmpty() const {
  return name.trimmed().isEmpty() && tag.trimmed().isEmpty() && countryCode.trimmed().isEmpty() &&
         language.trimmed().isEmpty() && codec.trimmed().isEmpty() && bitrateMin <= 0;
}

QString DirectoryStation::listRow() const {
  QString shown = name;
  shown.replace(QLatin1Char(';'), QLatin1Char(','));
  shown = directory::cleanText(shown, 200);
  if (shown.isEmpty()) shown = QUrl(url).host();
  return shown + QLatin1Char(';') + url;
}
