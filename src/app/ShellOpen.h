#pragma once
// Hands a web address or a local folder to the desktop, which opens it in
// the default browser or file manager. The program does not wait for it.
//
// ShellOpen() returns an empty text on success, else the system's text of
// why it could not (a missing folder: the system's "No such file or
// directory"). Tests install an opener of their own, so no browser or file
// manager is ever started by a test; the recording opener below remembers
// every address it was given and fails for the addresses a test chose.
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>

QString ShellOpen(const QUrl &url);
// A local folder or file path.
QString ShellOpenPath(const QString &path);

// What opens an address: returns "" on success, else the reason. An empty
// function restores the desktop's own opener.
using UrlOpener = std::function<QString(const QUrl &)>;
void setUrlOpener(UrlOpener opener);

// A test opener: records every address, fails with failText for the
// addresses in failing.
struct RecordingOpener {
  QList<QUrl> opened;
  QSet<QString> failing;  // QUrl::toString() of the addresses that fail
  QString failText = QStringLiteral("No application is registered for this address");
  void install();    // becomes the opener
  void uninstall();  // the desktop's own opener again
};
