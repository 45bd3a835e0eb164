#pragma once
// Whole-file text reading and writing for the list and settings files.
//
// Reading detects a byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE); a file
// without one is read as UTF-8 when it is valid UTF-8, as UTF-16 when its
// zero bytes show it, and otherwise in the 8-bit code page (storage/CodePage.h).
// Writing always produces UTF-8 with a byte-order mark, so no character is
// lost, and replaces the target atomically: the old file stays whole unless
// the new one was written, synced and renamed over it completely.
//
// A file that exists but could not be read is remembered for the rest of the
// process and never replaced (writeLines refuses it), so a list that failed to
// load is never saved empty over the user's rows. A later successful read of
// the same file lifts the refusal.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace textfile {

// Files larger than this are refused by readLines (treated as unreadable),
// so a runaway file cannot take all memory.
inline constexpr qint64 kMaxReadBytes = 256LL * 1024 * 1024;

enum class ReadStatus {
  Read,        // lines holds the file
  Missing,     // no such file
  Unreadable,  // it exists but was not read (permission, size, not a regular file, read error)
};

struct ReadResult {
  ReadStatus status = ReadStatus::Missing;
  QStringList lines;
  QString reason;  // why an existing file was not read, e.g. "permission denied"
};

// Reads a whole text file: byte-order mark detection, then UTF-8, UTF-16 or
// the code page (see decode). Lines end with CR LF, LF or CR (mixed ok);
// every line becomes an entry, empty lines included; a final line break adds
// no empty entry. A file that exists but is not a regular file, cannot be
// opened or read, or is larger than kMaxReadBytes is Unreadable and is
// remembered as never to be replaced.
ReadResult read(const QString& path);

// read() for callers that only need the lines: nullopt unless Read.
std::optional<QStringList> readLines(const QString& path);

// Writes UTF-8 with a byte-order mark, CR LF after every line (the last too),
// replacing the file atomically: the bytes go to a new temporary file beside
// it, every write is checked, the file is synced to disk and closed, and only
// then renamed over the target. The folder is never created. Returns false and
// leaves the old file exactly as it was when anything fails: a missing folder,
// a target without write permission, a full disk at any byte, a failed sync,
// close or rename, or a target that exists but was not read (see read). No
// temporary file is left behind.
bool writeLines(const QString& path, const QStringList& lines);

// The replacing write under writeLines, for files that are not lists
// (bytes as they are, no unread-file guard, no observer): the same checks,
// sync and rename. Empty on success, else why it failed; the old file then
// stays as it was.
QString replaceFile(const QString& path, const QByteArray& bytes);

// Syncs a folder, so that a rename inside it reaches the disk (best effort).
void syncFolder(const QString& folder);

// Why the last writeLines on this thread failed ("" after a success).
QString lastWriteError();

// Called after every writeLines with its path, result and failure reason
// (empty on success). One observer at a time; an empty function removes it.
// Lets the program tell the user about failed saves wherever they happen.
using WriteObserver = std::function<void(const QString& path, bool ok, const QString& reason)>;
void setWriteObserver(WriteObserver observer);

// True when bytes are strict UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF, no cut-off sequence) holding at least one byte above 0x7F:
// text that is almost surely UTF-8 and not 8-bit text. Stops at the first
// byte that cannot be UTF-8, which in code-page text comes early.
bool isNonAsciiUtf8(const QByteArray& bytes);

// The pieces above, for callers that already hold the bytes.
QString decode(const QByteArray& bytes);      // mark detection, UTF-8 / UTF-16 detection, code page fallback
QStringList splitLines(QStringView text);      // CR LF / LF / CR; no entry after a final break
QByteArray encode(const QStringList& lines);  // UTF-8 mark + lines, each ended by CR LF

// Fault injection for tests: the next replacing writes fail at the given
// step, as the system call would (errno `error`), until cleared with nullopt.
// Write: the file accepts `atByte` bytes, then the write fails.
enum class WriteStep { Create, Write, Sync, Close, Rename };
struct WriteFault {
  WriteStep step = WriteStep::Write;
  qint64 atByte = 0;
  int error = 28;  // ENOSPC
};
void injectWriteFaultForTests(std::optional<WriteFault> fault);

// Tests: forget every file remembered as unreadable.
void forgetUnreadableForTests();

}  // namespace textfile
