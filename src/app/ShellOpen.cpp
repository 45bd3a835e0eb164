/*
 * Opens a URL or an existing local path through a replaceable opener and reports any failure as
 * text. The default opener is QDesktopServices; tests install RecordingOpener, which records each
 * address, so no desktop program starts.
 */
#include "app/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <cerrno>
#include <cstring>

namespace {

UrlOpener g_opener;

QString desktopOpen(const QUrl &url) {
  // Without a desktop (headless or offscreen sessions) there is nothing to
  // open it with.
  const QString platform = QGuiApplication::platformName();
  // These Qt platform plugins have no desktop, so openUrl is not even tried.
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    return QStringLiteral("No desktop is available to open ") + url.toDisplayString();
  if (QDesktopServices::openUrl(url)) return QString();
  return QStringLiteral("No application is available to open ") + url.toDisplayString();
}

}  // namespace

void setUrlOpener(UrlOpener opener) { g_opener = std::move(opener); }

QString ShellOpen(const QUrl &url) {
  // An invalid URL is refused with the C library's text for EINVAL before any opener runs.
  if (!url.isValid()) return QString::fromLocal8Bit(std::strerror(EINVAL));
  return g_opener ? g_opener(url) : desktopOpen(url);
}

QString ShellOpenPath(const QString &path) {
  // Checked first, so a missing path reports ENOENT's text instead of an opener error.
  if (!QFileInfo::exists(path)) return QString::fromLocal8Bit(std::strerror(ENOENT));
  return ShellOpen(QUrl::fromLocalFile(path));
}

void RecordingOpener::install() {
  // Captures this, so the RecordingOpener must call uninstall() before it is destroyed.
  setUrlOpener([this](const QUrl &url) {
    opened.append(url);
    return failing.contains(url.toString()) ? failText : QString();
  });
}

void RecordingOpener::uninstall() { setUrlOpener({}); }
