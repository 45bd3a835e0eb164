/*
 * Writes exact bytes into a fresh temporary folder per test and checks what textfile::readLines
 * and textfile::writeLines make of them. Reading must choose a byte order mark first, then strict
 * UTF-8, then UTF-16 by its zero bytes, and otherwise the current code page, which tests set with
 * codepage::setCurrentForTests before relying on it. Lines split at CR, LF or CRLF. Writing must
 * give a UTF-8 mark and CRLF after each line, and a failed write must leave the old file in place
 * and create no other files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "storage/CodePage.h"
#include "storage/TextFile.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Returns a marker on failure so that an unreadable file fails the comparison instead of matching
// empty content.
QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Truncates so the shared path holds only these bytes; a failing ASSERT here returns from this
// helper only, not from the calling test.
void put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Emits each UTF-16 code unit as two bytes, so an emoji becomes its surrogate pair; 'A' (0x0041)
// gives 41 00 little-endian and 00 41 big-endian.
QByteArray utf16(const QString& s, bool littleEndian) {
  QByteArray out;
  for (QChar c : s) {
    const char lo = static_cast<char>(c.unicode() & 0xFF), hi = static_cast<char>(c.unicode() >> 8);
    out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
  }
  return out;
}

class TextFileTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const QString& name = "list.ini") const { return dir.filePath(name); }
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

// The emoji needs a surrogate pair in UTF-16; the final newline ends the third line without adding
// an empty fourth.
const QString kMixed = QString::fromUtf8("Радио Ромашка;http://x/ü;;;utf8\n東京 FM\n🎵 Ноты\n");

}  // namespace

TEST_F(TextFileTest, DecodesByteOrderMarksAndFallsBackToTheCodePage) {
  codepage::setCurrentForTests(codepage::Page::Windows1251);
  struct Case {
    const char* name;
    QByteArray bytes;
    QStringList lines;
  };
  const QStringList mixedLines = {QString::fromUtf8("Радио Ромашка;http://x/ü;;;utf8"), QString::fromUtf8("東京 FM"),
                                  QString::fromUtf8("🎵 Ноты")};
  // For the cases that fail strict UTF-8, the expected text comes from codepage::toUnicode, so it
  // follows the page set above rather than a fixed string.
  const Case cases[] = {
      {"utf8 mark", "\xEF\xBB\xBF" + kMixed.toUtf8(), mixedLines},
      {"utf16le mark", QByteArray("\xFF\xFE") + utf16(kMixed, true), mixedLines},
      {"utf16be mark", QByteArray("\xFE\xFF") + utf16(kMixed, false), mixedLines},
      {"1251 bytes", QByteArray("\xD0\xE0\xE4\xE8\xEE;u\r\n\xB8\xEB\xEA\xE0\r\n"),
       {QString::fromUtf8("Радио;u"), QString::fromUtf8("ёлка")}},
      // Without a mark: valid UTF-8 is UTF-8, zero bytes on one side of every
      // pair are UTF-16, anything else is the code page.
      {"utf8 without mark", kMixed.toUtf8(), mixedLines},
      {"utf16le without mark", utf16(kMixed, true), mixedLines},
      {"utf16be without mark", utf16(kMixed, false), mixedLines},
      {"cyrillic utf16le without mark", utf16(QString::fromUtf8("Ждём\r\nПривет\r\n"), true),
       {QString::fromUtf8("Ждём"), QString::fromUtf8("Привет")}},
      {"ascii", QByteArray("Radio;http://r/\r\n"), {"Radio;http://r/"}},
      {"1251 that is not utf8", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), {QString::fromUtf8("Привет")}},
      {"utf8 cut in a character", QByteArray("ab\xD0"), {QString::fromUtf8("abР")}},
      // Only strict UTF-8 counts: overlong forms, surrogates and values
      // beyond U+10FFFF are code page bytes.
      {"overlong", QByteArray("\xC0\xAF"), {codepage::toUnicode("\xC0\xAF", codepage::Page::Windows1251)}},
      {"surrogate", QByteArray("\xED\xA0\x80"), {codepage::toUnicode("\xED\xA0\x80", codepage::Page::Windows1251)}},
      {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"),
       {codepage::toUnicode("\xF4\x90\x80\x80", codepage::Page::Windows1251)}},
      {"largest character", QByteArray("\xF4\x8F\xBF\xBF"), {QString::fromUcs4(U"\U0010FFFF")}},
      {"mark only", QByteArray("\xEF\xBB\xBF"), {}},
  };
  for (const Case& c : cases) {
    put(path(), c.bytes);
    const auto lines = textfile::readLines(path());
    ASSERT_TRUE(lines.has_value()) << c.name;
    EXPECT_EQ(*lines, c.lines) << c.name;
  }
  // After the page is switched, unmarked non-UTF-8 bytes decode through the new page, so the
  // fallback follows whatever page is current at read time.
  codepage::setCurrentForTests(codepage::Page::Windows1252);
  put(path(), QByteArray("Caf\xE9 \x80 \x93x\x94"));
  EXPECT_EQ(textfile::readLines(path()), QStringList{QString::fromUtf8("Café € “x”")});
}

// No code page is set because every case is ASCII. A final terminator ends the last line without
// adding an empty one, while each further terminator adds one: 'a' followed by three LFs gives 'a'
// and two empty lines.
TEST_F(TextFileTest, SplitsEveryKindOfLineEnd) {
  struct Case {
    QByteArray bytes;
    QStringList lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\n\n\n", {"a", "", ""}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR is two breaks
      {";;;;\r\n", {";;;;"}},
  };
  for (const Case& c : cases) {
    put(path(), c.bytes);
    EXPECT_EQ(textfile::readLines(path()), c.lines) << c.bytes.toStdString();
  }
}

TEST_F(TextFileTest, WritesUtf8WithMarkAndCrLfAndReadsBackIdentically) {
  const QStringList lines = {QString::fromUtf8("Радио;http://r/;;;original"), "", QString::fromUtf8("東京 FM;u"),
                             QString::fromUtf8("🎵🎸 emoji"), QString::fromUtf8("Ünïcödé €")};
  ASSERT_TRUE(textfile::writeLines(path(), lines));
  const QByteArray raw = bytesOf(path());
  EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(raw.endsWith("Ünïcödé €\r\n"));
  // Equal CRLF and LF counts mean no bare LF was written and every line, the last included, ends
  // in CRLF: five lines give five of each.
  EXPECT_EQ(raw.count("\r\n"), lines.size());
  EXPECT_EQ(raw.count('\n'), lines.size());
  for (auto page : {codepage::Page::Windows1251, codepage::Page::Windows1252}) {
    codepage::setCurrentForTests(page);
    EXPECT_EQ(textfile::readLines(path()), lines);
  }

  // An empty list still writes the mark, which reads back as no lines.
  ASSERT_TRUE(textfile::writeLines(path(), {}));
  EXPECT_EQ(bytesOf(path()), QByteArray("\xEF\xBB\xBF"));
  EXPECT_EQ(textfile::readLines(path()), QStringList{});
}

// An absent file, a folder and an empty path all give no value, unlike an existing empty file,
// which gives an empty list.
TEST_F(TextFileTest, MissingOrUnreadableSourcesGiveNothing) {
  EXPECT_FALSE(textfile::readLines(path("absent.ini")).has_value());
  EXPECT_FALSE(textfile::readLines(dir.path()).has_value());  // a folder
  EXPECT_FALSE(textfile::readLines("").has_value());
}

TEST_F(TextFileTest, FailedWritesLeaveTheOldFileAndCreateNothing) {
  // Missing folder: false, and the folder is not created.
  const QString inMissing = dir.filePath("data/alllist.ini");
  EXPECT_FALSE(textfile::writeLines(inMissing, {"a"}));
  EXPECT_FALSE(QDir(dir.filePath("data")).exists());

  // Read-only target: false, old bytes intact, no temporary file left behind.
  put(path(), "old\r\n");
  ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadUser));
  EXPECT_FALSE(textfile::writeLines(path(), {"new"}));
  EXPECT_EQ(bytesOf(path()), QByteArray("old\r\n"));
  // Listing hidden entries as well catches a leftover temporary file whose name starts with a dot;
  // only the target may remain.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.ini"});

  // A folder where the file should be.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
  EXPECT_FALSE(textfile::writeLines(dir.filePath("folder.ini"), {"x"}));
  EXPECT_TRUE(QFileInfo(dir.filePath("folder.ini")).isDir());
}

TEST_F(TextFileTest, ReplacingKeepsNoTemporaryFiles) {
  ASSERT_TRUE(textfile::writeLines(path(), {"one"}));
  ASSERT_TRUE(textfile::writeLines(path(), {"two", "three"}));
  EXPECT_EQ(textfile::readLines(path()), (QStringList{"two", "three"}));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.ini"});
}

TEST_F(TextFileTest, GarbageAndLargeFilesReadWithoutTrouble) {
  QByteArray garbage(64 * 1024, '\0');
  auto* rng = QRandomGenerator::global();
  // Random bytes after each prefix, including a little-endian mark followed by an odd number of
  // bytes, must still read; only the presence of a result is checked.
  for (auto& b : garbage) b = static_cast<char>(rng->bounded(256));
  for (const QByteArray& prefix : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE"),
                                   QByteArray("\xFE\xFF"), QByteArray("\xFF\xFE\x00")}) {
    put(path(), prefix + garbage);
    EXPECT_TRUE(textfile::readLines(path()).has_value());
  }

  // 10 MB: 100,000 lines of 100 bytes, and one single 10 MB line.
  QByteArray line(98, 'x');
  // 98 characters plus CRLF make 100-byte lines, so 100,000 lines come to 10,000,000 bytes.
  line += "\r\n";
  put(path(), line.repeated(100'000));
  const auto many = textfile::readLines(path());
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(many->size(), 100'000);
  EXPECT_EQ(many->last(), QString(98, 'x'));

  // 10 × 1024 × 1024 = 10,485,760 bytes with no terminator must stay one line of that length.
  put(path(), QByteArray(10 * 1024 * 1024, ';'));
  const auto one = textfile::readLines(path());
  ASSERT_TRUE(one.has_value());
  ASSERT_EQ(one->size(), 1);
  EXPECT_EQ(one->first().size(), 10 * 1024 * 1024);
}
