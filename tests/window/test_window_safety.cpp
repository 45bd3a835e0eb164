// What damaged files, a full disk and hostile stations can do to the window:
// lists and settings are never lost, failed saves are told, titles are shown
// as plain text, the compact title keeps its start, and a stored window
// position of any value brings the window back on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include "WindowHarness.h"
#include "storage/TextFile.h"

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QStringList stations(int n) {
  QStringList rows;
  for (int i = 0; i < n; ++i) rows << QStringLiteral("Station %1;http://example.org/%1").arg(i);
  return rows;
}

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A file the reader refuses: larger than it accepts (sparse, so it costs no
// disk space). Works for every user, root included.
void makeTooLarge(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(300LL * 1024 * 1024));
}

constexpr qint64 k300MB = 300LL * 1024 * 1024;

struct FaultCleared {
  ~FaultCleared() { textfile::injectWriteFaultForTests(std::nullopt); }
};

}  // namespace

TEST(UnreadableFiles, AListThatCouldNotBeReadIsNeverSavedOverAndTheUserIsTold) {
  WindowHarness h;
  h.writeLines("data/alllist.ini", stations(5));
  makeTooLarge(h.path("data/favlist.ini"));
  testing::internal::CaptureStderr();
  TZUNO_VORTAK &w = h.start();
  pumpEvents();

  EXPECT_EQ(w.stationLists().alllist.count(), 5);
  EXPECT_EQ(w.stationLists().favlist.count(), 0) << "the view starts as the window defines it";
  const QString told =
      "data/favlist.ini could not be read (larger than 256 MB). The list starts empty and the file is kept as it "
      "is: changes to this list are not saved until the file can be read.";
  EXPECT_EQ(h.messages(), QStringList{told});

  // The user adds a favourite anyway; at exit the file is still not replaced.
  w.stationLists().favlist.add("Mine;http://mine");
  w.close();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(w.savesFailed()) << "the exit status reports it";
  EXPECT_EQ(QFileInfo(h.path("data/favlist.ini")).size(), k300MB);
  EXPECT_EQ(h.readLines("data/alllist.ini"), stations(5)) << "the readable list is saved as usual";
  EXPECT_NE(err.find("kestrova: " + told.toStdString()), std::string::npos) << err;
  EXPECT_NE(err.find("kestrova: data/favlist.ini could not be saved (the file could not be read, so it is kept as "
                     "it is). The file keeps its previous contents."),
            std::string::npos)
      << err;
  EXPECT_EQ(h.messages().size(), 1) << "no dialog during shut-down";
  h.stop();
}

TEST(UnreadableFiles, SettingsThatCouldNotBeReadKeepTheDefaultsAndTheFile) {
  WindowHarness h;
  makeTooLarge(h.path("zuno.ini"));
  testing::internal::CaptureStderr();
  TZUNO_VORTAK &w = h.start();
  pumpEvents();
  EXPECT_EQ(w.VrWheel1->position(), 100);
  EXPECT_EQ(h.messages(), QStringList{"zuno.ini could not be read (larger than 256 MB). The default settings are "
                                      "used and the file is kept as it is."});
  h.stop();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(QFileInfo(h.path("zuno.ini")).size(), k300MB);
}

TEST(FailedSaves, AreToldOnceWhileTheWindowIsUpAndClearedByASuccess) {
  WindowHarness h;
  h.writeLines("data/alllist.ini", stations(3));
  h.writeLines("data/favlist.ini", {"No favorites"});
  TZUNO_VORTAK &w = h.start();
  FaultCleared cleared;
  const QByteArray before = h.readBytes("data/alllist.ini");

  testing::internal::CaptureStderr();
  textfile::injectWriteFaultForTests(textfile::WriteFault{textfile::WriteStep::Write, 10, ENOSPC});
  w.stationLists().alllist.add("New;http://new");
  w.saveLists();
  w.saveLists();  // the same failure again is not told again
  pumpEvents();
  const std::string err = testing::internal::GetCapturedStderr();
  const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));
  const QStringList told = {
      "data/alllist.ini could not be saved (" + full + "). The file keeps its previous contents.",
      "data/favlist.ini could not be saved (" + full + "). The file keeps its previous contents."};
  EXPECT_EQ(h.messages(), told);
  EXPECT_NE(err.find("kestrova: " + told[0].toStdString()), std::string::npos) << err;
  EXPECT_EQ(h.readBytes("data/alllist.ini"), before);
  EXPECT_TRUE(w.savesFailed());

  // Room again: the next save succeeds and nothing is left to report.
  textfile::injectWriteFaultForTests(std::nullopt);
  w.saveLists();
  EXPECT_FALSE(w.savesFailed());
  EXPECT_EQ(h.readLines("data/alllist.ini"), stations(3) + QStringList{"New;http://new"});
  // A later failure is told again.
  textfile::injectWriteFaultForTests(textfile::WriteFault{textfile::WriteStep::Rename, 0, EIO});
  testing::internal::CaptureStderr();
  w.saveLists();
  pumpEvents();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(h.messages().size(), 4);
  textfile::injectWriteFaultForTests(std::nullopt);
}

// The application folder on a small tmpfs (root only) that is full at exit.
TEST(FailedSaves, AFullDiskAtExitKeepsTheSettingsAndEveryList) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "not root: no tmpfs can be mounted; FailedSaves.AreToldOnce... covers the failure through the "
                    "fault-injection seam";
  WindowHarness h;  // audio double and message recording; its own folder stays unused
  QTemporaryDir mountPoint;
  const QByteArray where = QFile::encodeName(mountPoint.path());
  if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") != 0)
    GTEST_SKIP() << "root, but mounting a tmpfs failed here: " << std::strerror(errno);
  struct Unmount {
    QByteArray at;
    ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
  } unmount{where};
  const QString app = mountPoint.path() + "/";
  ASSERT_TRUE(QDir(app).mkdir("data"));
  ASSERT_TRUE(textfile::writeLines(app + "data/favlist.ini", stations(300)));
  ASSERT_TRUE(textfile::writeLines(app + "data/alllist.ini", stations(40)));
  {
    auto first = std::make_unique<TZUNO_VORTAK>(app);  // a first run writes zuno.ini and every list
    first->close();
  }
  const QStringList files = {"zuno.ini", "data/alllist.ini", "data/favlist.ini", "data/waiting.ini",
                             "data/reklama.ini"};
  std::map<QString, QByteArray> before;
  for (const QString &f : files) before[f] = bytesOf(app + f);
  ASSERT_FALSE(before["zuno.ini"].isEmpty());

  auto w = std::make_unique<TZUNO_VORTAK>(app);
  w->stationLists().favlist.add("One more;http://more");
  w->player().PlayCount = 41;
  {
    QFile filler(app + "filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
  }
  testing::internal::CaptureStderr();
  w->close();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(w->savesFailed());
  for (const QString &f : files) EXPECT_EQ(bytesOf(app + f), before[f]) << f.toStdString() << " stays whole";
  EXPECT_EQ(QDir(app + "data").entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary files";
  EXPECT_NE(err.find("kestrova: zuno.ini could not be saved (" + std::string(std::strerror(ENOSPC)) + ")"),
            std::string::npos)
      << err;
  w.reset();
}

TEST(FailedSaves, TheProgramTellsThemOnStandardErrorAndExitsWithAFailureStatus) {
  struct Case {
    const char *name;
    bool dataFolder, unreadableFavourites;
    const char *told;
  };
  const Case cases[] = {
      {"unreadable favourites", true, true,
       "kestrova: data/favlist.ini could not be saved (the file could not be read, so it is kept as it is)."},
      // A file where the data folder belongs: the folder cannot be made.
      {"no data folder", false, false, "kestrova: data/alllist.ini could not be saved (the folder does not exist)."},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    const QString app = dir.path() + "/";
    if (c.dataFolder) {
      QDir().mkpath(app + "data");
      ASSERT_TRUE(textfile::writeLines(app + "data/alllist.ini", stations(2)));
    }
    if (c.unreadableFavourites) makeTooLarge(app + "data/favlist.ini");
    if (!c.dataFolder) {
      QFile f(app + "data");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTROVA_AUDIO", "null");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationDirPath() + "/../kestrova", {"--appdir", app});
    ASSERT_TRUE(p.waitForStarted(5000)) << c.name;
    // Up and idle (the start-up message may wait for its Ok); then ended the
    // way the desktop would, which runs the normal shut-down.
    p.waitForFinished(2500);
    ASSERT_EQ(p.state(), QProcess::Running) << c.name << p.readAllStandardError().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(15000)) << c.name;
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.name;
    EXPECT_EQ(p.exitCode(), 1) << c.name << err.toStdString();
    EXPECT_TRUE(err.contains(c.told)) << c.name << err.toStdString();
    EXPECT_TRUE(QFile::exists(app + "zuno.ini")) << c.name << ": what can be saved is saved";
    if (c.unreadableFavourites) {
      EXPECT_EQ(QFileInfo(app + "data/favlist.ini").size(), k300MB);
      EXPECT_EQ(textfile::readLines(app + "data/alllist.ini"), stations(2));
    }
  }
}

namespace {

struct Station : WindowHarness {
  explicit Station(const QString &name = "Radio One") {
    writeLines("data/alllist.ini", {name + ";http://one"});
    audio.nextMeta = "StreamTitle='First';";
    start();
    w().LMDSpeedButton1Click();
    waitOpening(w());
  }
  void title(const std::string &t) {
    audio.setMeta(w().player().PlayStream, "StreamTitle='" + t + "';");
    pumpEvents();
  }
};

}  // namespace

TEST(PlainText, MarkupInTitlesAndNamesIsShownAsItIs) {
  Station h("<i>Kursiv</i> FM");
  TZUNO_VORTAK &w = h.w();
  h.title("Say \"hi\" <b>|c</b>");
  const QString title = "Say \"hi\" <b>|c<_b>";  // the clean-up turns "/" into "_", nothing else
  EXPECT_EQ(w.Label58->text(), title);
  EXPECT_EQ(w.VrScrollText1->lines(), QStringList{title});
  EXPECT_EQ(w.VrLabel1->text(), "<i>Kursiv<_i> FM");
  EXPECT_EQ(w.Label59->text(), "(<i>Kursiv<_i> FM) " + title);
  // Every label of the window shows plain text, whatever it holds.
  for (QLabel *l : w.findChildren<QLabel *>())
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();

  // The message dialog, too (it quotes titles and names).
  MessageDialog::setRecording(false);
  Qt::TextFormat shown = Qt::AutoText;
  QString text;
  QTimer::singleShot(0, [&] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      shown = box->textFormat();
      text = box->text();
      box->accept();
    }
  });
  w.AdvSmoothMessageDialog1.show("<b>" + title + "</b>");
  MessageDialog::setRecording(true);
  EXPECT_EQ(shown, Qt::PlainText);
  EXPECT_EQ(text, "<b>" + title + "</b>");
}

TEST(CompactTitle, ACentredTextFitsWholeAndALongerOneLosesOnlyItsEnd) {
  Station h;
  TZUNO_VORTAK &w = h.w();
  struct Case {
    int titleLength;  // the compact text is "(Radio One) " (12) + the title
    bool centred;
  };
  for (const Case c : {Case{29, true}, Case{40, true}, Case{53, true}, Case{54, false}, Case{90, false}}) {
    QString t;
    for (int i = 0; t.size() < c.titleLength; ++i) t += QString("Word%1 ").arg(i);
    t = t.left(c.titleLength - 1) + "Z";  // ends visibly, no trailing blank
    h.title(t.toStdString());
    const QString compact = "(Radio One) " + t;
    ASSERT_EQ(w.Label59->text(), compact);
    const ClickLabel::Shown s = w.Label59->shown();
    EXPECT_EQ(bool(w.Label59->alignment() & Qt::AlignHCenter), c.centred) << compact.size();
    if (c.centred) {
      EXPECT_TRUE(s.whole) << compact.size() << " characters, centred, must fit whole";
      EXPECT_TRUE(s.centred);
      EXPECT_EQ(s.text, compact);
      QFont f = w.Label59->font();
      f.setPixelSize(s.pixelSize);
      EXPECT_LE(QFontMetrics(f).horizontalAdvance(s.text), w.Label59->contentsRect().width());
    } else {
      EXPECT_FALSE(s.centred);
      EXPECT_TRUE(s.text.startsWith("(Radio One) Word0")) << s.text.toStdString();
      if (!s.whole) EXPECT_TRUE(s.text.endsWith(QChar(0x2026)));
    }
  }
  // The full window's title line follows the same rule.
  h.title(std::string(38, 'W'));
  EXPECT_TRUE(w.Label58->shown().whole);
  EXPECT_TRUE(w.Label58->shown().centred);
}

TEST(WindowPosition, AnyStoredPositionBringsTheWindowOnScreenAndIsSavedSane) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    qint64 top, left;
    bool kept;  // the window goes exactly there
  };
  const Case cases[] = {
      {100, 200, true},
      {INT_MAX, INT_MAX, false},
      {INT_MIN, INT_MIN, false},
      {INT_MAX, 0, false},
      {0, INT_MIN, false},
      {INT_MAX - 10, INT_MAX - 10, false},
      {2'000'000, -2'000'000, false},
      {-5000, 100, false},
      {screen.bottom() + 1, 0, false},
  };
  for (const Case &c : cases) {
    WindowHarness h;
    h.writeLines("zuno.ini", {QString("pos;%1;%2").arg(c.top).arg(c.left), "active;alllist", "active;not",
                              "active;not", "vol;100", "posall;0", "posfav;0", "timer1;30", "timerwait;4000"});
    TZUNO_VORTAK &w = h.start();
    const std::string name = std::to_string(c.top) + ";" + std::to_string(c.left);
    if (c.kept) {
      EXPECT_EQ(w.y(), c.top) << name;
      EXPECT_EQ(w.x(), c.left) << name;
    }
    EXPECT_TRUE(screen.intersects(QRect(w.x(), w.y(), w.width(), 40))) << name;
    h.stop();
    const QStringList saved = h.readLines("zuno.ini");
    ASSERT_FALSE(saved.isEmpty()) << name;
    const QStringList pos = saved[0].split(';');
    ASSERT_EQ(pos.size(), 3) << name;
    EXPECT_TRUE(screen.intersects(QRect(pos[2].toInt(), pos[1].toInt(), 594, 40))) << name << " saved " << saved[0].toStdString();
  }
}
