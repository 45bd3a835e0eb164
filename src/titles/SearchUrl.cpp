#include "titles/SearchUrl.h"

#include <QRegularExpression>

namespace {

// Page order. The hosts are well-known music sites whose own search
// addresses have these shapes (site 2 is a general web search: no music
// site answers a query at its root).
const std::array<SearchSite, 8> kSites = {{
    {1, "ZAYCEV.NET", "http", "zaycev.net", "/search.html?query_search=", QueryForm::Plus, ""},
    {2, "DUCKDUCKGO", "http", "duckduckgo.com", "/?q=", QueryForm::Plain, ""},
    {4, "YANDEX MUSIC", "https", "music.yandex.ru", "/search?text=", QueryForm::Plain, ""},
    {3, "MUZOFOND", "http", "muzofond.fm", "/search/q/", QueryForm::Plus, "/"},
    {5, "MP3PARTY", "http", "mp3party.net", "/mp3poisk/", QueryForm::Plain, ""},
    {6, "MP3POISK", "http", "www.mp3poisk.net", "/", QueryForm::Plus, ""},
    {7, "DEEZER", "http", "www.deezer.com", "/search/", QueryForm::Plain, ""},
    {8, "LAST.FM", "http", "www.last.fm", "/music/", QueryForm::Plain, "/0/"},
}};


QString queryOf(const SearchSite &site, const QString &firstLine, const QString &whole) {
  return site.form == QueryForm::Plus ? plusForm(firstLine) : whole;
}

// The lines of a text joined by blanks: the line break after the last line
// goes (a browser would drop it), one between lines becomes a blank.
QString withoutBreaks(const QString &text) {
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines.join(QChar(' '));
}

}  // namespace

const std::array<SearchSite, 8> &searchSitesInPageOrder() { return kSites; }

const SearchSite &searchSite(int number) {
  for (const SearchSite &s : kSites)
    if (s.number == number) return s;
  return kSites[0];
}

int pagePosition(int number) {
  for (int i = 0; i < static_cast<int>(kSites.size()); ++i)
    if (kSites[static_cast<size_t>(i)].number == number) return i;
  return 0;
}

QString wholeText(const QStringList &lines) {
  QString text;
  for (const QString &l : lines) text += l + QStringLiteral("\r\n");
  return text;
}

QString plusForm(const QString &text) {
  QString t = text;
  t.replace(QChar(' '), QChar('+'));
  return t;
}

QString searchText(const SearchSite &site, const QString &firstLine, const QString &whole) {
  return QString::fromLatin1(site.scheme) + QStringLiteral("://") + QString::fromLatin1(site.host) +
         QString::fromLatin1(site.before) + queryOf(site, firstLine, whole) + QString::fromLatin1(site.after);
}

QUrl searchUrl(const SearchSite &site, const QString &firstLine, const QString &whole) {
  QByteArray query;
  if (site.form == QueryForm::Plus) {
    // Encode the blank-separated pieces and join them with a literal '+'.
    const QStringList pieces = withoutBreaks(firstLine).split(QChar(' '));
    for (int i = 0; i < pieces.size(); ++i) {
      if (i) query += '+';
      query += QUrl::toPercentEncoding(pieces[i]);
    }
  } else {
    query = QUrl::toPercentEncoding(withoutBreaks(whole));
  }
  const QByteArray text = QByteArray(site.scheme) + "://" + site.host + site.before + query + site.after;
  return QUrl::fromEncoded(text, QUrl::StrictMode);
}

