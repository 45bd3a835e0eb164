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
      installShutdownSignals([&window] { window.close(); });
      window.show();
      rc = app.exec();
    }
  }
  setAudioApi(nullptr);
  return rc;
}
