// The program's entry: the real audio engine, the one window, the event loop.
#include <QApplication>
#include <csignal>

#include "app/AppServices.h"
#include "app/ShutdownSignals.h"
#include "audio/engine/RealAudioEngine.h"
#include "window/MainWindow.h"

int main(int argc, char **argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a dying encoder must not take the program with it
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Kestrova"));
  QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));

  // --appdir DIR runs the program on another application folder.
  const QStringList args = QApplication::arguments();
  const int at = args.indexOf(QStringLiteral("--appdir"));
  if (at >= 0 && at + 1 < args.size()) setApplicationFolderOverride(args[at + 1]);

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
      window.show();
      rc = app.exec();
      // A list or the settings that could not be saved (told on standard
      // error) makes the exit status report a failure.
      if (rc == 0 && window.savesFailed()) rc = 1;
    }
  }
  setAudioApi(nullptr);
  return rc;
}
