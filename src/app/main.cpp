// The program's entry: the command line, the application folder, the real
// audio engine, the one window, its place on the desktop, the event loop.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStandardPaths>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <malloc.h>

#include "app/AppServices.h"
#include "app/Mpris.h"
#include "app/ProgramOptions.h"
#include "app/ShutdownSignals.h"
#include "app/SingleInstance.h"
#include "app/StartupStation.h"
#include "audio/engine/RealAudioEngine.h"
#include "window/MainWindow.h"

namespace {

void print(FILE *to, const QString &text) {
  std::fputs(text.toLocal8Bit().constData(), to);
  if (!text.endsWith('\n')) std::fputc('\n', to);
}

QStringList rawArguments(int argc, char **argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  return args;
}

// The folder the program keeps its files in when --appdir does not name one:
// its own folder for a portable copy, else the user's data folder, seeded
// from the installed starter data on first start.
void chooseApplicationFolder() {
  const QString exeDir = QCoreApplication::applicationDirPath();
  const QString folder =
      defaultApplicationFolder(exeDir, qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
  if (QDir::cleanPath(folder) == QDir::cleanPath(exeDir)) return;
  if (!QDir().mkpath(folder) || !seedApplicationFolder(folder, installedStarterData(exeDir)))
    print(stderr, QStringLiteral("kestrova: cannot prepare the folder %1").arg(folder));
  setApplicationFolderOverride(folder);
  // An installed program records into the user's music folder, where a
  // music player and the file manager find the files.
  setRecordingsFolderOverride(installedRecordingsFolder(
      QStandardPaths::writableLocation(QStandardPaths::MusicLocation), QDir::homePath()));
}

}  // namespace

int main(int argc, char **argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a dying encoder must not take the program with it
  // Two malloc arenas instead of one per thread (up to eight per core): the
  // window's thread keeps the main one, the audio and network threads share
  // the second, whose allocations are few and small (each thread has its own
  // cache in front). Each extra arena holds its own free and partly used
  // pages. A user's own malloc setting wins.
  if (!std::getenv("MALLOC_ARENA_MAX") && !std::getenv("GLIBC_TUNABLES")) mallopt(M_ARENA_MAX, 2);

  // --help and --version answer without a display.
  const ProgramOptions early = parseProgramOptions(rawArguments(argc, argv));
  if (early.action == ProgramOptions::Action::Help) {
    print(stdout, programHelpText());
    return 0;
  }
  if (early.action == ProgramOptions::Action::Version) {
    print(stdout, programVersionText());
    return 0;
  }

  // The window is mostly still and changes in small places (a clock, the
  // meters, the title): plain image uploads cost the X server and us less
  // than shared-memory ones, each of which waits for the server's reply and
  // wakes the program again with its completion event. A user's own choice wins.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrova"));
  QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("kestrova"));
  QIcon icon;
  // Read as PNG by name: a reader left to guess the format would load every
  // image-format plug-in (JPEG, GIF, ICO) to ask them, and keep them loaded.
  for (int size : {16, 32, 48, 64, 128, 256}) {
    QImageReader png(QStringLiteral(":/icons/kestrova-%1.png").arg(size), "png");
    png.setAutoDetectImageFormat(false);
    icon.addPixmap(QPixmap::fromImage(png.read()));
  }
  QApplication::setWindowIcon(icon);

  // Qt has taken its own options (-platform ...) out by now.
  const ProgramOptions options = parseProgramOptions(QApplication::arguments().mid(1));
  if (options.action == ProgramOptions::Action::Error) {
    print(stderr, QStringLiteral("kestrova: %1\nTry 'kestrova --help'.").arg(options.error));
    return 2;
  }
  if (!options.appDir.isEmpty()) setApplicationFolderOverride(options.appDir);
  else chooseApplicationFolder();

  // One running program per application folder: a second start hands its
  // station (or just the wish to be seen) to the running one and ends.
  const QString station = options.station.isEmpty() ? QString() : SingleInstance::handedArgument(options.station);
  if (SingleInstance::handToRunning(applicationFolder(), station)) return 0;

  RealAudioEngine engine;
  setAudioApi(&engine);

  int rc = 1;
  {
    TZUNO_VORTAK window;
    if (window.startedOk()) {
      installShutdownSignals([&window] {
        // A message still waiting for its Ok must not hold the shut-down up.
        for (QWidget *other : QApplication::topLevelWidgets())
          if (other != &window && other->isVisible()) other->close();
        window.close();
      });
      Mpris mpris(&window);
      mpris.registerOnSessionBus();  // without a session bus the program simply goes on
      window.show();
      // A station from the command line, this start's or a later one's.
      auto play = [&window](const QString &arg) {
        const StartupStation s = resolveStartupStation(arg);
        if (s.url.isEmpty()) {
          print(stderr, QStringLiteral("kestrova: %1").arg(s.error));
          window.AdvSmoothMessageDialog1.show(s.error);
          return;
        }
        window.playStartupStation(s.name, s.url);
      };
      auto raise = [&window] {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
      };
      SingleInstance instance(play, raise);
      instance.claim(applicationFolder());  // taken meanwhile by another start: this one goes on alone
      if (!station.isEmpty()) QTimer::singleShot(0, &window, [play, station] { play(station); });
      rc = app.exec();
      // A list or the settings that could not be saved (told on standard
      // error) makes the exit status report a failure.
      if (rc == 0 && window.savesFailed()) rc = 1;
    }
  }
  setAudioApi(nullptr);
  return rc;
}
