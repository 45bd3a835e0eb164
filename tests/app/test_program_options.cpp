// The command line, the station it names, and the folder the program keeps
// its files in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/AppServices.h"
#include "app/ProgramOptions.h"
#include "app/StartupStation.h"
#include "storage/TextFile.h"

using Action = ProgramOptions::Action;

// --help and --version win even after --appdir, and also before an unknown option. --appdir takes
// its value from the next argument or after "=". The station may come before or after options, and
// after "--" a name starting with "-" is a station. A missing or empty --appdir value, an unknown
// option, a second station or an empty argument is an Error.
TEST(ProgramOptions, Table) {
  struct Case {
    QStringList args;
    Action action;
    QString appDir, station;
  };
  const Case cases[] = {
      {{}, Action::Run, {}, {}},
      {{"--help"}, Action::Help, {}, {}},
      {{"-h"}, Action::Help, {}, {}},
      {{"--version"}, Action::Version, {}, {}},
      {{"--appdir", "/tmp/x", "--version"}, Action::Version, "/tmp/x", {}},
      {{"--version", "--bogus"}, Action::Version, {}, {}},
      {{"--appdir", "/tmp/x"}, Action::Run, "/tmp/x", {}},
      {{"--appdir=/tmp/y", "http://s/a"}, Action::Run, "/tmp/y", "http://s/a"},
      {{"http://s/a", "--appdir", "/d"}, Action::Run, "/d", "http://s/a"},
      {{"--", "--weird-name.m3u"}, Action::Run, {}, "--weird-name.m3u"},
      {{"list.pls"}, Action::Run, {}, "list.pls"},
      {{"--appdir"}, Action::Error, {}, {}},
      {{"--appdir="}, Action::Error, {}, {}},
      {{"--bogus"}, Action::Error, {}, {}},
      {{"a.m3u", "b.m3u"}, Action::Error, {}, {}},
      {{""}, Action::Error, {}, {}},
  };
  for (const Case &c : cases) {
    const ProgramOptions o = parseProgramOptions(c.args);
    SCOPED_TRACE(c.args.join(' ').toStdString());
    EXPECT_EQ(o.action, c.action);
    // For an Error, only a non-empty message is checked; appDir and station are not compared.
    if (c.action == Action::Error) {
      EXPECT_FALSE(o.error.isEmpty());
      continue;
    }
    EXPECT_EQ(o.appDir, c.appDir);
    EXPECT_EQ(o.station, c.station);
  }
  EXPECT_EQ(programVersionText(), "Kestrova " KESTROVA_VERSION);
  EXPECT_TRUE(programHelpText().contains("--appdir DIR"));
}

TEST(StartupStation, UrlsAndPlaylistFiles) {
  QTemporaryDir dir;
  auto file = [&](const QString &name, const QStringList &lines) {
    const QString p = dir.path() + "/" + name;
    EXPECT_TRUE(textfile::writeLines(p, lines));
    return p;
  };
  struct Case {
    QString arg;
    QString name, url;  // url empty: refused
  };
  const Case cases[] = {
      {"http://radio.example:8000/live.mp3", "radio.example:8000/live.mp3", "http://radio.example:8000/live.mp3"},
      {"HTTPS://radio.example/", "radio.example", "HTTPS://radio.example/"},
      {"mms://wm.example/live", "wm.example/live", "mms://wm.example/live"},
      {"mmsh://wm.example:8080/radio", "wm.example:8080/radio", "mmsh://wm.example:8080/radio"},
      {"https://hls.example/radio/master.m3u8", "hls.example/radio/master.m3u8", "https://hls.example/radio/master.m3u8"},
      {file("a.m3u", {"#EXTM3U", "#EXTINF:-1,Кино FM", "http://kino.example/stream", "http://second/"}), "Кино FM",
       "http://kino.example/stream"},
      {file("b.m3u8", {"#EXTM3U", "relative/path.mp3", "#EXTINF:-1,Late", "", "https://late.example/s"}), "Late",
       "https://late.example/s"},
      {file("c.pls", {"[playlist]", "Title2=Second", "File2=http://two/", "File1=file:///etc/passwd",
                      "Title1=Bad", "NumberOfEntries=2"}),
       "Second", "http://two/"},
      {file("d.zuno", {"My Station;http://zuno.example/x;;;utf8"}), "My Station", "http://zuno.example/x"},
      {file("e.m3u", {"file:///etc/passwd", "javascript:alert(1)", "/local/file.mp3"}), {}, {}},
      {file("f.pls", {}), {}, {}},
      {dir.path() + "/missing.m3u", {}, {}},
      {"ftp://files.example/a.mp3", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arg.toStdString());
    const StartupStation s = resolveStartupStation(c.arg);
    EXPECT_EQ(s.url, c.url);
    if (c.url.isEmpty()) {
      EXPECT_FALSE(s.error.isEmpty());
    } else {
      EXPECT_EQ(s.name, c.name);
      EXPECT_TRUE(s.error.isEmpty());
    }
  }
  // A file manager hands playlists over as file:// URLs.
  const QString p = file("g.m3u", {"http://g.example/"});
  EXPECT_EQ(resolveStartupStation("file://" + p).url, "http://g.example/");
}

// A program folder with a data subfolder is portable. Otherwise the folder is
// XDG_DATA_HOME/kestrova/ when that is absolute, else HOME/.local/share/kestrova/.
TEST(ApplicationFolder, PortableCopyOrTheUsersDataFolder) {
  QTemporaryDir root;
  const QString portable = root.path() + "/portable";
  QDir().mkpath(portable + "/data");
  EXPECT_EQ(defaultApplicationFolder(portable, "/x/data", "/home/u"), portable + "/");

  const QString installed = root.path() + "/prefix/bin";
  QDir().mkpath(installed);
  EXPECT_EQ(defaultApplicationFolder(installed, "/x/data", "/home/u"), "/x/data/kestrova/");
  EXPECT_EQ(defaultApplicationFolder(installed, "", "/home/u"), "/home/u/.local/share/kestrova/");
  EXPECT_EQ(defaultApplicationFolder(installed, "relative", "/home/u"), "/home/u/.local/share/kestrova/")
      << "a relative XDG_DATA_HOME is ignored, as the XDG rules say";
  // Starter data is looked up at ../share/kestrova/data from the bin folder. Recordings go to the
  // given music folder plus "Kestrova/", else HOME/Music/Kestrova/.
  EXPECT_EQ(installedStarterData(installed), root.path() + "/prefix/share/kestrova/data");
  EXPECT_EQ(installedRecordingsFolder("/home/u/Musik", "/home/u"), "/home/u/Musik/Kestrova/");
  EXPECT_EQ(installedRecordingsFolder("", "/home/u"), "/home/u/Music/Kestrova/");

  // The user guide: beside a program in its build folder, else in the
  // installed prefix; nothing when neither is there.
  EXPECT_EQ(userGuideFile(installed), "");
  QDir().mkpath(root.path() + "/prefix/share/kestrova/guide");
  ASSERT_TRUE(textfile::writeLines(root.path() + "/prefix/share/kestrova/guide/index.html", {"<html>"}));
  // Once the installed guide exists, it is found; a guide beside the portable folder is found for
  // that folder.
  EXPECT_EQ(userGuideFile(installed), root.path() + "/prefix/share/kestrova/guide/index.html");
  QDir().mkpath(portable + "/guide");
  ASSERT_TRUE(textfile::writeLines(portable + "/guide/index.html", {"<html>"}));
  EXPECT_EQ(userGuideFile(portable), portable + "/guide/index.html");

  // Seeding copies the starter data once, writable, and never overwrites.
  const QString starter = root.path() + "/prefix/share/kestrova/data";
  QDir().mkpath(starter);
  ASSERT_TRUE(textfile::writeLines(starter + "/alllist.ini", {"Demo;http://demo/"}));
  QDir().mkpath(starter + "/zuno list");
  ASSERT_TRUE(textfile::writeLines(starter + "/zuno list/s.m3u", {"http://s/"}));
  // The starter list is made read-only so the WriteOwner check below shows the copy is made
  // writable rather than keeping the source's permissions.
  QFile(starter + "/alllist.ini").setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  const QString user = root.path() + "/home/.local/share/kestrova/";
  ASSERT_TRUE(seedApplicationFolder(user, starter));
  EXPECT_EQ(textfile::readLines(user + "data/alllist.ini").value_or(QStringList()), QStringList{"Demo;http://demo/"});
  EXPECT_TRUE(QFile::exists(user + "data/zuno list/s.m3u"));
  EXPECT_TRUE(QFile(user + "data/alllist.ini").permissions() & QFile::WriteOwner);

  ASSERT_TRUE(textfile::writeLines(user + "data/alllist.ini", {"Mine;http://mine/"}));
  // Seeding again over existing data succeeds and leaves the user's list as it is.
  ASSERT_TRUE(seedApplicationFolder(user, starter));
  EXPECT_EQ(textfile::readLines(user + "data/alllist.ini").value_or(QStringList()), QStringList{"Mine;http://mine/"})
      << "a folder that has its data is left as it is";

  // No starter data: an empty data folder, so the program still starts.
  const QString bare = root.path() + "/bare/";
  // A missing starter folder still returns true and makes "data/zuno list".
  ASSERT_TRUE(seedApplicationFolder(bare, root.path() + "/nowhere"));
  EXPECT_TRUE(QDir(bare + "data/zuno list").exists());
}
