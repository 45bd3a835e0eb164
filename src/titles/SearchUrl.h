#pragma once
// The music sites that SEARCH looks a title up on, and the addresses built
// for them; also the two fixed links of the ABOUT page. Widget-free.
//
// A site's search address is its scheme, "://", its host, the text before
// the query, the query and the text after the query. The query is either
// the plus form of the title's first line (blanks become "+") or the plain
// form of the display's whole text (every line followed by CR LF).
//
// searchText() gives that address as the site's shape spells it, unencoded.
// searchUrl() gives the address handed to the browser: the line break after
// the last line is dropped (a browser drops it from an address anyway), one
// between lines becomes a blank, and the query is percent-encoded as UTF-8, so a title with "&", "#", "?", "/", "+" or
// non-Latin letters searches for what it says. Only the blanks of the plus
// form stay "+"; a "+" of the title itself becomes "%2B".
#include <QString>
#include <QStringList>
#include <QUrl>
#include <array>

enum class QueryForm { Plus, Plain };

struct SearchSite {
  int number;           // 1..8; the settings key is "s<number>;"
  const char *caption;  // the site's name beside its check box
  const char *scheme;
  const char *host;
  const char *before;   // text before the query
  QueryForm form;
  const char *after;    // text after the query
};

// The eight sites in the order SEARCH opens them, which is their order on
// the NET SETTING page: the left column top to bottom, then the right one.
// Site 4 stands above site 3.
const std::array<SearchSite, 8> &searchSitesInPageOrder();
// The site with this number (1..8); site 1 for a number out of range.
const SearchSite &searchSite(int number);
// Where the site's check box stands on the page: 0..3 the left column top
// to bottom, 4..7 the right column.
int pagePosition(int number);

// Every line followed by CR LF.
QString wholeText(const QStringList &lines);
// Every blank (U+0020) replaced by "+"; nothing else changes.
QString plusForm(const QString &text);

// The site's address for a title, unencoded: the plus form of firstLine or
// the plain form of whole, as the site takes it.
QString searchText(const SearchSite &site, const QString &firstLine, const QString &whole);
// The same address, ready for the browser (see above). Always valid.
QUrl searchUrl(const SearchSite &site, const QString &firstLine, const QString &whole);

