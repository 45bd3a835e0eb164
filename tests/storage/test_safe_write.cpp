// Replacing a list or settings file never costs the old one: every failed
// step of the write (injected, and for real on a small full file system)
// leaves the old file whole, and a file that could not be read is never
// replaced at all.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include "storage/TextFile.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using textfile::WriteFault;
using textfile::WriteStep;

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

QStringList stations(int n) {
  QStringList rows;
  for (int i = 0; i < n; ++i)
    rows << QStringLiteral("Станция %1;http://example.org/stream/%1;;;utf8").arg(i);
  return rows;
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

struct FaultCleared {
  ~FaultCleared() { textfile::injectWriteFaultForTests(std::nullopt); }
};

}  // namespace

TEST(SafeWrite, EveryFailedStepKeepsTheOldFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("favlist.ini");
  FaultCleared cleared;
  const QStringList next = stations(400);
  const qint64 size = textfile::encode(next).size();
  struct Case {
    const char* name;
    WriteFault fault;
  };
  const Case cases[] = {
      {"temporary file cannot be made", {WriteStep::Create, 0, ENOSPC}},
      {"first byte", {WriteStep::Write, 0, ENOSPC}},
      {"middle", {WriteStep::Write, size / 2, ENOSPC}},
      {"last byte", {WriteStep::Write, size - 1, ENOSPC}},
      {"sync (the disk fills as data reaches it)", {WriteStep::Sync, 0, ENOSPC}},
      {"close", {WriteStep::Close, 0, EIO}},
      {"rename", {WriteStep::Rename, 0, EACCES}},
  };
  std::vector<std::pair<QString, QString>> heard;  // path, reason
  textfile::setWriteObserver([&](const QString& p, bool ok, const QString& why) {
    if (!ok) heard.emplace_back(p, why);
  });
  for (const Case& c : cases) {
    textfile::injectWriteFaultForTests(std::nullopt);
    ASSERT_TRUE(textfile::writeLines(path, stations(103))) << c.name;
    const QByteArray old = bytesOf(path);

    textfile::injectWriteFaultForTests(c.fault);
    heard.clear();
    EXPECT_FALSE(textfile::writeLines(path, next)) << c.name;
    EXPECT_EQ(bytesOf(path), old) << c.name;
    EXPECT_EQ(filesIn(dir.path()), QStringList{"favlist.ini"}) << c.name << ": no temporary file stays";
    EXPECT_EQ(textfile::lastWriteError(), errnoText(c.fault.error)) << c.name;
    ASSERT_EQ(heard.size(), 1u) << c.name;
    EXPECT_EQ(heard[0].first, path);
    EXPECT_EQ(heard[0].second, errnoText(c.fault.error));

    // A file that did not exist yet is not created by a failed write.
    const QString fresh = dir.filePath("fresh.ini");
    EXPECT_FALSE(textfile::writeLines(fresh, next)) << c.name;
    EXPECT_FALSE(QFile::exists(fresh)) << c.name;
  }
  textfile::setWriteObserver({});

  // With the fault gone the same write goes through, permissions kept.
  textfile::injectWriteFaultForTests(std::nullopt);
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  ASSERT_TRUE(textfile::writeLines(path, next));
  EXPECT_EQ(textfile::readLines(path), next);
  EXPECT_EQ(textfile::lastWriteError(), QString());
  const auto modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(QFile::permissions(path) & modeBits,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

// A small tmpfs mounted for the test (root only), unmounted at the end.
class FullDisk : public ::testing::Test {
 protected:
  QTemporaryDir mountPoint;
  bool mounted = false;
  QString at(const QString& rel) const { return mountPoint.path() + "/" + rel; }

  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "not root: no tmpfs can be mounted, so the full-disk case runs only through the "
                      "fault-injection test (SafeWrite.EveryFailedStepKeepsTheOldFileWhole)";
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
      GTEST_SKIP() << "root, but mounting a tmpfs failed here (" << std::strerror(errno)
                   << "); the fault-injection test covers the write path";
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(QFile::encodeName(mountPoint.path()).constData(), MNT_DETACH);
  }

  // Fills the file system up to `leave` bytes or fewer with a filler file.
  void fill(qint64 leave = 0) {
    QFile filler(at("filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    if (leave > 0) ASSERT_TRUE(QFile::resize(at("filler"), qMax<qint64>(0, QFileInfo(at("filler")).size() - leave)));
  }
};

TEST_F(FullDisk, TheOldFileStaysWholeWhateverTheFreeSpace) {
  ASSERT_TRUE(QDir(mountPoint.path()).mkdir("data"));
  ASSERT_TRUE(textfile::writeLines(at("data/favlist.ini"), stations(300)));
  const QStringList settings = {"pos;100;200", "active;alllist", "active;not", "active;not", "vol;60"};
  ASSERT_TRUE(textfile::writeLines(at("zuno.ini"), settings));
  const QByteArray oldList = bytesOf(at("data/favlist.ini"));
  const QByteArray oldSettings = bytesOf(at("zuno.ini"));

  struct Case {
    const char* name;
    qint64 leave;  // bytes left free before the write
  };
  const Case cases[] = {{"no room at all", 0}, {"room for part of the file", 8 * 1024}};
  for (const Case& c : cases) {
    QFile::remove(at("filler"));
    fill(c.leave);
    EXPECT_FALSE(textfile::writeLines(at("data/favlist.ini"), stations(2000))) << c.name;
    EXPECT_EQ(textfile::lastWriteError(), errnoText(ENOSPC)) << c.name;
    EXPECT_EQ(bytesOf(at("data/favlist.ini")), oldList) << c.name;
    if (c.leave == 0) {
      EXPECT_FALSE(textfile::writeLines(at("zuno.ini"), settings + QStringList{"countplay;7"})) << c.name;
      EXPECT_EQ(bytesOf(at("zuno.ini")), oldSettings) << c.name;
    }
    EXPECT_EQ(filesIn(at("data")), QStringList{"favlist.ini"}) << c.name;
    EXPECT_EQ(filesIn(mountPoint.path()), (QStringList{"filler", "zuno.ini"})) << c.name;
  }

  // Room again: the save goes through.
  QFile::remove(at("filler"));
  ASSERT_TRUE(textfile::writeLines(at("data/favlist.ini"), stations(1000)));
  EXPECT_EQ(textfile::readLines(at("data/favlist.ini")), stations(1000));
}

TEST(SafeWrite, AFileThatWasNotReadIsNeverReplaced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("alllist.ini");

  // Larger than the reader accepts (sparse: no disk space is used).
  QFile big(path);
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(300LL * 1024 * 1024));
  big.close();
  const textfile::ReadResult r = textfile::read(path);
  EXPECT_EQ(r.status, textfile::ReadStatus::Unreadable);
  EXPECT_EQ(r.reason, "larger than 256 MB");
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_FALSE(textfile::writeLines(path, {"one row"}));
  EXPECT_EQ(textfile::lastWriteError(), "the file could not be read, so it is kept as it is");
  EXPECT_EQ(QFileInfo(path).size(), 300LL * 1024 * 1024);
  EXPECT_EQ(filesIn(dir.path()), QStringList{"alllist.ini"});
  // The same file named another way is the same file.
  EXPECT_FALSE(textfile::writeLines(dir.path() + "/./x/../alllist.ini", {"one row"}));
  // Other files are not affected.
  EXPECT_TRUE(textfile::writeLines(dir.filePath("favlist.ini"), {"f"}));

  // Once the file reads, it may be replaced again.
  ASSERT_TRUE(QFile::resize(path, 0));
  EXPECT_EQ(textfile::read(path).status, textfile::ReadStatus::Read);
  EXPECT_TRUE(textfile::writeLines(path, {"one row"}));

  // Missing is not unreadable.
  EXPECT_EQ(textfile::read(dir.filePath("absent.ini")).status, textfile::ReadStatus::Missing);
  EXPECT_TRUE(textfile::writeLines(dir.filePath("absent.ini"), {"new"}));

  // A folder where the file should be.
  ASSERT_TRUE(QDir(dir.path()).mkdir("reklama.ini"));
  EXPECT_EQ(textfile::read(dir.filePath("reklama.ini")).status, textfile::ReadStatus::Unreadable);

  // No read permission (root reads every file, so only for other users).
  if (::geteuid() != 0) {
    const QString locked = dir.filePath("waiting.ini");
    ASSERT_TRUE(textfile::writeLines(locked, {"a", "b", "c", "d", "e"}));
    const QByteArray before = bytesOf(locked);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    EXPECT_EQ(textfile::read(locked).status, textfile::ReadStatus::Unreadable);
    EXPECT_FALSE(textfile::writeLines(locked, {}));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(bytesOf(locked), before);
  }
}
