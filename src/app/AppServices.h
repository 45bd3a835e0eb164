#pragma once
#include <QString>
#include <functional>

// The application folder: the executable's folder with a trailing '/',
// unless a test or the command line chose another.
QString applicationFolder();
void setApplicationFolderOverride(const QString &folder);

// The folder a program started without --appdir keeps its files in, with a
// trailing '/'. A portable copy (its own folder holds data/ and can be
// written: the build folder, an unpacked copy) uses its own folder. An
// installed program uses the user's data folder: xdgDataHome/kestrova, or
// home/.local/share/kestrova when xdgDataHome is empty or not absolute.
QString defaultApplicationFolder(const QString &exeDir, const QString &xdgDataHome, const QString &home);
// The starter data an installed program ships: <prefix>/share/kestrova/data
// for an executable in <prefix>/bin.
QString installedStarterData(const QString &exeDir);
// Makes folder/data from starterData when folder has no data/ yet: every file
// copied, nothing overwritten. True when folder/data exists afterwards.
bool seedApplicationFolder(const QString &folder, const QString &starterData);

// The folder that holds "record track/" and "record stream/", with a
// trailing '/': the application folder, unless the program was installed and
// keeps its recordings in the user's music folder (set at start by main).
QString recordingsFolder();
void setRecordingsFolderOverride(const QString &folder);
// An installed program's recordings folder: musicDir/Kestrova/, where
// musicDir is the user's music folder (XDG_MUSIC_DIR), home/Music when that
// is empty or not absolute.
QString installedRecordingsFolder(const QString &musicDir, const QString &home);

// The user guide (README rendered to HTML): exeDir/guide/index.html beside a
// program in its build folder, <prefix>/share/kestrova/guide/index.html for a
// program installed in <prefix>/bin. Empty when neither exists.
QString userGuideFile(const QString &exeDir);

// Removes the folder and every folder below it, bottom-up, while none of them
// holds a file. True only when the folder itself was removed. Entries whose
// name begins with "." are skipped; files are never deleted.
bool RemoveEmptyFolders(const QString &folder);
// The program's own version: four numbers joined by dots.
QString GetAppVersion();
// How the system reports its network.
enum class NetworkState {
  Online,   // a connection to the internet (also a captive or limited one)
  Local,    // a local network only
  Offline,  // no connection at all
  Unknown,  // the system cannot tell (no network information available)
};
// The system's answer, from the platform's network information.
NetworkState SystemNetworkState();
// Tests replace the system's answer; an empty function restores it.
void setNetworkStateSource(std::function<NetworkState()> source);

// True when a station at stationUrl may be reached now, which is what the
// reconnect watchdog asks before it retries: the system reports a
// connection (internet or local network), or the system cannot tell (the
// retry itself then finds out), or the station is on this machine
// (localhost, 127.x.x.x, ::1), which needs no network at all.
// False only when the system reports no connection for a station elsewhere.
bool IsInternetConnected(const QString &stationUrl = QString());
// The decision itself, for a given network state.
bool IsStationReachable(NetworkState state, const QString &stationUrl);
// True when the URL's host is this machine.
bool IsLoopbackUrl(const QString &url);
