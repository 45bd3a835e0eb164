// Search addresses for the eight music sites: the shapes each site takes,
// the page order, and titles with characters that would break an address.
#include <gtest/gtest.h>

#include "titles/SearchUrl.h"

namespace {

// The raw search text for site n, with the title passed both as the title and as a one-line whole
// text; the first test shows that some sites keep the whole text's trailing CR LF here.
QString site(int n, const QString &title) {
  return searchText(searchSite(n), title, wholeText({title}));
}
// The same search as an encoded address, where blanks and other characters are percent-encoded or
// turned into '+'.
QString url(int n, const QString &title) {
  return QString::fromLatin1(searchUrl(searchSite(n), title, wholeText({title})).toEncoded());
}
// Hosts are read from the site table, so the tests fix only each site's scheme, path and query
// shape.
QString host(int n) { return QString::fromLatin1(searchSite(n).host); }

}  // namespace

TEST(SearchUrl, EachSiteHasItsShape) {
  const QString t = QStringLiteral(" Artist - Song ");
  // Sites 1, 3 and 6 insert the title with every blank as '+', the end blanks included, while 2,
  // 4, 5, 7 and 8 insert the whole text unchanged, blanks and trailing CR LF included; site 8 adds
  // "/0/" after it.
  EXPECT_EQ(site(1, t), "http://" + host(1) + "/search.html?query_search=+Artist+-+Song+")
      << "blanks at the ends become '+' too";
  EXPECT_EQ(site(2, t), "http://" + host(2) + "/?q= Artist - Song \r\n");
  EXPECT_EQ(site(3, t), "http://" + host(3) + "/search/q/+Artist+-+Song+/");
  EXPECT_EQ(site(4, t), "https://" + host(4) + "/search?text= Artist - Song \r\n");
  EXPECT_EQ(site(5, t), "http://" + host(5) + "/mp3poisk/ Artist - Song \r\n");
  EXPECT_EQ(site(6, t), "http://" + host(6) + "/+Artist+-+Song+");
  EXPECT_EQ(site(7, t), "http://" + host(7) + "/search/ Artist - Song \r\n");
  EXPECT_EQ(site(8, t), "http://" + host(8) + "/music/ Artist - Song \r\n/0/");
}

TEST(SearchUrl, PageOrderPutsSiteFourAboveSiteThree) {
  std::vector<int> order;
  for (const SearchSite &s : searchSitesInPageOrder()) order.push_back(s.number);
  // pagePosition counts from 0, so site 4 at index 2 of {1, 2, 4, 3, ...} gives 2 and site 3 gives
  // 3.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 3, 5, 6, 7, 8}));
  EXPECT_EQ(pagePosition(4), 2);
  EXPECT_EQ(pagePosition(3), 3);
  for (const SearchSite &s : searchSitesInPageOrder()) {
    EXPECT_FALSE(QString::fromLatin1(s.caption).isEmpty());
    // The tests build addresses as scheme + "://" + host + path, which only works when the host
    // holds no slash.
    EXPECT_FALSE(QString::fromLatin1(s.host).contains('/'));
  }
}

TEST(SearchUrl, TitlesWithAwkwardCharactersSearchForWhatTheySay) {
  struct Case {
    QString title;
    int site;
    QString query;  // the encoded query part of the address
  };
  // On '+' sites a literal '+' becomes %2B so it is not read as a blank; '/' becomes %2F even in a
  // path, '%' becomes %25, '.' stays, and non-ASCII letters go out as percent-encoded UTF-8 bytes.
  const Case cases[] = {
      {QStringLiteral("Artist - Song"), 1, QStringLiteral("Artist+-+Song")},
      {QStringLiteral("Artist - Song"), 2, QStringLiteral("Artist%20-%20Song")},
      {QStringLiteral("Simon & Garfunkel - Cecilia"), 1, QStringLiteral("Simon+%26+Garfunkel+-+Cecilia")},
      {QStringLiteral("Simon & Garfunkel - Cecilia"), 4, QStringLiteral("Simon%20%26%20Garfunkel%20-%20Cecilia")},
      {QStringLiteral("Who? - #1 Hit"), 2, QStringLiteral("Who%3F%20-%20%231%20Hit")},
      {QStringLiteral("1+1 - 2"), 1, QStringLiteral("1%2B1+-+2")},
      {QStringLiteral("AC/DC - T.N.T."), 7, QStringLiteral("AC%2FDC%20-%20T.N.T.")},
      {QStringLiteral("AC/DC - T.N.T."), 3, QStringLiteral("AC%2FDC+-+T.N.T.")},
      {QStringLiteral("100% Pure"), 8, QStringLiteral("100%25%20Pure")},
      {QStringLiteral("Кино - Группа крови"), 1,
       QStringLiteral("%D0%9A%D0%B8%D0%BD%D0%BE+-+%D0%93%D1%80%D1%83%D0%BF%D0%BF%D0%B0+%D0%BA%D1%80%D0%BE%D0%B2%D0%B8")},
      {QStringLiteral("Björk - Jóga"), 2, QStringLiteral("Bj%C3%B6rk%20-%20J%C3%B3ga")},
  };
  for (const Case &c : cases) {
    const SearchSite &s = searchSite(c.site);
    // The expected address is rebuilt from the site's own parts, so each case fixes only the
    // encoded query, such as Artist+-+Song on site 1 against Artist%20-%20Song on site 2.
    const QString expected = QString::fromLatin1(s.scheme) + "://" + host(c.site) + QString::fromLatin1(s.before) +
                             c.query + QString::fromLatin1(s.after);
    const QUrl u = searchUrl(s, c.title, wholeText({c.title}));
    // isValid catches a title that gives an address QUrl rejects; the next check compares the
    // exact encoded bytes.
    EXPECT_TRUE(u.isValid()) << c.title.toStdString();
    EXPECT_EQ(QString::fromLatin1(u.toEncoded()), expected) << c.title.toStdString() << " on site " << c.site;
  }
  // The line break of the whole text is not part of the search, also
  // before a text after the query.
  EXPECT_EQ(url(8, "A B"), "http://" + host(8) + "/music/A%20B/0/");
  // A second line of the display follows the first after a blank.
  EXPECT_EQ(QString::fromLatin1(searchUrl(searchSite(2), "A", wholeText({"A", "B"})).toEncoded()),
            "http://" + host(2) + "/?q=A%20B");
}

