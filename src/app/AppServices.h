#pragma once
#include <QString>

// The application folder: the executable's folder with a trailing '/',
// unless a test or the command line chose another.
QString applicationFolder();
void setApplicationFolderOverride(const QString &folder);

// Removes the folder and every folder below it, bottom-up, while none of them
// holds a file. True only when the folder itself was removed. Entries whose
// name begins with "." are skipped; files are never deleted.
bool RemoveEmptyFolders(const QString &folder);
// The program's own version: four numbers joined by dots.
QString GetAppVersion();
// True when the system reports a network connection.
bool IsInternetConnected();
