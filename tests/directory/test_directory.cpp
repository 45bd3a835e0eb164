// The station directory client: reading awkward answers, building queries,
// and the client against the fake directory on loopback (discovery, paging,
// failures, limits, the click counter).
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "FakeDirectory.h"
#include "directory/DirectoryClient.h"
#include "directory/DirectoryStation.h"

namespace {

// Wraps one JSON object text in brackets, so parseStations always sees a one-element array and
// every case below can expect exactly one record.
QByteArray one(const QByteArray &record) { return "[" + record + "]"; }

}  // namespace

// Each case is a single record: a kept record gives one station and no skip, a refused one gives
// no station and one skip, and the answer as a whole stays ok either way.
TEST(DirectoryParse, AwkwardRecords) {
  // Tags this long are expected back cut to their first 300 characters.
  const QString longTags(10000, QLatin1Char('t'));
  struct Case {
    const char *what;
    QByteArray json;
    bool kept;
    QString name, url, tags;
    int bitrate;
    QString country;
  };
  // A rejected url_resolved falls back to url, a number given as name or bitrate is read as its
  // text or value, and fields of the wrong type come back empty or zero. Known HTML entities are
  // decoded while an unknown one is left as written; line breaks, tabs and control or direction
  // characters end up as single spaces or vanish, giving "A B C".
  const Case cases[] = {
      {"plain", one(R"({"name":"Jazz FM","url":"http://a.example/s","bitrate":128,"country":"France"})"), true,
       "Jazz FM", "http://a.example/s", "", 128, "France"},
      {"url_resolved preferred",
       one(R"({"name":"R","url":"http://a.example/pls","url_resolved":"https://b.example/live"})"), true, "R",
       "https://b.example/live", "", 0, ""},
      {"hostile url_resolved falls back to url",
       one(R"({"name":"R","url":"http://a.example/s","url_resolved":"file:///etc/passwd"})"), true, "R",
       "http://a.example/s", "", 0, ""},
      {"only fields missing", one(R"({"url":"mms://m.example/x"})"), true, "", "mms://m.example/x", "", 0, ""},
      {"numbers as strings, name as number",
       one(R"({"name":1984,"url":"http://a.example/s","bitrate":" 192 ","votes":"7"})"), true, "1984",
       "http://a.example/s", "", 192, ""},
      {"wrong types", one(R"({"name":["x"],"url":"http://a.example/s","bitrate":{"a":1},"country":null})"), true,
       "", "http://a.example/s", "", 0, ""},
      {"html entities", one(R"({"name":"Rock &amp; Roll &#8211; &lt;Live&gt; &#x41;&unknown;","url":"http://a.example/s"})"),
       true, QString::fromUtf8("Rock & Roll \u2013 <Live> A&unknown;"), "http://a.example/s", "", 0, ""},
      {"cyrillic and emoji", one(R"({"name":"Радио Джаз 🎷","url":"http://a.example/s","country":"Россия"})"), true,
       QString::fromUtf8("Радио Джаз 🎷"), "http://a.example/s", "", 0, QString::fromUtf8("Россия")},
      {"line breaks and controls", one("{\"name\":\"A\\r\\nB\\u0007\\tC\\u202e\",\"url\":\"http://a.example/s\"}"), true,
       "A B C", "http://a.example/s", "", 0, ""},
      {"10,000-character tags",
       one("{\"name\":\"T\",\"url\":\"http://a.example/s\",\"tags\":\"" + longTags.toUtf8() + "\"}"), true, "T",
       "http://a.example/s", QString(300, QLatin1Char('t')), 0, ""},
      {"javascript address", one(R"j({"name":"X","url":"javascript:alert(1)"})j"), false, {}, {}, {}, 0, {}},
      {"file address", one(R"({"name":"X","url":"file:///etc/passwd"})"), false, {}, {}, {}, 0, {}},
      {"address with ';'", one(R"({"name":"X","url":"http://a.example/a;b"})"), false, {}, {}, {}, 0, {}},
      {"address with a blank", one(R"({"name":"X","url":"http://a.example/a b"})"), false, {}, {}, {}, 0, {}},
      {"address without host", one(R"({"name":"X","url":"http:///x"})"), false, {}, {}, {}, 0, {}},
      {"no address", one(R"({"name":"X"})"), false, {}, {}, {}, 0, {}},
      {"not an object", "[42]", false, {}, {}, {}, 0, {}},
  };
  for (const Case &c : cases) {
    // Tags every failure in the loop with the case's label, since the cases share one set of
    // assertions.
    SCOPED_TRACE(c.what);
    const directory::ParsedStations p = directory::parseStations(c.json);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.records, 1);
    ASSERT_EQ(p.stations.size(), c.kept ? 1u : 0u);
    EXPECT_EQ(p.skipped, c.kept ? 0 : 1);
    if (!c.kept) continue;
    const DirectoryStation &s = p.stations[0];
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.url, c.url);
    EXPECT_EQ(s.tags, c.tags);
    EXPECT_EQ(s.bitrate, c.bitrate);
    EXPECT_EQ(s.country, c.country);
  }
}

// A truncated array, a lone object and an empty body all fail to parse, while an empty array is a
// valid answer with no stations.
TEST(DirectoryParse, BadAnswersAndListRows) {
  EXPECT_FALSE(directory::parseStations("[{\"name\":").ok);
  EXPECT_FALSE(directory::parseStations("{\"name\":\"x\"}").ok);
  EXPECT_FALSE(directory::parseStations("").ok);
  EXPECT_TRUE(directory::parseStations("[]").ok);

  DirectoryStation s;
  // In a list row ';' separates name from address, so a ';' in the name becomes ','; with no name,
  // the address's host stands in (h.example).
  s.name = QStringLiteral("A;B");
  s.url = QStringLiteral("http://h.example/x");
  EXPECT_EQ(s.listRow(), "A,B;http://h.example/x");
  s.name.clear();
  EXPECT_EQ(s.listRow(), "h.example;http://h.example/x");
  // A cut never leaves half of a surrogate pair.
  EXPECT_EQ(directory::cleanText(QString::fromUtf8("ab🎷"), 3), "ab");
  struct Address {
    const char *text;
    bool acceptable;
  };
  // Only http, https (any letter case) and mms are accepted, with user info, an IPv6 literal, a
  // fragment or a non-ASCII path allowed. An empty or dot-led host, a non-numeric port, blanks,
  // tabs, backslashes, a malformed IPv6 literal and other schemes are refused.
  const Address addresses[] = {
      {"http://h.example/x", true},          {"HTTPS://H.example:8443/x?y=1", true},
      {"mms://m.example/x", true},           {"http://user:pw@h.example:80/x", true},
      {"http://[::1]:8000/x", true},         {"http://127.0.0.1/x#f", true},
      {"http://h.example/Радио", true},      {"http://:80/x", false},
      {"http://h.example:8o/x", false},      {"http://h.ex ample/x", false},
      {"http://h\\x.example/", false},       {"rtsp://h.example/x", false},
      {"javascript:alert(1)", false},        {"file:///etc/passwd", false},
      {"http://h.example/a\tb", false},      {"http://[zz]/x", false},
      {"http://.example/x", false},          {"data:audio/mp3;base64,AAAA", false},
  };
  for (const Address &a : addresses)
    EXPECT_EQ(directory::isAcceptableStreamUrl(QString::fromUtf8(a.text)), a.acceptable) << a.text;
  // Only entries whose "name" looks like a host name survive; a name with '/' and an entry
  // carrying only "ip" are dropped.
  EXPECT_EQ(directory::parseServerNames(R"([{"name":"de1.api.example"},{"name":"bad/name"},{"ip":"1.2.3.4"}])"),
            QStringList{"de1.api.example"});
}

TEST(DirectoryQueryBuilding, Table) {
  struct Case {
    const char *what;
    DirectoryQuery q;
    int offset;
    const char *expected;
  };
  // A default query sends only the fixed parameters: order=votes, reverse=true, hidebroken=true
  // and limit=100, plus the offset.
  DirectoryQuery all;
  DirectoryQuery full;
  // The name is trimmed and percent-encoded ('&' as %26, '+' as %2B, blank as %20), the country
  // code is upper-cased, the language lower-cased and the codec kept as typed. Order Clicks is
  // sent as clickcount.
  full.name = QStringLiteral(" Rock & Roll+ ");
  full.tag = QStringLiteral("jazz");
  full.countryCode = QStringLiteral("de");
  full.language = QStringLiteral("German");
  full.codec = QStringLiteral("AAC");
  full.bitrateMin = 128;
  full.order = DirectoryQuery::Order::Clicks;
  full.reverse = false;
  DirectoryQuery cyr;
  // The trailing line break is trimmed before the Cyrillic name is sent as percent-encoded UTF-8.
  cyr.name = QStringLiteral("Радио\n");
  cyr.order = DirectoryQuery::Order::Bitrate;
  DirectoryQuery byName;
  byName.order = DirectoryQuery::Order::Name;
  // The offset is passed through unchanged, so with limit=100 the offsets 0, 100 and 200 ask for
  // the first, second and third pages.
  const Case cases[] = {
      {"nothing asked", all, 0,
       "http://d.example/json/stations/search?order=votes&reverse=true&hidebroken=true&limit=100&offset=0"},
      {"every field", full, 200,
       "http://d.example/json/stations/search?name=Rock%20%26%20Roll%2B&tag=jazz&countrycode=DE&language=german"
       "&codec=AAC&bitrateMin=128&order=clickcount&reverse=false&hidebroken=true&limit=100&offset=200"},
      {"cyrillic", cyr, 0,
       "http://d.example/json/stations/search?name=%D0%A0%D0%B0%D0%B4%D0%B8%D0%BE&order=bitrate&reverse=true"
       "&hidebroken=true&limit=100&offset=0"},
      {"by name", byName, 100,
       "http://d.example/json/stations/search?order=name&reverse=true&hidebroken=true&limit=100&offset=100"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(directory::searchUrl(QStringLiteral("http://d.example"), c.q, c.offset).toEncoded(), QByteArray(c.expected));
  }
  // A base is trimmed of blanks and a trailing slash, and any scheme other than http or https
  // turns it into an empty string.
  EXPECT_EQ(directory::normalizedBase(" http://127.0.0.1:8000/ "), "http://127.0.0.1:8000");
  EXPECT_EQ(directory::normalizedBase("https://de1.api.example"), "https://de1.api.example");
  EXPECT_EQ(directory::normalizedBase("file:///tmp"), "");
  EXPECT_EQ(directory::normalizedBase("javascript:alert(1)"), "");
  // The station id is encoded as one path segment, so its '/' becomes %2F and cannot add a path
  // level.
  EXPECT_EQ(directory::clickUrl("http://d.example", "a b/c").toEncoded(), "http://d.example/json/url/a%20b%2Fc");
  EXPECT_EQ(DirectoryClient::proxyFor("").type(), QNetworkProxy::NoProxy);
  const QNetworkProxy p = DirectoryClient::proxyFor("user:pw@proxy.example:3128");
  EXPECT_EQ(p.type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(p.hostName(), "proxy.example");
  EXPECT_EQ(p.port(), 3128);
  EXPECT_EQ(p.user(), "user");
  EXPECT_EQ(DirectoryClient::proxyFor("socks5://s.example:1080").type(), QNetworkProxy::Socks5Proxy);
}

namespace {

// One search on the client; its result.
DirectoryResult runSearch(DirectoryClient &client, const QString &name, int offset = 0, int timeoutMs = 20000) {
  DirectoryQuery q;
  q.name = name;
  // The spy exists before search() starts, so a finished signal cannot be missed. finished must
  // come only from the event loop, which qWaitFor spins until the signal or the timeout.
  QSignalSpy spy(&client, &DirectoryClient::finished);
  EXPECT_TRUE(client.search(q, offset));
  EXPECT_TRUE(client.busy());
  EXPECT_EQ(spy.count(), 0);  // never inside search()
  EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, timeoutMs));
  // On a timeout the failed qWaitFor is already reported; an empty result lets the caller's own
  // checks fail rather than crash on a missing signal.
  if (spy.isEmpty()) return {};
  EXPECT_FALSE(client.busy());
  return spy.takeFirst().at(0).value<DirectoryResult>();
}

DirectoryClient::Options fakeOptions(const FakeDirectory &fake) {
  DirectoryClient::Options o;
  o.baseUrl = fake.base();
  // A fixed base skips discovery. The 2 s limit lies below the fake's 3 s delay, so the "slow"
  // search ends as Offline.
  o.timeoutMs = 2000;  // the slow answer comes after 3 s
  return o;
}

}  // namespace

TEST(DirectoryClientOnFake, DiscoveryTriesTheNextServerAndPages) {
  FakeDirectory fake;
  ASSERT_TRUE(fake.ok()) << fake.error().toStdString();
  DirectoryClient client;
  DirectoryClient::Options o;
  // The listed dead server must fail and discovery move on to the fake, which the result then
  // names as its server.
  o.serverListUrl = fake.base() + "/json/servers";  // names a dead server and itself
  o.serverScheme = QStringLiteral("http");
  o.timeoutMs = 5000;
  client.setOptions(o);
  const DirectoryResult first = runSearch(client, "jazz");
  ASSERT_EQ(first.outcome, DirectoryResult::Outcome::Stations) << first.detail.toStdString();
  EXPECT_EQ(first.server, fake.base());
  ASSERT_EQ(first.stations.size(), 100u);
  EXPECT_EQ(first.stations[0].name, "Kestrova Jazz Local");
  EXPECT_EQ(first.stations[1].bitrate, 96);  // sent as a string
  // The next pages come from the server that answered.
  const DirectoryResult third = runSearch(client, "jazz", 200);
  ASSERT_EQ(third.outcome, DirectoryResult::Outcome::Stations);
  EXPECT_EQ(third.stations.size(), 30u);
  EXPECT_EQ(third.offset, 200);
  EXPECT_EQ(third.stations[0].name, "Jazz Radio 200");

  const QJsonArray log = fake.requests();
  ASSERT_GE(log.size(), 3);
  // Discovery happens first, and every request carries the program's agent string.
  EXPECT_EQ(log[0].toObject()["path"].toString(), "/json/servers");
  for (const QJsonValue &v : log)
    EXPECT_EQ(v.toObject()["agent"].toString(), QStringLiteral("Kestrova/" KESTROVA_VERSION));
  const QStringList paths = fake.paths();
  // Only two searches reached the fake, the first and third pages, so no search was sent to it
  // twice.
  EXPECT_EQ(paths.filter("hidebroken=true").size(), 2);
  EXPECT_TRUE(paths.last().contains("offset=200"));
}

TEST(DirectoryClientOnFake, FailuresGiveAClearOutcome) {
  FakeDirectory fake;
  ASSERT_TRUE(fake.ok()) << fake.error().toStdString();
  DirectoryClient client;
  client.setOptions(fakeOptions(fake));
  struct Case {
    const char *name;
    DirectoryResult::Outcome outcome;
    const char *detail;
  };
  // The detail only has to start with these words, so the client may append more text.
  const Case cases[] = {
      {"error500", DirectoryResult::Outcome::ServerError, "HTTP 500"},
      {"badjson", DirectoryResult::Outcome::ServerError, "invalid answer"},
      {"huge", DirectoryResult::Outcome::ServerError, "answer too large"},
      {"slow", DirectoryResult::Outcome::Offline, "no answer in 2 s"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const DirectoryResult r = runSearch(client, c.name);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_TRUE(r.detail.startsWith(c.detail)) << r.detail.toStdString();
    EXPECT_TRUE(r.stations.empty());
  }

  // The hostile answer: only the station with a usable address is kept, with a clean name.
  const DirectoryResult hostile = runSearch(client, "hostile");
  // Of five hostile records, four are skipped; the survivor's ';' and line break are cleaned in
  // both name and list row.
  ASSERT_EQ(hostile.outcome, DirectoryResult::Outcome::Stations);
  ASSERT_EQ(hostile.stations.size(), 1u);
  EXPECT_EQ(hostile.skipped, 4);
  EXPECT_EQ(hostile.stations[0].name, "Semi;colon Line break Station");
  EXPECT_EQ(hostile.stations[0].listRow(), "Semi,colon Line break Station;http://127.0.0.1:9/local.mp3");

  // One search at a time.
  DirectoryQuery q;
  q.name = "slow";
  ASSERT_TRUE(client.search(q));
  // A second search while one is running is refused, and cancel() clears busy at once.
  EXPECT_FALSE(client.search(q));
  client.cancel();
  EXPECT_FALSE(client.busy());

  // The click counter, on the server that answered.
  EXPECT_TRUE(client.countClick("local-jazz"));
  // The click goes to the server that answered earlier; the test waits until the fake logs its
  // path.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake.paths().contains("/json/url/local-jazz"); }, 5000));
}

TEST(DirectoryClientOnFake, OfflineWhenNoServerAnswers) {
  DirectoryClient client;
  DirectoryClient::Options o;
  // A refused connection counts as Offline, not as a server error, and still carries a reason.
  o.baseUrl = QStringLiteral("http://127.0.0.1:9");  // nothing listens there
  o.timeoutMs = 3000;
  client.setOptions(o);
  const DirectoryResult r = runSearch(client, "jazz");
  EXPECT_EQ(r.outcome, DirectoryResult::Outcome::Offline) << r.detail.toStdString();
  EXPECT_FALSE(r.detail.isEmpty());

  // With no base the client must use the server list, and its failure is reported with a "server
  // list: " prefix.
  o.baseUrl.clear();
  o.serverListUrl = QStringLiteral("http://127.0.0.1:9/json/servers");
  client.setOptions(o);
  const DirectoryResult list = runSearch(client, "jazz");
  EXPECT_EQ(list.outcome, DirectoryResult::Outcome::Offline);
  EXPECT_TRUE(list.detail.startsWith("server list: ")) << list.detail.toStdString();

  // A file-scheme base ends as ServerError rather than Offline.
  o.baseUrl = QStringLiteral("file:///etc");
  client.setOptions(o);
  EXPECT_EQ(runSearch(client, "jazz").outcome, DirectoryResult::Outcome::ServerError);
}
