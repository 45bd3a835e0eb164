// The real program on the desktop: driven through MPRIS on a private session
// bus while the local station plays, started with a station on its command
// line, and installed into a prefix the way a package would install it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "LocalStation.h"
#include "storage/TextFile.h"

namespace {

// The test binary is taken to sit one folder below the build folder. So the parent of its own
// folder is where the program executable and the cmake install tree are looked for, and cleanPath
// removes the "..".
QString buildDir() { return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/.."); }

// A session bus of our own, so nothing on the developer's desktop is touched.
struct PrivateBus {
  QProcess daemon;
  // The bus address printed by dbus-daemon. It stays empty when the daemon did not start or
  // printed nothing within ten seconds, and each test checks for that before going on.
  QString address;
  PrivateBus() {
    // --nofork keeps the daemon as this child process, so the destructor can end it.
    // --print-address=1 writes the address to file descriptor 1, the standard output read below.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(5000)) return;
    QDeadlineTimer t(10000);
    // Output may come in pieces, so this polls every 200 ms until the first line is non-empty or
    // 10 s pass. Only the first line is kept as the address.
    while (address.isEmpty() && !t.hasExpired()) {
      daemon.waitForReadyRead(200);
      address = QString::fromUtf8(daemon.readAllStandardOutput()).trimmed().section('\n', 0, 0);
    }
  }
  // Ends the daemon with SIGTERM and kills it if it has not ended within 3 s, so no bus outlives
  // the test that made it.
  ~PrivateBus() {
    daemon.terminate();
    if (!daemon.waitForFinished(3000)) daemon.kill();
  }
};

// Environment for every started copy of the program: the offscreen Qt platform lets the window be
// made with no display, and KESTROVA_AUDIO is set to "null".
QProcessEnvironment programEnv() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("KESTROVA_AUDIO", "null");
  return env;
}

// Runs the gdbus tool against the player's MPRIS name on the given bus. Each call starts a new
// process, so no connection is kept between calls.
struct Gdbus {
  QString address;
  // gdbus call on the player; returns its output ("" on failure).
  QString call(const QStringList &method) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    p.setProcessEnvironment(env);
    p.start("gdbus", QStringList{"call", "--session", "--dest", "org.mpris.MediaPlayer2.kestrova", "--object-path",
                                 "/org/mpris/MediaPlayer2", "--method"} +
                         method);
    // A call that times out after 10 s or exits non-zero gives a default, null QString. The tests
    // use isNull() on the result to tell a refused D-Bus call from one that answered.
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }
  // Reads one property through the standard Properties.Get method. gdbus prints the variant inside
  // a tuple, e.g. "(<'Playing'>,)", and that is the form the tests compare against.
  QString get(const QString &interface, const QString &property) const {
    return call({"org.freedesktop.DBus.Properties.Get", interface, property});
  }
  QString player(const QString &property) const { return get("org.mpris.MediaPlayer2.Player", property); }
  // Waits until the property's text contains what; returns the last text.
  QString waitFor(const QString &property, const QString &what, int ms = 30000) const {
    QString last;
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) {
      last = player(property);
      if (last.contains(what)) return last;
      QThread::msleep(200);
    }
    return last;
  }
};

// Tests that need a private bus skip, not fail, when dbus-daemon or gdbus is not found on PATH.
// The first missing tool is named in why.
bool toolsPresent(std::string *why) {
  for (const char *tool : {"dbus-daemon", "gdbus"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      *why = std::string(tool) + " is not installed";
      return false;
    }
  return true;
}

}  // namespace

// The program is started with station A's URL on its command line on a private bus. The test then
// reads and changes its MPRIS state, and checks both the property values and the PropertiesChanged
// signals that announced them.
TEST(Desktop, MprisDrivesThePlayingStationAndFollowsItsTitles) {
  KESTROVA_REQUIRE_STATION();
  std::string why;
  if (!toolsPresent(&why)) GTEST_SKIP() << why;
  LocalStation::Options o;
  // Two mounts give Next a second station to move to; the one title is in "Artist - Title" form.
  o.mounts = {"a.mp3", "b.mp3"};
  o.titles = {"Alpha Band - First Song"};
  LocalStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon gave no address";

  QTemporaryDir dir;
  // The folder given with --appdir ends in "/", so file names are appended directly, as in app +
  // "zuno.ini".
  const QString app = dir.path() + "/";
  QDir().mkpath(app + "data");
  const QString urlA = QString::fromStdString(station.url("a.mp3"));
  const QString urlB = QString::fromStdString(station.url("b.mp3"));
  // Station list rows are "name;url". The names here are what xesam:album is expected to show for
  // the playing URL.
  ASSERT_TRUE(textfile::writeLines(app + "data/alllist.ini", {"Station A;" + urlA, "Station B;" + urlB}));

  QProcess program;
  QProcessEnvironment env = programEnv();
  env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
  program.setProcessEnvironment(env);
  // The program's standard error goes to the test's own, so its messages appear next to a failure;
  // standard output stays captured.
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The station on the command line plays at start.
  program.start(buildDir() + "/kestrova", {"--appdir", app, urlA});
  ASSERT_TRUE(program.waitForStarted(5000));

  const Gdbus g{bus.address};
  // Waiting for Playing here also makes sure the program holds its name on the bus before the
  // monitor is started.
  EXPECT_EQ(g.waitFor("PlaybackStatus", "'Playing'"), "(<'Playing'>,)");

  // Everything PropertiesChanged says from here on (line-buffered, so
  // nothing waits in gdbus's output buffer).
  QProcess monitor;
  QProcessEnvironment menv = QProcessEnvironment::systemEnvironment();
  menv.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
  monitor.setProcessEnvironment(menv);
  monitor.start("stdbuf", {"-oL", "gdbus", "monitor", "--session", "--dest", "org.mpris.MediaPlayer2.kestrova"});
  ASSERT_TRUE(monitor.waitForStarted(5000));
  // The 500 ms pause gives the monitor time to subscribe before the changes it must report are
  // made.
  QThread::msleep(500);
  EXPECT_EQ(g.get("org.mpris.MediaPlayer2", "Identity"), "(<'Kestrova'>,)");
  EXPECT_EQ(g.get("org.mpris.MediaPlayer2", "DesktopEntry"), "(<'kestrova'>,)");
  // "Alpha Band - First Song" is split at " - ": artist "Alpha Band", title "First Song", and the
  // album is the station's list name.
  QString meta = g.waitFor("Metadata", "First Song");
  EXPECT_TRUE(meta.contains("'xesam:title': <'First Song'>")) << meta.toStdString();
  EXPECT_TRUE(meta.contains("'xesam:artist': <['Alpha Band']>")) << meta.toStdString();
  EXPECT_TRUE(meta.contains("'xesam:album': <'Station A'>")) << meta.toStdString();

  // A title change reaches the metadata.
  ASSERT_TRUE(station.setTitle("Beta Group - Second - Extended", "a.mp3"));
  // "Beta Group - Second - Extended" has two separators. Only the first one splits, so the artist
  // is "Beta Group" and the title "Second - Extended".
  meta = g.waitFor("Metadata", "Second - Extended");
  EXPECT_TRUE(meta.contains("'xesam:title': <'Second - Extended'>")) << meta.toStdString();
  EXPECT_TRUE(meta.contains("'xesam:artist': <['Beta Group']>")) << meta.toStdString();

  // PlayPause runs the stop/play toggle: muted is Paused, and back.
  EXPECT_FALSE(g.call({"org.mpris.MediaPlayer2.Player.PlayPause"}).isNull());
  // The PlayPause call above must have answered, and the status turns to Paused; the Play call
  // below brings it back to Playing.
  EXPECT_EQ(g.waitFor("PlaybackStatus", "'Paused'"), "(<'Paused'>,)");
  g.call({"org.mpris.MediaPlayer2.Player.Play"});
  EXPECT_EQ(g.waitFor("PlaybackStatus", "'Playing'"), "(<'Playing'>,)");

  // Volume is the wheel.
  g.call({"org.freedesktop.DBus.Properties.Set", "org.mpris.MediaPlayer2.Player", "Volume", "<0.5>"});
  // MPRIS volume is a double; 0.5 must read back as "(<0.5>,)".
  EXPECT_EQ(g.waitFor("Volume", "0.5"), "(<0.5>,)");

  // Next is the next-station button.
  g.call({"org.mpris.MediaPlayer2.Player.Next"});
  // Next moves to the following list entry, Station B, and it goes on playing.
  meta = g.waitFor("Metadata", "Station B");
  EXPECT_TRUE(meta.contains("'xesam:album': <'Station B'>")) << meta.toStdString();
  EXPECT_EQ(g.waitFor("PlaybackStatus", "'Playing'"), "(<'Playing'>,)");

  // The changes were announced, not only readable.
  QThread::msleep(500);
  // The monitor's output so far is read once. Each change made above must appear in a
  // PropertiesChanged signal, not only through Get.
  monitor.waitForReadyRead(1000);
  const QString seen = QString::fromUtf8(monitor.readAllStandardOutput());
  EXPECT_TRUE(seen.contains("PropertiesChanged")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("'PlaybackStatus': <'Paused'>")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("Second - Extended")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("'Volume': <0.5>")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("Station B")) << seen.toStdString();
  // gdbus monitor runs until it is stopped, so it is killed here.
  monitor.kill();
  monitor.waitForFinished(3000);

  // An address over 8 KB, or one that is no station, is refused with a
  // D-Bus error and stored nowhere.
  EXPECT_TRUE(g.call({"org.mpris.MediaPlayer2.Player.OpenUri", "http://h/" + QString(9000, 'a')}).isNull());
  // A file URL is no station. Like the 9000-character address, it must make the call fail, so
  // gdbus exits non-zero and call() returns null.
  EXPECT_TRUE(g.call({"org.mpris.MediaPlayer2.Player.OpenUri", "file:///etc/passwd"}).isNull());
  // After both refusals, playback is still Playing.
  EXPECT_EQ(g.waitFor("PlaybackStatus", "'Playing'"), "(<'Playing'>,)");

  // Quit closes the window through the normal shut-down.
  g.call({"org.mpris.MediaPlayer2.Quit"});
  // Quit must end the program normally with exit code 0 within 20 s.
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  // The settings file in the app folder must hold the line "vol;60". The station list still has
  // exactly its two rows, so neither refused address was stored.
  const QStringList ini = textfile::readLines(app + "zuno.ini").value_or(QStringList());
  EXPECT_TRUE(ini.contains("vol;60")) << ini.join('|').toStdString();
  EXPECT_EQ(textfile::readLines(app + "data/alllist.ini").value_or(QStringList()).size(), 2);
}

// With DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, --version and --help must still
// answer on standard output and exit 0.
TEST(Desktop, CommandLineAnswersWithoutAWindow) {
  const QString exe = buildDir() + "/kestrova";
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  bare.remove("DISPLAY");
  bare.remove("WAYLAND_DISPLAY");
  bare.remove("QT_QPA_PLATFORM");
  struct Case {
    QStringList args;
    int rc;
    QString out;
  };
  // The version answer is the program name, KESTROVA_VERSION and a newline. Only the start of the
  // help text is checked.
  for (const Case &c : {Case{{"--version"}, 0, "Kestrova " KESTROVA_VERSION "\n"},
                        Case{{"--help"}, 0, "Usage: kestrova"}}) {
    QProcess p;
    p.setProcessEnvironment(bare);
    p.start(exe, c.args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), c.rc);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).startsWith(c.out)) << c.args.join(' ').toStdString();
  }
  // An unknown option must exit with code 2 and name the option on standard error.
  QProcess bad;
  bad.setProcessEnvironment(programEnv());
  bad.start(exe, {"--bogus"});
  ASSERT_TRUE(bad.waitForFinished(10000));
  EXPECT_EQ(bad.exitCode(), 2);
  EXPECT_TRUE(QString::fromUtf8(bad.readAllStandardError()).contains("unknown option --bogus"));
}

// Installs the build into a temporary prefix with cmake --install and checks the listed files.
// Then it checks that the installed program makes and seeds its folder under XDG_DATA_HOME.
TEST(Desktop, InstalledProgramKeepsItsFilesInTheUsersDataFolder) {
  QTemporaryDir tmp;
  const QString prefix = tmp.path() + "/prefix";
  QProcess install;
  install.setProcessChannelMode(QProcess::MergedChannels);
  install.start("cmake", {"--install", buildDir(), "--prefix", prefix});
  ASSERT_TRUE(install.waitForFinished(120000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

  for (const char *f : {"bin/kestrova", "share/applications/kestrova.desktop",
                        "share/icons/hicolor/scalable/apps/kestrova.svg", "share/icons/hicolor/48x48/apps/kestrova.png",
                        "share/icons/hicolor/256x256/apps/kestrova.png", "share/kestrova/data/alllist.ini"})
    EXPECT_TRUE(QFile::exists(prefix + "/" + f)) << f;

  // desktop-file-validate must exit 0 and print nothing. When the tool is absent the test fails
  // rather than skips.
  if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
    QProcess v;
    v.setProcessChannelMode(QProcess::MergedChannels);
    v.start("desktop-file-validate", {prefix + "/share/applications/kestrova.desktop"});
    ASSERT_TRUE(v.waitForFinished(10000));
    EXPECT_EQ(v.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(v.readAll()).trimmed(), "");
  } else {
    ADD_FAILURE() << "desktop-file-validate is not installed (scripts/deps installs desktop-file-utils)";
  }

  // First start: the folder is made in XDG_DATA_HOME and seeded; the
  // installed folder is never written.
  const QString xdg = tmp.path() + "/xdg";
  QProcess p;
  QProcessEnvironment env = programEnv();
  env.insert("XDG_DATA_HOME", xdg);
  env.insert("HOME", tmp.path() + "/home");
  // The bus address names a socket that does not exist, so the program starts with no session bus.
  env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + tmp.path() + "/no-bus");
  p.setProcessEnvironment(env);
  p.start(prefix + "/bin/kestrova");
  ASSERT_TRUE(p.waitForStarted(5000));
  // Used as a 3 s wait: the program must still be running after it, else its standard error is
  // shown.
  p.waitForFinished(3000);
  ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(15000));
  // SIGTERM must end the program with exit code 0.
  EXPECT_EQ(p.exitCode(), 0);
  const QString folder = xdg + "/kestrova/";
  EXPECT_TRUE(QFile::exists(folder + "zuno.ini"));
  // The seeded station list must equal the installed one. The {"x"} fallback keeps two missing
  // files from comparing equal.
  EXPECT_EQ(textfile::readLines(folder + "data/alllist.ini").value_or(QStringList()),
            textfile::readLines(prefix + "/share/kestrova/data/alllist.ini").value_or(QStringList({"x"})));
  EXPECT_TRUE(QDir(folder + "data/zuno list").exists());
  // Nothing may be written beside the installed binary.
  EXPECT_FALSE(QFile::exists(prefix + "/bin/zuno.ini"));
  EXPECT_FALSE(QFile::exists(prefix + "/bin/data"));
}

// One running copy per application folder: later starts on the same folder
// hand their station or playlist to it over the session bus and end with 0;
// a start without a station only raises it; another --appdir runs on its own.
TEST(Desktop, SecondStartHandsItsStationToTheRunningCopy) {
  KESTROVA_REQUIRE_STATION();
  std::string why;
  if (!toolsPresent(&why)) GTEST_SKIP() << why;
  LocalStation::Options o;
  o.mounts = {"a.mp3", "b.mp3"};
  o.titles = {"Alpha Band - First Song"};
  LocalStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  PrivateBus bus;
  ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon gave no address";

  // other serves both as the working folder of the playlist start and as the --appdir of the
  // independent copy.
  QTemporaryDir dir, other;
  const QString app = dir.path() + "/";
  QDir().mkpath(app + "data");
  const QString urlA = QString::fromStdString(station.url("a.mp3"));
  const QString urlB = QString::fromStdString(station.url("b.mp3"));
  // Only Station A is listed, so Station B reaches the program only through the playlist. The last
  // check expects it saved.
  ASSERT_TRUE(textfile::writeLines(app + "data/alllist.ini", {"Station A;" + urlA}));
  // A playlist beside the second start, named relative to its working folder.
  ASSERT_TRUE(textfile::writeLines(other.path() + "/b.pls",
                                   {"[playlist]", "File1=" + urlB, "Title1=Station B", "NumberOfEntries=1"}));

  QProcessEnvironment env = programEnv();
  env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
  const QString exe = buildDir() + "/kestrova";
  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  first.start(exe, {"--appdir", app});
  ASSERT_TRUE(first.waitForStarted(5000));
  const Gdbus g{bus.address};
  // The first copy was started without a station, so it is Stopped.
  EXPECT_EQ(g.waitFor("PlaybackStatus", "'Stopped'"), "(<'Stopped'>,)");

  // Returns the exit code of a normal exit, -2 for a crash, and -1 when the start hung for 20 s
  // and was killed. Each failure then shows a telling value.
  auto secondStart = [&](const QStringList &args, const QString &workDir = QString()) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
    p.start(exe, args);
    if (!p.waitForFinished(20000)) {
      p.kill();
      p.waitForFinished(3000);
      return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  };

  // A station address: the running copy plays it.
  EXPECT_EQ(secondStart({"--appdir", app, urlA}), 0);
  // The second process exits 0, and the first copy plays Station A.
  QString meta = g.waitFor("Metadata", "Station A");
  EXPECT_TRUE(meta.contains("'xesam:album': <'Station A'>")) << meta.toStdString();
  EXPECT_EQ(g.waitFor("PlaybackStatus", "'Playing'"), "(<'Playing'>,)");
  // No station: only raised.
  EXPECT_EQ(secondStart({"--appdir", app}), 0);
  // A playlist file, as a file manager hands it over (a relative path here).
  EXPECT_EQ(secondStart({"--appdir", app, "b.pls"}, other.path()), 0);
  // b.pls was named relative to the working folder set for that start, which differs from the
  // running copy's, yet Station B must play.
  meta = g.waitFor("Metadata", "Station B");
  EXPECT_TRUE(meta.contains("'xesam:album': <'Station B'>")) << meta.toStdString();
  // After all the hand-overs, the first copy is still running.
  EXPECT_EQ(first.state(), QProcess::Running);

  // A station that refuses: while nothing plays, MPRIS names the reason.
  QTcpServer closed;
  // Listening on a free local port and then closing it gives a known port where nothing accepts
  // connections.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString refused = QStringLiteral("http://127.0.0.1:%1/stream").arg(closed.serverPort());
  closed.close();
  EXPECT_EQ(secondStart({"--appdir", app, refused}), 0);
  // While nothing plays, the reason "Connection refused" is the title and the status stays
  // Stopped.
  meta = g.waitFor("Metadata", "Connection refused");
  EXPECT_TRUE(meta.contains("'xesam:title': <'Connection refused'>")) << meta.toStdString();
  EXPECT_EQ(g.player("PlaybackStatus"), "(<'Stopped'>,)");

  // Another folder is another instance: it keeps running.
  QProcess independent;
  independent.setProcessEnvironment(env);
  independent.start(exe, {"--appdir", other.path() + "/"});
  ASSERT_TRUE(independent.waitForStarted(5000));
  // waitForFinished returns false when the process is still running after 3 s. A different
  // --appdir does not hand over and exit.
  EXPECT_FALSE(independent.waitForFinished(3000));
  EXPECT_EQ(independent.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(independent.processId()), SIGTERM);
  EXPECT_TRUE(independent.waitForFinished(15000));

  g.call({"org.mpris.MediaPlayer2.Quit"});
  ASSERT_TRUE(first.waitForFinished(20000));
  EXPECT_EQ(first.exitCode(), 0);
  // Station B, which came in through the playlist, must be saved in the station list on Quit.
  const QStringList rows = textfile::readLines(app + "data/alllist.ini").value_or(QStringList());
  EXPECT_TRUE(rows.contains("Station B;" + urlB)) << rows.join('|').toStdString();
}
