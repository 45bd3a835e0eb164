#pragma once
// Playlist files the import understands, told apart by the extension of the
// file name (compared in lower case): .m3u (and .m3u8), .pls, .plc, .aimppl
// and .zuno.
// Each format loads the file's lines with its own column separator and
// reshapes them into rows of a name and a URL; the import then appends the
// rows whose URL is new to the radio list (StationImport.h).
//
// The reshaping follows the program's long-standing rules, faults and all,
// with these repairs:
//  - .m3u: a line holding "https://" counts like one holding "http://" or
//    "mms://"; an "#EXTINF" entry on the last line pairs with an empty row
//    (its URL is empty; nothing outside the file is read).
//  - .pls: a value is everything after the first "=" (a URL's query string
//    stays whole); a "File" entry without a "Title" line is a station named
//    by its URL; a title holding "File" stays; a "Title" line with no line
//    above it pairs with an empty URL.
//  - .pls: keys are matched by name, letter case ignored: FileN is the
//    address and TitleN the name of entry N (an entry without a title is
//    named by its address), LengthN is ignored, and so are NumberOfEntries,
//    Version, the section header and any other key, wherever they stand.
// Only rows whose address is a station address (isStationAddress) are
// kept; the others (no address, file:, javascript:, relative paths...) are
// skipped and counted. Lines longer than kMaxPlaylistLineLength are skipped
// unread. A file with "#EXT-X-" lines is an HLS playlist of segments, not a
// list of stations: it is refused as a whole (never a station per segment).
// Kept as they always were: "#EXTINF" is case-sensitive; two "#EXTINF"
// lines in a row lose the second entry.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace lists {

// Addresses longer than this (in characters) are never taken as stations.
inline constexpr qsizetype kMaxStationAddressLength = 8192;
// Playlist lines longer than this are skipped.
inline constexpr qsizetype kMaxPlaylistLineLength = 64 * 1024;

// Whether an address is one the engine can play as a station: an absolute
// http, https, mms, mmsh or mmst URL with a host (HLS addresses are http(s) URLs
// of a .m3u8 playlist), at most kMaxStationAddressLength long. Everything
// else (file:, javascript:, data:, smb:, ftp:, relative paths, "") is not.
bool isStationAddress(const QString &address);
// The schemes above, in lower case.
QStringList stationAddressSchemes();

struct PlaylistRow {
  QString name;  // column 0
  QString url;   // column 1
  bool operator==(const PlaylistRow &) const = default;
};

class PlaylistFormat {
 public:
  virtual ~PlaylistFormat() = default;
  // ".m3u", ...: the lower-case extension this format reads.
  virtual QString extension() const = 0;
  // The column separator of the format's lines.
  virtual QChar separator() const = 0;
  // The file's lines (as the list files are read: every line a row, empty
  // lines too; views of the file's text) reshaped into name and URL rows, in
  // file order.
  virtual QList<PlaylistRow> reshape(const QList<QStringView> &lines) const = 0;
};

// The extension of a file name: from its last "." on, lower-cased; empty
// without a ".".
QString playlistExtension(const QString &fileName);
// The format for a file name, by its extension; null for any other.
const PlaylistFormat *playlistFormatFor(const QString &fileName);

struct PlaylistRead {
  bool known = false;     // the extension is one of the five
  bool readable = false;  // the file could be read (false for unknown kinds)
  bool notText = false;   // refused: binary (NUL characters or control bytes)
  bool hls = false;       // refused: an HLS playlist of segments
  int skipped = 0;        // rows and lines left out (no station address, overlong)
  QList<PlaylistRow> rows;
};
// The file's text looks like text: no NUL, and hardly any other control
// characters (TAB, CR, LF and FF aside).
bool looksLikeText(QStringView text);
// Reads and reshapes a playlist file. The text encoding comes from a
// byte-order mark (UTF-8, UTF-16), else from the text itself (UTF-8, UTF-16
// by its zero bytes), else the 8-bit code page; lines end at
// CR LF, CR or LF. An unknown extension reads nothing. A missing, unreadable
// or oversized file, or one whose decoded text holds a NUL character (a
// binary file), gives readable == false and no rows.
PlaylistRead readPlaylist(const QString &path);

}  // namespace lists
