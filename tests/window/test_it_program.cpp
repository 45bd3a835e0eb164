// The program itself: started on a temporary application folder, ended by
// SIGTERM or SIGINT as a desktop logout or Ctrl+C would, it shuts down
// normally and keeps what it holds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "storage/TextFile.h"

namespace {
QString programPath() { return QCoreApplication::applicationDirPath() + "/../kestrova"; }
}  // namespace

TEST(Program, SignalsCloseThroughTheNormalShutdown) {
  for (int sig : {SIGTERM, SIGINT}) {
    QTemporaryDir dir;
    const QString app = dir.path() + "/";
    QDir().mkpath(app + "data");
    ASSERT_TRUE(textfile::writeLines(app + "data/alllist.ini", {"Кино FM;http://127.0.0.1:9/x", "Two;http://b"}));
    ASSERT_TRUE(textfile::writeLines(app + "zuno.ini", {"pos;30;40", "active;alllist", "active;not", "active;not",
                                                        "vol;60", "posall;1"}));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KESTROVA_AUDIO", "null");
    p.setProcessEnvironment(env);
    p.start(programPath(), {"--appdir", app});
    ASSERT_TRUE(p.waitForStarted(5000)) << programPath().toStdString();
    // Give it time to come up, then end it the way the desktop would.
    p.waitForFinished(2500);
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), sig);
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);

    const QStringList ini = textfile::readLines(app + "zuno.ini").value_or(QStringList());
    ASSERT_EQ(ini.size(), 28);
    EXPECT_EQ(ini[4], "vol;60");
    EXPECT_EQ(ini[5], "posall;1");
    EXPECT_EQ(textfile::readLines(app + "data/alllist.ini").value_or(QStringList()).value(0), QString::fromUtf8("Кино FM;http://127.0.0.1:9/x"));
    EXPECT_TRUE(QFile::exists(app + "data/waiting.ini"));
  }
}
