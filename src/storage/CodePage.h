#pragma once
// The 8-bit code page that stands in for the system's ANSI code page:
// Windows-1251 where the locale is Cyrillic, else Windows-1252; the
// environment variable KESTROVA_CODEPAGE ("1251", "1252", "windows-1251", ...)
// overrides it. Every byte maps to one character and back, so converting
// bytes to text and the text back gives the same bytes.
#include <QByteArray>
#include <QString>

namespace codepage {

enum class Page { Windows1251, Windows1252 };

Page current();                 // decided once per process
void setCurrentForTests(Page p);  // tests pin the page
QString name();                 // "windows-1251" or "windows-1252"

QString toUnicode(const QByteArray &bytes);
QString toUnicode(const char *zeroTerminated);  // null reads as empty
// Characters the page cannot hold become '?'.
QByteArray fromUnicode(const QString &text);

QString toUnicode(const QByteArray &bytes, Page page);
QByteArray fromUnicode(const QString &text, Page page);

}  // namespace codepage
