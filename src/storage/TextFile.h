#pragma once
// Whole-file text reading and writing for the list and settings files.
//
// Reading detects a byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE); a file
// without one is decoded in the 8-bit code page (storage/CodePage.h).
// Writing always produces UTF-8 with a byte-order mark, so no character is
// lost, and replaces the target atomically.
#include <QString>
#include <QStringList>
#include <optional>

namespace textfile {

// Files larger than this are refused by readLines (treated as unreadable),
// so a runaway file cannot take all memory.
inline constexpr qint64 kMaxReadBytes = 256LL * 1024 * 1024;

// Reads a whole text file: byte-order mark detection (UTF-8, UTF-16 LE,
// UTF-16 BE), otherwise the 8-bit code page (codepage::toUnicode). Lines end
// with CR LF, LF or CR (mixed ok); every line becomes an entry, empty lines
// included; a final line break adds no empty entry. nullopt when the file is
// missing, not a regular file, unreadable or larger than kMaxReadBytes.
std::optional<QStringList> readLines(const QString& path);

// Writes UTF-8 with a byte-order mark, CR LF after every line (the last too),
// replacing the file atomically (write to a temporary file beside it, flush,
// rename). The folder is never created: a missing folder, a target without
// write permission or any write error returns false and leaves the old file as
// it was. Never leaves a truncated or empty file in place of a good one.
bool writeLines(const QString& path, const QStringList& lines);

// The pieces above, for callers that already hold the bytes.
QString decode(const QByteArray& bytes);      // mark detection + code page fallback
QStringList splitLines(QStringView text);      // CR LF / LF / CR; no entry after a final break
QByteArray encode(const QStringList& lines);  // UTF-8 mark + lines, each ended by CR LF

}  // namespace textfile
