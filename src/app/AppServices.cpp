/*
 * Works out where the program keeps its files, recordings, guide and starter data, seeds a fresh
 * data folder, removes empty folders, checks the version string and decides whether a radio
 * station can be reached. Folder overrides and the network-state source live in file-level state
 * that tests or start-up code set before the getters are read. Each getter falls back to the
 * executable's folder or the platform's network information when its override is empty. Folder
 * results end in '/' so callers can append names directly.
 */
#include "app/AppServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>
#include <QNetworkInformation>
#include <QStringList>

namespace {
QString g_override;
}

void setApplicationFolderOverride(const QString &folder) { g_override = folder; }

QString applicationFolder() {
  // An empty override means none, so setting "" restores the executable's folder.
  QString dir = g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override;
  if (!dir.endsWith('/')) dir += '/';
  return dir;
}

QString defaultApplicationFolder(const QString &exeDir, const QString &xdgDataHome, const QString &home) {
  const QFileInfo own(exeDir);
  // All three checks must hold for a portable copy. A read-only unpacked copy that has data/ still
  // goes to the user's data folder.
  if (QFileInfo(exeDir + "/data").isDir() && own.isDir() && own.isWritable()) {
    QString dir = exeDir;
    if (!dir.endsWith('/')) dir += '/';
    return dir;
  }
  // Example: xdgDataHome "" and home "/home/u" give "/home/u/.local/share/kestrova/".
  const QString base = QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + "/.local/share";
  return QDir::cleanPath(base + "/kestrova") + '/';
}

namespace {
QString &recordingsOverride() {
  // Function-local static, created on first use.
  static QString folder;
  return folder;
}
}  // namespace

QString recordingsFolder() {
  const QString &o = recordingsOverride();
  return o.isEmpty() ? applicationFolder() : o;
}

void setRecordingsFolderOverride(const QString &folder) {
  QString dir = folder;
  // An empty folder stays empty rather than becoming "/", so recordingsFolder() falls back to the
  // application folder.
  if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
  recordingsOverride() = dir;
}

QString installedRecordingsFolder(const QString &musicDir, const QString &home) {
  const QString base = QDir::isAbsolutePath(musicDir) ? musicDir : home + "/Music";
  return QDir::cleanPath(base + "/Kestrova") + '/';
}

QString userGuideFile(const QString &exeDir) {
  // The build-folder guide is tried first, so it wins when both exist.
  for (const QString &candidate : {exeDir + "/guide/index.html", exeDir + "/../share/kestrova/guide/index.html"}) {
    const QFileInfo f(candidate);
    if (f.isFile()) return QDir::cleanPath(f.absoluteFilePath());
  }
  return QString();
}

QString installedStarterData(const QString &exeDir) {
  return QDir::cleanPath(exeDir + "/../share/kestrova/data");
}

bool seedApplicationFolder(const QString &folder, const QString &starterData) {
  const QString target = QDir::cleanPath(folder + "/data");
  // An existing data folder is left untouched: nothing is copied into it.
  if (QFileInfo(target).isDir()) return true;
  if (!QDir().mkpath(target)) return false;
  const QDir from(starterData);
  if (from.exists()) {
    // Only files are listed, and subfolders are recreated from each file's relative path, so empty
    // folders in the starter data are not copied.
    QDirIterator it(starterData, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString src = it.next();
      const QString dst = target + '/' + from.relativeFilePath(src);
      QDir().mkpath(QFileInfo(dst).absolutePath());
      // Copies of read-only installed files must stay writable: the lists
      // are saved back into them.
      if (!QFileInfo::exists(dst) && QFile::copy(src, dst))
        QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
  }
  // Made even when starterData is missing, so a fresh data folder always gets this subfolder.
  QDir().mkpath(target + "/zuno list");
  // A copy that fails is not reported; the result only tells whether the data folder exists.
  return QFileInfo(target).isDir();
}

bool RemoveEmptyFolders(const QString &folder) {
  bool removable = true;
  QDir dir(folder);
  if (!dir.exists()) return false;
  const QFileInfoList entries =
      dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QFileInfo &e : entries) {
    // A dot entry does not count against removal. QDir::rmdir only removes an empty folder,
    // though, so a folder still holding one is kept and false is returned.
    if (e.fileName().startsWith('.')) continue;
    if (e.isDir() && !e.isSymLink()) {
      // The loop goes on after a child is kept, so every removable sibling is still removed.
      if (!RemoveEmptyFolders(e.absoluteFilePath())) removable = false;
    } else {
      removable = false;  // files (and links) are never deleted
    }
  }
  if (!removable) return false;
  return QDir().rmdir(QDir::cleanPath(folder));
}

QString GetAppVersion() {
  const QStringList parts = QStringLiteral(KESTROVA_VERSION).split('.');
  if (parts.size() != 4) return QString();
  for (const QString &p : parts) {
    bool ok = false;
    p.toUInt(&ok);
    if (!ok) return QString();
  }
  return parts.join('.');
}

namespace {
std::function<NetworkState()> g_networkSource;
}

void setNetworkStateSource(std::function<NetworkState()> source) { g_networkSource = std::move(source); }

NetworkState SystemNetworkState() {
  if (g_networkSource) return g_networkSource();
  // Loaded once, on the first call without a test source; later calls reuse that result.
  static const bool loaded =
      QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  QNetworkInformation *info = QNetworkInformation::instance();
  if (!loaded || !info) return NetworkState::Unknown;
  switch (info->reachability()) {
    case QNetworkInformation::Reachability::Online:
    // Site reachability counts as online, as the header's limited-connection case says.
    case QNetworkInformation::Reachability::Site:
      return NetworkState::Online;
    case QNetworkInformation::Reachability::Local:
      return NetworkState::Local;
    case QNetworkInformation::Reachability::Disconnected:
      return NetworkState::Offline;
    case QNetworkInformation::Reachability::Unknown:
      break;
  }
  return NetworkState::Unknown;
}

bool IsLoopbackUrl(const QString &url) {
  const QUrl u(url.trimmed(), QUrl::TolerantMode);
  const QString host = u.host();
  // A string with no host, such as a bare path, is never loopback.
  if (host.isEmpty()) return false;
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
      host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
    return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool IsStationReachable(NetworkState state, const QString &stationUrl) {
  // Local and Unknown both count as reachable; only Offline for a remote host gives false.
  return state != NetworkState::Offline || IsLoopbackUrl(stationUrl);
}

bool IsInternetConnected(const QString &stationUrl) {
  // A station on this machine needs no network: do not even ask.
  if (IsLoopbackUrl(stationUrl)) return true;
  return IsStationReachable(SystemNetworkState(), stationUrl);
}
