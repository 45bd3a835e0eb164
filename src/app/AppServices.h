#pragma once
#include <QString>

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

// Removes the folder and every folder below it, bottom-up, while none of them
// holds a file. True only when the folder itself was removed. Entries whose
// name begins with "." are skipped; files are never deleted.
bool RemoveEmptyFolders(const QString &folder);
// The program's own version: four numbers joined by dots.
QString GetAppVersion();
// True when the system reports a network connection.
bool IsInternetConnected();
