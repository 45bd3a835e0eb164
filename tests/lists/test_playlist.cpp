// Playlist reading and reshaping, format by format, on small fixture files,
// and the import's duplicate rule on the radio list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "lists/Playlist.h"
#include "lists/StationImport.h"
#include "storage/CodePage.h"
#include "storage/Rows.h"

using lists::PlaylistRow;

namespace {

QString fixture(const char *name) { return QStringLiteral(KESTROVA_SOURCE_DIR "/tests/lists/fixtures/") + name; }

struct Case {
  const char *file;
  QList<PlaylistRow> rows;
  int skipped = 0;  // rows without a station address
};

}  // namespace

namespace lists {
void PrintTo(const PlaylistRow &r, std::ostream *os) {
  *os << '{' << r.name.left(60).toStdString() << " | " << r.url.left(60).toStdString() << '}';
}
}  // namespace lists

TEST(Playlist, FormatsReshapeAsTheRulesSay) {
  codepage::setCurrentForTests(codepage::Page::Windows1251);
  const Case cases[] = {
      // .m3u: entries, bare URLs (https too); rows without a station address
      // are skipped: an entry line without comma, two entry lines in a row
      // (the second entry is lost), a lower-case entry line, and an entry on
      // the last line.
      {"entries.m3u",
       {{"Radio One", "http://one.example/stream"},
        {"Radio Two, the second", "http://two.example/live;stream.mp3"},
        {"http://bare.example/x", "http://bare.example/x"},
        {"https://secure.example/y", "https://secure.example/y"},
        {"mms://media.example/z", "mms://media.example/z"},
        {"http://lower.example/", "http://lower.example/"}},
       4},
      // A first line that is more than "#EXTM3U" is a row of its own, without address.
      {"header_with_text.m3u", {{"http://h.example/", "http://h.example/"}}, 1},
      // .pls: keys by name; values keep their "=", a File without Title is
      // named by its URL, a title holding "File" stays, NumberOfEntries,
      // Length, the header and Version are no stations.
      {"stations.pls",
       {{"Alpha = Beta", "http://a.example/listen?id=5&x=1"},
        {"Bravo", "http://b.example/"},
        {"http://c.example/", "http://c.example/"},
        {"FileFM", "http://d.example/profile"}}},
      // A Title without its File has no address.
      {"title_first.pls", {{"Echo", "http://e.example/"}}, 1},
      // A repeated key: the later line wins.
      {"dup_keys.pls", {{"Y", "http://b.example/"}}},
      {"no_entries.pls", {}},
      // Keys in any letter case.
      {"lower_keys.pls", {{"Fox", "http://f.example/"}}},
      {"records.plc", {{"Papa", "http://p.example/"}, {"", "http://short.example/"}}, 1},
      {"records.aimppl", {{"Quebec", "http://q.example/"}, {"Romeo", "http://r.example/"}}},
      {"short.aimppl", {}},
      {"list.zuno", {{"Zulu", "http://z.example/"}, {"Yankee", "http://y.example/"}}, 1},
      // Encodings and line ends.
      {"utf16le_bom.m3u", {{"Радио Юг", "http://ug.example/"}}},
      {"utf16be_bom.m3u", {{"Радио Север", "http://sever.example/"}}},
      {"cr_only.m3u", {{"Carriage", "http://cr.example/"}, {"Return", "http://cr2.example/"}}},
      {"utf8_bom.zuno", {{"Ель", "http://el.example/"}}},
      {"cp1251.zuno", {{"Волна", "http://volna.example/"}}},
      {"empty.m3u", {}},
  };
  for (const Case &c : cases) {
    const lists::PlaylistRead r = lists::readPlaylist(fixture(c.file));
    EXPECT_TRUE(r.known && r.readable) << c.file;
    EXPECT_EQ(r.rows, c.rows) << c.file;
    EXPECT_EQ(r.skipped, c.skipped) << c.file;
  }
}

TEST(Playlist, ExtensionDecidesTheFormatInLowerCase) {
  EXPECT_EQ(lists::playlistExtension("/a.b/list.M3U"), ".m3u");
  EXPECT_EQ(lists::playlistExtension("/a.b/list"), "");
  ASSERT_NE(lists::playlistFormatFor("x.PLS"), nullptr);
  EXPECT_EQ(lists::playlistFormatFor("x.PLS")->separator(), QChar('='));
  EXPECT_EQ(lists::playlistFormatFor("x.m3u")->separator(), QChar('\t'));
  EXPECT_EQ(lists::playlistFormatFor("x.plc")->separator(), QChar('|'));
  EXPECT_EQ(lists::playlistFormatFor("x.zuno")->separator(), QChar(';'));
  ASSERT_NE(lists::playlistFormatFor("x.m3u8"), nullptr);
  EXPECT_EQ(lists::playlistFormatFor("x.m3u8")->separator(), QChar('\t'));
  EXPECT_EQ(lists::playlistFormatFor("x.txt"), nullptr);

  // Unknown kinds read nothing; a missing file or a folder is unreadable.
  const lists::PlaylistRead unknown = lists::readPlaylist(fixture("list.zuno") + ".txt");
  EXPECT_FALSE(unknown.known);
  EXPECT_TRUE(unknown.rows.isEmpty());
  EXPECT_FALSE(lists::readPlaylist(fixture("missing.m3u")).readable);
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("folder.pls");
  const lists::PlaylistRead folder = lists::readPlaylist(dir.filePath("folder.pls"));
  EXPECT_TRUE(folder.known);
  EXPECT_FALSE(folder.readable);
}

// Garbage of every kind reads without a crash: binary files (with or
// without NUL characters) are refused, and the rest give rows that import as
// single lines.
TEST(Playlist, BadFilesAreRefusedOrGiveRowsThatStoreAsOneLine) {
  QTemporaryDir dir;
  const auto write = [&](const char *name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir.filePath(name);
  };
  QByteArray noise(200000, '\0'), text(200000, '\0');
  QRandomGenerator gen(7);
  for (char &c : noise) c = static_cast<char>(gen.bounded(256));
  for (char &c : text) c = static_cast<char>(gen.bounded(1, 256));  // every byte but NUL
  QByteArray big = "#EXTINF:-1," + QByteArray(1 << 20, 'N') + "\r\nhttp://long.example/" + QByteArray(1000, 'a');
  for (const QString &file : {write("noise.m3u", noise), write("noise.pls", noise), write("text.m3u", text),
                              write("text.pls", text), write("text.plc", text), write("text.aimppl", text),
                              write("text.zuno", text)}) {
    const lists::PlaylistRead r = lists::readPlaylist(file);
    EXPECT_TRUE(r.known && !r.readable && r.notText && r.rows.isEmpty()) << file.toStdString();
  }
  // UTF-16 without a mark is recognised by its zero bytes and reads as text.
  const lists::PlaylistRead nobom = lists::readPlaylist(fixture("utf16le_nobom.m3u"));
  ASSERT_TRUE(nobom.readable);
  ASSERT_EQ(nobom.rows.size(), 1);
  EXPECT_EQ(nobom.rows[0].name, "Radio");
  EXPECT_EQ(nobom.rows[0].url, "http://nobom.example/");
  const QStringList files = {write("long.m3u", big), fixture("unsafe_urls.m3u")};
  for (const QString &file : files) {
    const lists::PlaylistRead r = lists::readPlaylist(file);
    ASSERT_TRUE(r.readable) << file.toStdString();
    Rows radio;
    radio.setItems({"Kept;http://kept.example/"});
    lists::StationImport job(radio, r.rows);
    job.run();
    job.finish();
    ASSERT_GE(radio.count(), 1);
    EXPECT_EQ(radio.text(0), "Kept;http://kept.example/");
    for (const QString &row : radio.items()) {
      EXPECT_EQ(row.count(';'), 1) << file.toStdString();
      for (QChar c : row) EXPECT_GE(c.unicode(), 0x20) << file.toStdString();
    }
  }
  // The 1 MB line is skipped; the address below it stands on its own.
  const lists::PlaylistRead r = lists::readPlaylist(dir.filePath("long.m3u"));
  ASSERT_EQ(r.rows.size(), 1);
  EXPECT_EQ(r.rows[0].url, r.rows[0].name);
  EXPECT_EQ(r.skipped, 1);
}

// What the import takes from outside: station addresses only, .pls keys by
// name, no HLS segments, no binary.
TEST(Playlist, HostileInputIsSkippedCountedOrRefused) {
  QTemporaryDir dir;
  const auto write = [&](const char *name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return dir.filePath(name);
  };
  struct Hostile {
    const char *file;
    QByteArray bytes;
    QList<PlaylistRow> rows;
    int skipped;
    bool hls, notText;
  };
  const QByteArray longLine = "http://long.example/" + QByteArray(70 * 1024, 'a');
  const Hostile cases[] = {
      {"schemes.m3u",
       "file:///etc/passwd\njavascript:alert('http://x')\ndata:text/html,http://x\nsmb://h/s\nftp://h/s\n"
       "streams/relative.mp3\n#EXTINF:-1,Empty\n\nhttp://a/s\nhttps://b/s.m3u8\nmms://c/s\nmmsh://d/s\n",
       {{"http://a/s", "http://a/s"}, {"https://b/s.m3u8", "https://b/s.m3u8"}, {"mms://c/s", "mms://c/s"},
        {"mmsh://d/s", "mmsh://d/s"}},
       7, false, false},
      {"count_first.pls", "[playlist]\nNumberOfEntries=2\nFile1=http://one/\nTitle1=One\nFile2=http://two/\nVersion=2\n",
       {{"One", "http://one/"}, {"http://two/", "http://two/"}}, 0, false, false},
      {"media.m3u",
       "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://cdn/seg1.ts\n#EXTINF:10,\nhttp://cdn/seg2.ts\n",
       {}, 0, true, false},
      {"media.m3u8", "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:1\n#EXTINF:10,\nseg1.ts\n", {}, 0, true, false},
      {"binary.pls", QByteArray("\x7f" "ELF\x02\x01\x01\x03\x04\x05\x06\x07\x08\x0e\x0f\x10\x11\x12\x13\x14", 20).repeated(100), {}, 0, false, true},
      {"long.pls", "[playlist]\nFile1=" + longLine + "\nFile2=http://short/\n", {{"http://short/", "http://short/"}}, 1,
       false, false},
  };
  for (const Hostile &c : cases) {
    const lists::PlaylistRead r = lists::readPlaylist(write(c.file, c.bytes));
    EXPECT_EQ(r.rows, c.rows) << c.file;
    EXPECT_EQ(r.hls, c.hls) << c.file;
    EXPECT_EQ(r.notText, c.notText) << c.file;
    EXPECT_EQ(r.readable, !c.hls && !c.notText) << c.file;
    if (r.readable) EXPECT_EQ(r.skipped, c.skipped) << c.file;
  }
}

TEST(StationImport, DuplicatesByUrlIgnoringCaseAndTheNoRadioRule) {
  Rows radio;
  radio.setItems({"No radio"});
  const QList<PlaylistRow> rows = {
      {"A", "http://a.example/"}, {"A again", "HTTP://A.EXAMPLE/"}, {"Nameless", ""}, {"B", "http://b.example/"}};
  lists::StationImport job(radio, rows);
  job.run();
  // The row without URL is a duplicate of the placeholder, which has none.
  EXPECT_EQ(job.added(), 2);
  EXPECT_EQ(job.statusText(), "ADD 2 from 3 TRACK");
  job.finish();
  EXPECT_EQ(radio.items(), QStringList({"A;http://a.example/", "B;http://b.example/"}));

  // Again: nothing new. A list holding only "No radio" keeps it when nothing is added.
  lists::StationImport again(radio, rows);
  again.run();
  again.finish();
  EXPECT_EQ(again.added(), 1);  // the row without URL: the list has no such row now
  EXPECT_EQ(radio.text(2), "Nameless;");
  Rows empty;
  empty.setItems({"No radio"});
  lists::StationImport none(empty, {{"X", ""}});
  none.run();
  none.finish();
  EXPECT_EQ(empty.items(), QStringList({"No radio"}));
}

TEST(StationImport, NamesAndUrlsCannotBreakTheLine) {
  Rows radio;
  radio.setItems({"Old;http://old.example/"});
  lists::StationImport job(radio, {{"Rock; Pop\r\nNews\tTalk", "http://x.example/;stream\n"}});
  job.run();
  EXPECT_EQ(radio.text(1), "Rock, Pop  News Talk;http://x.example/%3Bstream");
  // The stored URL is what a second import compares with.
  lists::StationImport again(radio, {{"Same", "http://X.example/;stream"}});
  again.run();
  EXPECT_EQ(again.added(), 0);
}

// Other commands may change the radio list between two steps: the duplicate
// rule then looks at the list as it is.
TEST(StationImport, FollowsChangesMadeWhileItWorks) {
  Rows radio;
  radio.setItems({"A;http://a.example/", "B;http://b.example/"});
  lists::StationImport job(radio, {{"C", "http://c.example/"}, {"A2", "http://a.example/"}, {"C2", "http://c.example/"}});
  job.step();  // C appended
  radio.remove(0);  // A deleted meanwhile
  radio.remove(radio.indexOf("C;http://c.example/"));  // and C too
  job.step();
  job.step();
  EXPECT_EQ(radio.items(), QStringList({"B;http://b.example/", "A2;http://a.example/", "C2;http://c.example/"}));
}

// The rule as first written compares every row with every row; the import
// must give the same rows.
TEST(StationImport, SameRowsAsComparingEveryRow) {
  QList<PlaylistRow> rows;
  QStringList radioRows = {"No radio"};
  QRandomGenerator gen(11);
  for (int i = 0; i < 400; ++i) radioRows << QStringLiteral("R%1;http://h%2.example/").arg(i).arg(gen.bounded(300));
  for (int i = 0; i < 600; ++i) {
    const int h = gen.bounded(500);
    rows.append({QStringLiteral("P%1").arg(i), h % 7 == 0 ? QString() : QStringLiteral("HTTP://H%1.example/").arg(h)});
  }
  QStringList expected = radioRows;
  for (const PlaylistRow &r : rows) {
    bool dup = false;
    for (const QString &e : expected)
      if (Rows::fieldOf(e, ';', 1).toLower() == r.url.toLower()) dup = true;
    if (!dup) expected << r.name + ";" + r.url;
  }
  expected.removeAll("No radio");
  Rows radio;
  radio.setItems(radioRows);
  lists::StationImport job(radio, rows);
  job.run();
  job.finish();
  EXPECT_EQ(radio.items(), expected);
}

// A playlist of a million entries is read with memory in proportion to the
// stations it holds (the text, one row per station), not many times over.
TEST(Playlist, AMillionEntriesReadWithBoundedMemory) {
  QTemporaryDir dir;
  const QString path = dir.filePath("million.m3u");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray chunk;
    for (int i = 0; i < 1000000; ++i) {
      chunk += "#EXTINF:-1,Station " + QByteArray::number(i) + "\nhttp://s.example/" + QByteArray::number(i) + "\n";
      if (chunk.size() > (1 << 20)) {
        f.write(chunk);
        chunk.clear();
      }
    }
    f.write(chunk);
  }
  const qint64 fileBytes = QFileInfo(path).size();
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  {
    const lists::PlaylistRead r = lists::readPlaylist(path);
    ASSERT_TRUE(r.readable);
    EXPECT_EQ(r.rows.size(), 1000000);
    EXPECT_EQ(r.rows.last().url, "http://s.example/999999");
  }
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  const qint64 grownBytes = (after.ru_maxrss - before.ru_maxrss) * 1024;
  std::fprintf(stderr, "file %lld MB, peak grew by %lld MB\n", fileBytes >> 20, grownBytes >> 20);
  EXPECT_LT(grownBytes, 8 * fileBytes) << "file " << fileBytes << " bytes";
}
