// kestrova.ini: values round-trip, unknown lines survive, defaults apply to
// missing or malformed values, and an unreadable file is never replaced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

#include "storage/ProgramSettings.h"
#include "storage/TextFile.h"

namespace {

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file mixes a comment, an unknown key, a flag and a malformed number, all with CR LF line
// ends.
TEST(ProgramSettings, RoundTripKeepsForeignLinesAndCleansValues) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kestrova.ini");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# a comment\r\nfutureKey=keep me\r\ntrayIcon=1\r\nnumber=x12\r\n");
  }
  ProgramSettings s;
  ASSERT_TRUE(s.load(path));
  EXPECT_TRUE(s.flag(programsettings::kTrayIcon, false));
  EXPECT_TRUE(s.flag(programsettings::kDetectUtf8Titles, true));  // missing: default
  // "x12" is not a number, so the default 7 comes back.
  EXPECT_EQ(s.number("number", 7), 7);                            // malformed: default
  // Loading alone does not count as a change.
  EXPECT_FALSE(s.changed());
  s.setValue(programsettings::kDirectoryUrl, "http://a/\nb=c");
  s.setFlag(programsettings::kTrayIcon, true);  // same value: no change of its line
  ASSERT_TRUE(s.save(path));

  ProgramSettings again;
  ASSERT_TRUE(again.load(path));
  // The newline in the stored value came back as a space, keeping the value on one line.
  EXPECT_EQ(again.value(programsettings::kDirectoryUrl), "http://a/ b=c");
  EXPECT_EQ(again.value("futureKey"), "keep me");
  EXPECT_TRUE(again.lines().contains("# a comment"));
  // The four original lines plus the new directory URL line make 5.
  EXPECT_EQ(again.lines().size(), 5);
}

TEST(ProgramSettings, MissingFileGivesDefaultsAndUnchangedSettingsWriteNothing) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kestrova.ini");
  ProgramSettings s;
  EXPECT_TRUE(s.load(path));
  EXPECT_FALSE(s.flag(programsettings::kTitleNotifications, false));
  // Nothing changed, so save reports success without creating the file.
  EXPECT_TRUE(s.save(path));
  EXPECT_FALSE(QFile::exists(path));
}

TEST(ProgramSettings, UnreadableFileIsKept) {
  // Root can read a write-only file, so the load failure would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  QTemporaryDir dir;
  const QString path = dir.filePath("kestrova.ini");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("trayIcon=1\r\n");
  }
  // Write-only for the owner, so the file exists but cannot be read.
  QFile::setPermissions(path, QFileDevice::WriteOwner);
  ProgramSettings s;
  QString why;
  EXPECT_FALSE(s.load(path, &why));
  EXPECT_FALSE(why.isEmpty());
  s.setFlag(programsettings::kTrayIcon, false);
  // Settings from a file that could not be read are not saved over it.
  EXPECT_FALSE(s.save(path));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Read back after restoring read access: the original bytes are intact.
  EXPECT_EQ(bytesOf(path), QByteArray("trayIcon=1\r\n"));
  // Clears what textfile remembers about the unreadable path, so later tests start afresh.
  textfile::forgetUnreadableForTests();
}

TEST(ProgramSettings, DirectoryFileIsKept) {
  // A folder where the file should be: unreadable, never replaced.
  QTemporaryDir dir;
  const QString path = dir.filePath("kestrova.ini");
  ASSERT_TRUE(QDir().mkpath(path));
  ProgramSettings s;
  EXPECT_FALSE(s.load(path));
  s.setFlag(programsettings::kTrayIcon, true);
  EXPECT_FALSE(s.save(path));
  // The folder is still in place after the refused save.
  EXPECT_TRUE(QFileInfo(path).isDir());
  textfile::forgetUnreadableForTests();
}

}  // namespace
