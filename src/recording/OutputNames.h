#pragma once
// Names, places and encoder jobs of recordings. Paths are relative
// to the application folder and use '/' as the separator.
#include <QDateTime>
#include <QString>
#include <array>

#include "recording/EncoderJob.h"

enum class RecordFormat { Mp3, Flac, Ogg };

QString extensionOf(RecordFormat f);  // ".mp3", ".flac", ".ogg"

// yyyymmdd-hhmmss of a local date and time, e.g. 20150305-090703.
QString MakeDateTimeName(const QDateTime &t);

// checked[i] is ElRadioButton(i+1). Starts with "-b 256"; every checked
// button, in order 1..11, replaces it with its own option.
QString Mp3Option(const std::array<bool, 11> &checked);
// The option of one radio button (1..11); empty for any other number.
QString mp3OptionOfButton(int button);

// "~64 kbit/s" ... "~500 kbit/s" for quality 0..10 (clamped into that range).
QString oggBitrateCaption(int position);

// The longest extension a recording can have, and the file system's limit on
// one path component in bytes.
inline constexpr int kMaxComponentBytes = 255;
inline constexpr int kLongestExtensionBytes = 5;  // ".flac"

// A cleaned title or station name made safe as ONE path component (the
// recordings' names have always been made so): '"', '/', '\', control characters (U+0000 to
// U+001F, DEL, U+0080 to U+009F) and the bidirectional and line-separating
// marks (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069, U+2028,
// U+2029) become '_'; "", "." and
// ".." become "_"; then the name is shortened by whole characters (never
// splitting a surrogate pair) so that its UTF-8 bytes plus ".flac" fit 255
// bytes. Every other character stays. The same input always gives the same
// output.
QString safeNamePart(const QString &name);

// "record track/<station>/<title>.<ext>"
QString trackRelativePath(const QString &station, const QString &title, RecordFormat f);
// "<station>/<datetime>-<station>". The station part of the base name is cut
// further where needed, so the base name with ".flac" still fits 255 bytes.
QString streamRecordName(const QString &station, const QDateTime &start);
// "record stream/<name>.<ext>"; every component of the name is made safe again.
QString streamRelativePath(const QString &streamRecordName, RecordFormat f);

struct RecordOptions {
  QString mp3Option = "-b 256";  // one of the radio buttons' options; anything else reads as "-b 256"
  int flacLevel = 5;             // 0..8, clamped
  int oggQuality = 5;            // 0..10, clamped
};

// The encoder jobs of the recorders: program names as written (lame.exe,
// flac.exe, oggenc2.exe), options out of range brought into range, the output
// path relative (trackRelativePath, streamRelativePath) and the last argument.
// Spelled, they are the recorders' command lines:
//   lame.exe --silent <mp3 option> -p --noreplaygain - "<output>"
//   flac.exe -s --ignore-chunk-sizes -<level> - -o "<output>"
//   oggenc2.exe -q <quality> - -o "<output>"
EncoderJob trackEncoderJob(RecordFormat f, const QString &station, const QString &title, const RecordOptions &o);
EncoderJob streamEncoderJob(RecordFormat f, const QString &streamRecordName, const RecordOptions &o);
