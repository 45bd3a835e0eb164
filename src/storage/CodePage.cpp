/*
 * Converts between 8-bit bytes and text for one of two code pages. Bytes below 0x80 stay as they
 * are in both directions. Upper bytes go through a per-page table when decoding, and encoding
 * looks characters up in a reverse hash built once per page from that same table. The page is
 * detected on the first call to current() and cached in an atomic, which setCurrentForTests can
 * overwrite; the one-argument conversions use that cached page.
 */
#include "storage/CodePage.h"

#include <QHash>
#include <QLocale>
#include <atomic>

namespace codepage {
namespace {

// Upper halves (0x80..0xFF). Bytes a page leaves undefined map to the C1
// control of the same value, which keeps every byte round-trippable.
const char16_t k1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B,
    0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433,
    0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B,
    0x044C, 0x044D, 0x044E, 0x044F};

const char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only for bytes 0x80..0xFF, since the byte minus 0x80 indexes the tables. For Windows-1252 only
// 0x80..0x9F need the table (0x85 reads k1252High[5]); higher bytes are their own code point, so
// 0xE9 gives U+00E9.
char16_t upper(Page p, unsigned char b) {
  if (p == Page::Windows1251) return k1251[b - 0x80];
  if (b < 0xA0) return k1252High[b - 0x80];
  return b;  // 0xA0..0xFF equal Latin-1
}

// Inverts upper over all 128 upper bytes; should two bytes give the same character, QHash::insert
// keeps the later byte.
struct Reverse {
  QHash<char16_t, char> map;
  explicit Reverse(Page p) {
    for (int b = 0x80; b < 0x100; ++b) map.insert(upper(p, static_cast<unsigned char>(b)), static_cast<char>(b));
  }
};

// Both function-local statics are built on the first call, whichever page is asked for, and their
// initialisation is thread-safe.
const Reverse &reverse(Page p) {
  static const Reverse r1251(Page::Windows1251);
  static const Reverse r1252(Page::Windows1252);
  return p == Page::Windows1251 ? r1251 : r1252;
}

// Precedence: the environment variable (lower-cased, so "Windows-1251" counts, and 1251 wins when
// both numbers appear), then a Cyrillic system locale, then the first non-empty of LC_ALL,
// LC_CTYPE and LANG.
Page detect() {
  QByteArray env = qgetenv("KESTROVA_CODEPAGE").toLower();
  if (env.contains("1251")) return Page::Windows1251;
  if (env.contains("1252")) return Page::Windows1252;
  switch (QLocale::system().script()) {
    case QLocale::CyrillicScript: return Page::Windows1251;
    default: break;
  }
  const QByteArray lang = qgetenv("LC_ALL").isEmpty() ? (qgetenv("LC_CTYPE").isEmpty() ? qgetenv("LANG") : qgetenv("LC_CTYPE"))
                                                       : qgetenv("LC_ALL");
  for (const char *cyr : {"ru", "uk", "be", "bg", "sr", "mk", "kk", "ky", "tg", "mn"}) {
    // The language code must end the value or be followed by '_' or '.': "ru_RU.UTF-8" and "uk"
    // give 1251, "bem" does not.
    if (lang.startsWith(cyr) && (lang.size() == 2 || lang[2] == '_' || lang[2] == '.')) return Page::Windows1251;
  }
  return Page::Windows1252;
}

// -1 means not yet detected; otherwise it holds the Page value as an int.
std::atomic<int> g_page{-1};

}  // namespace

Page current() {
  int p = g_page.load();
  if (p < 0) {
    p = static_cast<int>(detect());
    g_page.store(p);
  }
  return static_cast<Page>(p);
}

void setCurrentForTests(Page p) { g_page.store(static_cast<int>(p)); }

QString name() { return current() == Page::Windows1251 ? QStringLiteral("windows-1251") : QStringLiteral("windows-1252"); }

// One QChar per byte, so the text is sized to the byte count and filled in place.
QString toUnicode(const QByteArray &bytes, Page page) {
  QString out;
  out.resize(bytes.size());
  QChar *d = out.data();
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    d[i] = QChar(b < 0x80 ? char16_t(b) : upper(page, b));
  }
  return out;
}

// ASCII passes straight through; every other UTF-16 unit is looked up in the page's reverse map,
// so the output has at most one byte per unit.
QByteArray fromUnicode(const QString &text, Page page) {
  QByteArray out;
  out.reserve(text.size());
  const Reverse &rev = reverse(page);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      out.append(static_cast<char>(c));
      continue;
    }
    auto it = rev.map.constFind(c);
    if (it != rev.map.constEnd()) {
      out.append(*it);
    } else {
      // A surrogate pair is one character: one replacement.
      if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
      out.append('?');
    }
  }
  return out;
}

QString toUnicode(const QByteArray &bytes) { return toUnicode(bytes, current()); }
QString toUnicode(const char *z) { return z ? toUnicode(QByteArray(z), current()) : QString(); }
QByteArray fromUnicode(const QString &text) { return fromUnicode(text, current()); }

}  // namespace codepage
