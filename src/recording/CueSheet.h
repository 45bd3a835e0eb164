#pragma once
// CUE sheet lines of a stream recording, and the sheet's file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "recording/OutputNames.h"

// "004:35:00": at least three digits of minutes, two of seconds, ":00".
QString cueIndexTime(qint64 totalSeconds);
// The same to the CUE frame (1/75 s): "mmm:ss:ff", for a cut placed between
// whole seconds.
QString cueIndexTimeMs(qint64 totalMs);
// The four lines of one track entry, with their leading spaces: "TRACK 0n"
// below 10, "TRACK n" from 10 on. The title goes through cueText().
QStringList cueTrackEntry(int number, const QString &title, const QString &indexTime);
// "record stream/<name>.cue", beside the audio files of the recording; the
// name's components are made safe as the audio files' are.
QString cueRelativePath(const QString &streamRecordName);

// A text as it may stand between the double quotes of a CUE line: CUE has no
// escape for '"', so a double quote becomes an apostrophe; line breaks and
// other control characters become spaces. Everything else stays.
QString cueText(const QString &text);

// The start of a sheet: PERFORMER and TITLE "ZUNO RIP", one FILE line per
// format in `formats` (in the order given) naming <baseName><ext> with
// "WAVE", then track 01 with `firstTitle` at 000:00:00.
QStringList cueSheetStart(const QString &baseName, const std::vector<RecordFormat> &formats,
                          const QString &firstTitle);

// The sheet's bytes, written like the list files: a UTF-8 byte-order mark,
// then every line in UTF-8 followed by CR LF, so every title keeps its
// characters.
QByteArray cueBytes(const QStringList &lines);

// A CUE sheet holds at most 99 tracks. A longer recording's entries are
// split over sheets of 99: the first is "<name>.cue", the next
// "<name>-2.cue", "<name>-3.cue"... each with the same header and FILE lines
// (the same audio file), its tracks numbered from 01, their index times
// still counted from the start of the file. `lines` is the whole sheet as
// kept in memory (header, then four lines per track).
struct CueSheetFile {
  QString relativePath;
  QStringList lines;
};
inline constexpr int kMaxCueTracks = 99;
std::vector<CueSheetFile> cueSheetFiles(const QString &streamRecordName, const QStringList &lines);

// Writes the whole sheet to `path`, replacing the old one as the list files
// are replaced (textfile::replaceFile: checked writes, synced, then renamed),
// so a reader, a crash or a full disk never leaves half a sheet. The folder
// is not created. False when it could not be written; the old file then
// stays as it was.
bool writeCueFile(const QString &path, const QStringList &lines);
