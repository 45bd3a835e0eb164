#pragma once
// The station given on the command line: a stream URL, or a playlist file
// whose first station is taken. Only http, https and mms (mms, mmsh, mmst) URLs are stations;
// anything else (file:, javascript:, a relative path inside a playlist) is
// refused with a reason.
#include <QString>

struct StartupStation {
  QString name;   // display name: the playlist's title, else host and path of the URL
  QString url;    // empty when nothing usable was found
  QString error;  // why not, when url is empty
};

// arg: a URL or a path to a playlist file (.m3u/.m3u8 "#EXTINF" titles, .pls
// "FileN"/"TitleN"; other files: the first station URL on any line, a
// "name;url" line giving its name).
StartupStation resolveStartupStation(const QString &arg);

// Whether text is a station address (lists::isStationAddress: http, https,
// mms, mmsh, mmst with a host, not longer than 8 KB).
bool isStationUrl(const QString &text);
// Longer than the 8 KB an address may have.
bool isOverlongAddress(const QString &text);
