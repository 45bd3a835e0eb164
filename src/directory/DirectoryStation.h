#pragma once
// The station directory's data, widget-free: one station as the directory
// describes it, the search a user asks for, the addresses of the directory's
// endpoints, and the reading of its JSON answers.
//
// Everything here is pure (no network, no globals) and may be called on any
// thread. The directory client (DirectoryClient.h) builds its requests with
// these functions and reads its answers with them; tests and the benchmark
// call them directly.
//
// What reaches a station record is already made safe: names and other texts
// are single lines without control characters, at most a few hundred
// characters; the stream address is an http, https or mms URL with a host,
// without blanks, control characters or ';'. A record whose address is not
// acceptable is never returned (it is counted as skipped).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

struct DirectoryStation {
  QString uuid;         // the directory's id of the station (for the click counter)
  QString name;         // display name, cleaned
  QString url;          // stream address: url_resolved when usable, else url
  QString homepage;
  QString country;
  QString countryCode;  // two letters, upper case
  QString language;
  QString tags;         // comma-separated, as the directory gives them (shortened)
  QString codec;
  int bitrate = 0;      // kbit/s, 0 when unknown
  int votes = 0;
  int clickCount = 0;
  bool hls = false;
  bool lastCheckOk = true;

  // The station as a station list row: "name;url", the name with ';' made
  // ',' (a name that cleans to nothing becomes the address's host).
  QString listRow() const;
};

// What the user asks the directory for. Empty texts and a minimum bit rate
// of 0 are left out of the query.
struct DirectoryQuery {
  enum class Order { Votes, Clicks, Name, Bitrate };
  QString name, tag, countryCode, language, codec;
  int bitrateMin = 0;
  Order order = Order::Votes;
  bool reverse = true;  // the most voted, clicked ... first
  bool isEmpty() const;
};

namespace directory {

inline constexpr int kPageSize = 100;
// The all-servers host's list of directory servers.
inline constexpr const char *kServerListUrl = "https://all.api.radio-browser.info/json/servers";

// The order's name in a query: votes, clickcount, name, bitrate.
QString orderName(DirectoryQuery::Order order);

// A base address as given by a setting or the environment, made usable:
// trimmed, without trailing '/'; empty unless http or https with a host.
QString normalizedBase(const QString &text);

// base + "/json/stations/search?" with the query's fields, hidebroken=true,
// order, reverse, limit and offset; every value percent-encoded (a '+' or
// '&' in a name stays what it is).
QUrl searchUrl(const QString &base, const DirectoryQuery &query, int offset, int limit = kPageSize);

// base + "/json/url/" + the station's id: the click counter.
QUrl clickUrl(const QString &base, const QString &uuid);

// The result of reading a search answer.
struct ParsedStations {
  bool ok = false;       // the answer was a JSON array
  QString error;         // why not, when !ok
  std::vector<DirectoryStation> stations;
  int records = 0;       // elements of the array
  int skipped = 0;       // elements without an acceptable stream address
};
ParsedStations parseStations(const QByteArray &json);

// The server list answer: the servers' host names (the "name" field of each
// element; blanks, '/' and the like refused), in the answer's order.
QStringList parseServerNames(const QByteArray &json);

// Whether text is an acceptable stream address (see the header comment).
bool isAcceptableStreamUrl(const QString &text);

// &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric references decoded; any
// other '&' left as it is.
QString decodeEntities(const QString &text);

// One line of plain text: line breaks, tabs and control or format
// characters become blanks (joiners inside emoji are kept), runs of blanks
// become one, both ends trimmed; cut to at most maxChars characters,
// never inside a surrogate pair.
QString cleanText(const QString &text, int maxChars);

}  // namespace directory
