#pragma once
// Title text: cutting the raw title out of a stream's metadata tag, the
// per-station text mode, and the clean-up that makes a title fit for the
// display and as a file-name part. Pure text functions, no state.
#include <QString>
#include <QStringList>

struct SplitTag {
  QStringList fields;  // the tag memory: the marked text split at tab characters
  QString raw;         // the raw title: field 1 when field 0 is exactly the marker name, else the whole marked text (tabs included)
};

// tagText: the tag bytes already read as 8-bit code-page text. wma: marker
// "caption=" (else "StreamTitle="). Every occurrence of the marker, ignoring
// case, is replaced by the marker name + tab ("caption\t" / "StreamTitle\t"),
// then the text is split at tabs. A missing field reads as empty.
SplitTag splitStreamTag(const QString &tagText, bool wma);

// "utf8" / "decode": the text is turned back into code-page bytes and those
// are decoded as UTF-8 (invalid sequences become U+FFFD). "ansi", "original"
// and anything else: unchanged. Mode names are compared exactly.
QString DecodeTitleText(const QString &raw, const QString &mode);

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence) and hold at least one byte
// above 0x7F: text that is almost surely UTF-8 and not 8-bit text. Plain
// ASCII, a single 8-bit letter or an invalid sequence anywhere give false.
// The list files' check (textfile::isNonAsciiUtf8), so titles and files are
// told apart by one rule.
bool isNonAsciiUtf8(const QByteArray &bytes);

// The reading for a station without a text mode while UTF-8 detection is on:
// the raw title (8-bit code-page text) turned back into the bytes the server
// sent and decoded as UTF-8 when isNonAsciiUtf8() holds for them, else the
// raw title unchanged (the 8-bit reading). A UTF-8 byte-order mark counts as
// UTF-8 and comes out as U+FEFF, which the clean-up drops.
QString DetectTitleText(const QString &raw);

// The fixed clean-up: removals and replacements (case-insensitive, left to
// right, one pass each), then the trim of codes <= 32 at both ends, then the
// removal of every code below 20 anywhere.
QString CleanTitleText(const QString &text);

// The title as the station sent it, before the clean-up: the value of
// StreamTitle='...' cut out of the raw title (SplitTag::raw, decoded), so
// "It's My Life" keeps its apostrophe and "Mr. Big" its dot. A value in single
// quotes ends at the "';" before the next field (";StreamUrl=" when there is
// one, else the last "';"); a raw title without the opening quote (a WMA
// caption) is taken whole. Control characters and a byte-order mark are
// dropped, white space at both ends is trimmed.
QString StreamTitleValue(const QString &raw);
