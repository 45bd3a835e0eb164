#pragma once
// One running program per application folder. The running program owns the
// session-bus name serviceName(folder) and answers two calls on it:
// Open(arg) plays a station address or a playlist file as the command line
// would, Raise() brings its window to the front. A second start on the same
// folder hands its argument over (or asks for Raise without one) and ends
// with status 0; a start with another --appdir folder is another instance.
// Without a session bus every start runs on its own.
//
// Used by main() on the UI thread: handToRunning() before the window is
// made, then claim() once it is up; the callbacks run on the UI thread from
// the event loop, queued, so a call returns before the station is opened.
#include <QObject>
#include <QString>
#include <functional>

class SingleInstance : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kestrova.Instance")
 public:
  // "org.kestrova.Kestrova.f<16 hex digits>" from the folder's canonical path.
  static QString serviceName(const QString &appFolder);
  // The argument as a running copy must see it: a file (or file: URL) becomes
  // an absolute path, since the running copy has another working folder;
  // anything else stays as it is.
  static QString handedArgument(const QString &arg);
  // Hands arg (empty: only raise) to the copy running on this folder. True
  // when one answered; false when none runs or there is no session bus.
  static bool handToRunning(const QString &appFolder, const QString &arg);

  SingleInstance(std::function<void(const QString &)> open, std::function<void()> raise, QObject *parent = nullptr);
  ~SingleInstance() override;
  // Takes the name for this folder; false when there is no session bus or
  // another copy owns it already (this one then simply goes on alone).
  bool claim(const QString &appFolder);

 public slots:
  Q_SCRIPTABLE void Open(const QString &arg);
  Q_SCRIPTABLE void Raise();

 private:
  std::function<void(const QString &)> open_;
  std::function<void()> raise_;
  QString service_;
};
