#include <gtest/gtest.h>

#include "storage/CodePage.h"
#include "titles/TitleText.h"

using codepage::Page;

namespace {

// The whole path a tag takes: bytes read in the code page, split, decoded, cleaned.
QString titleOf(const QByteArray &tagBytes, const QString &mode, bool wma = false) {
  return CleanTitleText(DecodeTitleText(splitStreamTag(codepage::toUnicode(tagBytes), wma).raw, mode));
}

class TitleText : public ::testing::Test {
 protected:
  void SetUp() override { codepage::setCurrentForTests(Page::Windows1251); }
};

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TEST_F(TitleText, SplitsIcyTagAtTheMarker) {
  struct Case {
    const char *tag;
    QStringList fields;
    const char *raw;
  };
  const Case cases[] = {
      {"StreamTitle='Artist - Title';StreamUrl='';", {"StreamTitle", "'Artist - Title';StreamUrl='';"}, "'Artist - Title';StreamUrl='';"},
      // Any letter case of the marker; field 0 is always written exactly so.
      {"streamtitle='A';", {"StreamTitle", "'A';"}, "'A';"},
      {"STREAMTITLE='A';", {"StreamTitle", "'A';"}, "'A';"},
      // A tab ends field 1.
      {"StreamTitle='A\tB';", {"StreamTitle", "'A", "B';"}, "'A"},
      // No marker: the whole text is the raw title, tabs included.
      {"Just text\there", {"Just text", "here"}, "Just text\there"},
      // Text before the marker: field 0 is not the marker name, so the whole marked text.
      {"x StreamTitle='A';", {"x StreamTitle", "'A';"}, "x StreamTitle\t'A';"},
      // The marker twice: both replaced.
      {"StreamTitle='A';StreamTitle='B';", {"StreamTitle", "'A';StreamTitle", "'B';"}, "'A';StreamTitle"},
      // Marker with nothing after it: field 1 is empty.
      {"StreamTitle=", {"StreamTitle", ""}, ""},
      {"", {""}, ""},
  };
  for (const Case &c : cases) {
    const SplitTag t = splitStreamTag(u(c.tag), false);
    EXPECT_EQ(t.fields, c.fields) << c.tag;
    EXPECT_EQ(t.raw, u(c.raw)) << c.tag;
  }
}

TEST_F(TitleText, WmaUsesTheCaptionMarker) {
  SplitTag t = splitStreamTag(u("CAPTION=Artist - Title"), true);
  EXPECT_EQ(t.fields, QStringList({"caption", "Artist - Title"}));
  EXPECT_EQ(t.raw, u("Artist - Title"));

  // The ICY marker means nothing on a WMA stream, and the other way round.
  t = splitStreamTag(u("StreamTitle='A';"), true);
  EXPECT_EQ(t.raw, u("StreamTitle='A';"));
  t = splitStreamTag(u("caption=A"), false);
  EXPECT_EQ(t.raw, u("caption=A"));
}

TEST_F(TitleText, CleanUpTable) {
  struct Case {
    const char *in;
    const char *out;
  };
  const Case cases[] = {
      {"'Artist - Title';StreamUrl='';", "Artist - Title"},
      {"'Mr. Big/Band';StreamUrl='';", "Mr_ Big_Band"},
      {"'A';StreamUrl='a:b/c.jpg';", "Aab_c_jpg"},
      {"STREAMURL streamurl x", "x"},  // word removed in any case, then trimmed
      {"Song - 000", "Song"},
      {"Song - 0001", "Song1"},
      {"a\\b", "a_b"},
      {"a=b*c?d", "abcd"},
      // "__" is one left-to-right pass.
      {"A__B", "A_B"},
      {"A___B", "A__B"},
      {"A____B", "A__B"},
      {"A_____B", "A___B"},
      {"a./b", "a_b"},  // "." and "/" give "__", which the pass then halves
      {"..", "_"},
      {"../../etc", "___etc"},  // six underscores halve to three
      // Byte-order marks: read as Windows-1251 text, and the character itself.
      {"\xD0\xBF\xC2\xBB\xD1\x97Title", "Title"},
      {"\xD0\x9F\xC2\xBB\xD0\x87Title", "Title"},  // the same three in upper case
      // Trim of codes <= 32 at both ends only.
      {"  Title\r\n", "Title"},
      {"\t A  B \x1F", "A  B"},
      {"\xC2\xA0" "A\xC2\xA0", "\xC2\xA0" "A\xC2\xA0"},  // no-break space is above 32: kept
      // Codes below 20 go everywhere, 20..31 stay inside.
      {"A\x01" "B\x13" "C\x14" "D\x1F" "E", "ABC\x14" "D\x1F" "E"},
      {"A\r\nB", "AB"},
      // Untouched characters.
      {"\"<a>|b\"", "\"<a>|b\""},
      {"-", "-"},
      {" - ", "-"},
      {"", ""},
      {";:'", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(CleanTitleText(u(c.in)), u(c.out)) << c.in;
}

TEST_F(TitleText, ByteOrderMarkCharacterIsRemovedAnywhere) {
  const QChar bom(0xFEFF);
  EXPECT_EQ(CleanTitleText(bom + u("Ti") + bom + u("tle") + bom), u("Title"));
  EXPECT_EQ(CleanTitleText(QString(bom)), QString());
}

TEST_F(TitleText, NulIsRemovedAnywhere) {
  const QString in = u("A") + QChar(0) + u("B") + QChar(0);
  EXPECT_EQ(CleanTitleText(in), u("AB"));
  static const char tag[] = "StreamTitle='A\0B';";
  EXPECT_EQ(titleOf(QByteArray(tag, sizeof tag - 1), "original"), u("AB"));
}

TEST_F(TitleText, StepsRunInOrder) {
  // ";" goes before "StreamUrl" is looked for; "=" goes before "__" is halved.
  EXPECT_EQ(CleanTitleText(u("Stream;Url")), u(""));
  EXPECT_EQ(CleanTitleText(u("a.=.b")), u("a_b"));  // "_=_" loses "=", then "__" halves
  // " - 000" is matched only after ":" and "'" are gone.
  EXPECT_EQ(CleanTitleText(u("X -: 0'00")), u("X"));
}

TEST_F(TitleText, ModesOnWindows1251Bytes) {
  // "Привет - Мир" as Windows-1251 bytes.
  const QByteArray cp1251 = "StreamTitle='\xCF\xF0\xE8\xE2\xE5\xF2 - \xCC\xE8\xF0';";
  // The same text as UTF-8 bytes.
  const QByteArray utf8 = "StreamTitle='\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 - \xD0\x9C\xD0\xB8\xD1\x80';";
  const QString expected = u("Привет - Мир");

  for (const char *mode : {"original", "ansi", "", "UTF8", "Decode", "whatever"}) {
    EXPECT_EQ(titleOf(cp1251, mode), expected) << mode;
    EXPECT_EQ(titleOf(utf8, mode), u("РџСЂРёРІРµС‚ - РњРёСЂ")) << mode;  // UTF-8 read as 1251
  }
  for (const char *mode : {"utf8", "decode"}) EXPECT_EQ(titleOf(utf8, mode), expected) << mode;
}

TEST_F(TitleText, Utf8ModeOnWindows1252) {
  codepage::setCurrentForTests(Page::Windows1252);
  const QByteArray utf8 = "StreamTitle='Bj\xC3\xB6rk \xE2\x80\x93 J\xC3\xB3ga \xF0\x9F\x8E\xB5';";
  EXPECT_EQ(titleOf(utf8, "utf8"), u("Björk – Jóga 🎵"));
  EXPECT_EQ(titleOf(utf8, "original"), u("BjÃ¶rk â€“ JÃ³ga ðŸŽµ"));
}

TEST_F(TitleText, InvalidUtf8BecomesReplacementCharacters) {
  // A Windows-1251 title wrongly marked utf8: every lone high byte is invalid.
  EXPECT_EQ(titleOf("StreamTitle='A\xCF\xF0Z';", "utf8"), u("A\uFFFD\uFFFDZ"));
  EXPECT_EQ(titleOf("StreamTitle='\xFF';", "decode"), u("\uFFFD"));
  EXPECT_EQ(DecodeTitleText(QString(), "utf8"), QString());
  EXPECT_TRUE(DecodeTitleText(QString(), "utf8").isEmpty());
}

TEST_F(TitleText, ModeNamesAreExact) {
  const QString raw = codepage::toUnicode(QByteArray("\xD0\xAF"));  // "Я" in UTF-8, read as 1251
  EXPECT_EQ(DecodeTitleText(raw, "utf8"), u("Я"));
  EXPECT_EQ(DecodeTitleText(raw, "decode"), u("Я"));
  for (const char *mode : {"UTF8", "utf-8", " utf8", "DECODE", "ansi", "original", ""})
    EXPECT_EQ(DecodeTitleText(raw, mode), raw) << mode;
}

TEST_F(TitleText, WholeTagsEndToEnd) {
  struct Case {
    const char *tag;
    const char *mode;
    const char *title;
  };
  const Case cases[] = {
      {"StreamTitle='Artist - Title';StreamUrl='';", "original", "Artist - Title"},
      {"StreamTitle='Mr. Big/Band';StreamUrl='';", "original", "Mr_ Big_Band"},
      {"StreamTitle='A';StreamUrl='a:b/c.jpg';", "original", "Aab_c_jpg"},
      {"streamTITLE='Odd case';", "original", "Odd case"},
      {"StreamTitle='A\tB';", "original", "A"},
      {"StreamTitle='Title\r\n';", "original", "Title"},
      {"StreamTitle='-';StreamUrl='';", "original", "-"},
      {"StreamTitle='He said \"hi\"';", "original", "He said \"hi\""},
      {"StreamTitle='../../etc/passwd';", "original", "___etc_passwd"},
      // No marker: the whole text, tabs dropped by step 16 (tab is 9).
      {"Artist - Title", "original", "Artist - Title"},
      {"a\tb", "original", "ab"},
      {"", "original", ""},
      {"", "utf8", ""},
      // UTF-8 byte-order mark at the start of the title, with and without decoding.
      {"StreamTitle='\xEF\xBB\xBFTitle';", "original", "Title"},
      {"StreamTitle='\xEF\xBB\xBFTitle';", "utf8", "Title"},
      {"StreamTitle='A\xEF\xBB\xBF" "B';", "original", "AB"},
      {"StreamTitle='A\xEF\xBB\xBF" "B';", "utf8", "AB"},
  };
  for (const Case &c : cases) EXPECT_EQ(titleOf(c.tag, c.mode), u(c.title)) << c.tag << " / " << c.mode;
}

TEST_F(TitleText, LongTitleIsKeptWhole) {
  QByteArray tag = "StreamTitle='";
  tag += QByteArray(4000, '\xE0');  // 4000 times "а" in Windows-1251
  tag += "';StreamUrl='';";
  const QString title = titleOf(tag, "original");
  EXPECT_EQ(title, QString(4000, QChar(0x0430)));
}

TEST_F(TitleText, StreamTitleValueIsTheTitleBeforeTheCleanUp) {
  struct Case {
    const char *tag;  // the whole tag as the station sends it
    const char *value;
  };
  const Case cases[] = {
      {"StreamTitle='Bon Jovi - It's My Life';StreamUrl='';", "Bon Jovi - It's My Life"},
      {"StreamTitle='Mr. Big - To Be With You';", "Mr. Big - To Be With You"},
      {"StreamTitle='A - B - C';StreamUrl='http://x/a.jpg';", "A - B - C"},
      // The value itself may hold "';": only the one before StreamUrl ends it.
      {"StreamTitle='Odd';Title';StreamUrl='';", "Odd';Title"},
      {"StreamTitle='Odd';Title';", "Odd';Title"},
      {"StreamTitle='No end", "No end"},
      {"StreamTitle='Closed only'", "Closed only"},
      {"StreamTitle='  padded\r\n ';", "padded"},
      {"StreamTitle='';", ""},
      {"StreamTitle=", ""},
      {"Plain text", "Plain text"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StreamTitleValue(splitStreamTag(u(c.tag), false).raw), u(c.value)) << c.tag;

  // A WMA caption has no quotes.
  EXPECT_EQ(StreamTitleValue(splitStreamTag(u("caption=It's - Mr. X"), true).raw), u("It's - Mr. X"));
  // Decoded first: UTF-8 text read in the code page becomes Cyrillic again,
  // its byte-order mark dropped.
  const QString raw = splitStreamTag(codepage::toUnicode(QByteArray("StreamTitle='\xEF\xBB\xBF") +
                                                         u("Кино - Группа крови").toUtf8() + "';"),
                                     false)
                          .raw;
  EXPECT_EQ(StreamTitleValue(DecodeTitleText(raw, "utf8")), u("Кино - Группа крови"));
}

// A station without a text mode: its title is read as UTF-8 only when the
// bytes are well-formed UTF-8 with something beyond ASCII, else as 8-bit text.
TEST_F(TitleText, Utf8DetectionTable) {
  struct Case {
    const char *name;
    QByteArray bytes;
    bool utf8;                  // isNonAsciiUtf8
    const char *shown1251;      // the title shown (after the clean-up), code page Windows-1251
  };
  const Case cases[] = {
      {"UTF-8 Cyrillic", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0", true,
       "Кино - Группа"},
      {"Windows-1251 Cyrillic", "\xCA\xE8\xED\xEE - \xC3\xF0\xF3\xEF\xEF\xE0", false, "Кино - Группа"},
      {"Latin-1 accents", "Caf\xE9 - D\xE9j\xE0 vu", false, "Cafй - Dйjа vu"},
      {"UTF-8 accents", "Caf\xC3\xA9 - D\xC3\xA9j\xC3\xA0 vu", true, "Café - Déjà vu"},
      {"mixed UTF-8 and 8-bit", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xC3\xF0", false, "РљРёРЅРѕ - Гр"},
      {"ASCII", "Artist - Title", false, "Artist - Title"},
      {"empty", "", false, ""},
      {"cut-off sequence at the end", "Abc \xD0", false, "Abc Р"},
      {"overlong slash", "A\xC0\xAF" "B", false, "AАЇB"},
      {"encoded surrogate", "A\xED\xA0\x80" "B", false, "Aн\u00A0ЂB"},
      {"above U+10FFFF", "A\xF4\x90\x80\x80" "B", false, "AфђЂЂB"},
      {"lone continuation byte", "A\x80" "B", false, "AЂB"},
      {"four-byte emoji", "Song \xF0\x9F\x8E\xB5", true, "Song \U0001F3B5"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF\xD0\xAF - X", true, "Я - X"},
      {"byte-order mark alone", "\xEF\xBB\xBF" "Abc", true, "Abc"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isNonAsciiUtf8(c.bytes), c.utf8);
    const QString raw = codepage::toUnicode(c.bytes);
    EXPECT_EQ(CleanTitleText(DetectTitleText(raw)), u(c.shown1251));
    // Detection never changes what an 8-bit reading would give otherwise.
    if (!c.utf8) EXPECT_EQ(DetectTitleText(raw), raw);
  }
  // Whole tags, with the quotes and the StreamUrl part around the title.
  EXPECT_EQ(CleanTitleText(DetectTitleText(splitStreamTag(codepage::toUnicode(
                QByteArray("StreamTitle='\xD0\x90\xD1\x80\xD0\xB8\xD1\x8F - \xD0\xA8\xD1\x82\xD0\xB8\xD0\xBB\xD1\x8C';StreamUrl='';")),
                false).raw)),
            u("Ария - Штиль"));
}

TEST_F(TitleText, Utf8DetectionOnWindows1252) {
  codepage::setCurrentForTests(Page::Windows1252);
  EXPECT_EQ(DetectTitleText(codepage::toUnicode(QByteArray("Bj\xC3\xB6rk"))), u("Björk"));
  EXPECT_EQ(DetectTitleText(codepage::toUnicode(QByteArray("Bj\xF6rk"))), u("Björk"));
  EXPECT_EQ(DetectTitleText(codepage::toUnicode(QByteArray("\x81\x8D\x8F\x90\x9D"))),
            codepage::toUnicode(QByteArray("\x81\x8D\x8F\x90\x9D")));
}
