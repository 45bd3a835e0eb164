/*
 * Checks the Windows-1251 and Windows-1252 conversions. Every byte survives decoding and
 * re-encoding, each high byte decodes as glibc iconv decodes it, and each character a page lacks
 * becomes a single '?'.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "storage/CodePage.h"

using codepage::Page;

TEST(CodePage, EveryByteRoundTrips) {
  for (Page p : {Page::Windows1251, Page::Windows1252}) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(codepage::fromUnicode(codepage::toUnicode(all, p), p), all);
  }
}

TEST(CodePage, MatchesIconvForDefinedBytes) {
  // iconv (glibc) knows both pages; compare every byte it defines.
  for (auto [p, name] : {std::pair{Page::Windows1251, "CP1251"}, std::pair{Page::Windows1252, "CP1252"}}) {
    // Bytes below 0x80 are skipped. One iconv process runs per high byte, and a non-zero exit
    // marks a byte the page leaves undefined.
    for (int b = 0x80; b < 0x100; ++b) {
      QProcess iconv;
      iconv.start("iconv", {"-f", name, "-t", "UTF-8"});
      iconv.write(QByteArray(1, static_cast<char>(b)));
      iconv.closeWriteChannel();
      ASSERT_TRUE(iconv.waitForFinished());
      if (iconv.exitCode() != 0) continue;  // undefined in this page
      EXPECT_EQ(codepage::toUnicode(QByteArray(1, static_cast<char>(b)), p), QString::fromUtf8(iconv.readAllStandardOutput()))
          << name << " byte " << b;
    }
  }
}

TEST(CodePage, UnmappableBecomesQuestionMarkOncePerCharacter) {
  // The emoji takes two UTF-16 units yet gives one '?'.
  EXPECT_EQ(codepage::fromUnicode(QString::fromUtf8("a\xF0\x9F\x8E\xB5z"), Page::Windows1251), QByteArray("a?z"));
  EXPECT_EQ(codepage::fromUnicode(QString::fromUtf8("Привет"), Page::Windows1252), QByteArray("??????"));
  EXPECT_EQ(codepage::toUnicode(QByteArray("\xEF\xBB\xBF"), Page::Windows1251), QString::fromUtf8("п»ї"));
}
