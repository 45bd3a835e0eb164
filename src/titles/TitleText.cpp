/*
 * Turns a stream's metadata tag into a title: the tag is marked and split at tabs, the quoted
 * value is cut out, code-page text can be re-read as UTF-8 through its bytes, and fixed removals
 * make it fit for display and file names. No state is kept.
 */
#include "titles/TitleText.h"

#include "storage/CodePage.h"
#include "storage/TextFile.h"

SplitTag splitStreamTag(const QString &tagText, bool wma) {
  const QString name = wma ? QStringLiteral("caption") : QStringLiteral("StreamTitle");
  const QString marker = name + QLatin1Char('=');
  QString marked = tagText;
  // Field 0 becomes the canonical name whatever its case: "streamtitle='A';" splits into
  // "StreamTitle" and "'A';".
  marked.replace(marker, name + QLatin1Char('\t'), Qt::CaseInsensitive);

  SplitTag out;
  out.fields = marked.split(QLatin1Char('\t'));
  if (out.fields.value(0) == name)
    out.raw = out.fields.value(1);
  else
    out.raw = marked;
  return out;
}

QString DecodeTitleText(const QString &raw, const QString &mode) {
  if (mode == QLatin1String("utf8") || mode == QLatin1String("decode"))
    return QString::fromUtf8(codepage::fromUnicode(raw));
  return raw;
}

bool isNonAsciiUtf8(const QByteArray &bytes) { return textfile::isNonAsciiUtf8(bytes); }

QString DetectTitleText(const QString &raw) {
  const QByteArray bytes = codepage::fromUnicode(raw);
  return isNonAsciiUtf8(bytes) ? QString::fromUtf8(bytes) : raw;
}

QString CleanTitleText(const QString &text) {
  struct Step {
    const char16_t *find;
    const char16_t *replaceBy;
  };
  // Steps run in order: "a./b" gives "a__b", then "__" becomes "_"; one pass means "a...b" still
  // ends as "a__b".
  static const Step steps[] = {
      {u";", u""},
      {u":", u""},
      {u"'", u""},
      {u"StreamUrl", u""},
      {u" - 000", u""},
      {u".", u"_"},
      {u"/", u"_"},
      {u"\\", u"_"},
      {u"=", u""},
      {u"*", u""},
      {u"?", u""},
      {u"__", u"_"},
      {u"\u043F\u00BB\u0457", u""},  // the UTF-8 byte-order mark read as Windows-1251 text
      {u"\uFEFF", u""},
  };

  QString s = text;
  for (const Step &step : steps)
    // QStringView keeps a leading U+FEFF, which fromUtf16() would swallow as a byte-order mark.
    s.replace(QStringView(step.find).toString(), QStringView(step.replaceBy).toString(), Qt::CaseInsensitive);

  // Trim every code of 32 or less from both ends.
  qsizetype begin = 0;
  qsizetype end = s.size();
  while (begin < end && s.at(begin).unicode() <= 32) ++begin;
  while (end > begin && s.at(end - 1).unicode() <= 32) --end;
  // After this trim, the removal below only touches codes 0..19 inside the text; codes 20..31
  // inside it stay.
  s = s.mid(begin, end - begin);

  // Drop codes below 20 (decimal) wherever they stand.
  s.removeIf([](QChar c) { return c.unicode() < 20; });
  return s;
}

QString StreamTitleValue(const QString &raw) {
  QString s = raw;
  if (s.startsWith(QLatin1Char('\''))) {
    s.remove(0, 1);
    // StreamUrl is looked for first because a title may hold "';": "'Rock';Roll';StreamUrl='';"
    // gives "Rock';Roll".
    qsizetype end = s.indexOf(QLatin1String("';StreamUrl="), 0, Qt::CaseInsensitive);
    if (end < 0) end = s.lastIndexOf(QLatin1String("';"));
    if (end < 0 && s.endsWith(QLatin1Char('\''))) end = s.size() - 1;
    if (end >= 0) s.truncate(end);
  }
  s.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0xFEFF; });
  return s.trimmed();
}
