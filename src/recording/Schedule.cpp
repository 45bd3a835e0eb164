/*
 * Turns schedule entries to and from the text lines of the schedule file and works out which entry
 * starts fall inside a time window. occurrencesBetween expands each entry through addStarts into
 * dated starts. decideSchedule sorts the starts since the last check into due and missed.
 * overlappingEntry compares a candidate's starts with each other entry's over about two weeks.
 * Loading and saving go through the storage layer's text-file functions, and nothing is kept
 * between calls.
 */
#include "recording/Schedule.h"

#include <QFileInfo>
#include <algorithm>

#include "storage/TextFile.h"

namespace {

// Index d is bit d of ScheduleEntry::weekdays and Qt day d + 1, so "mon" is bit 0 and "sun" bit 6.
const char *const kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
// The seven low bits, one per weekday.
constexpr int kAllDays = 0x7f;

// '%' is escaped before ';', so a literal "%3B" becomes "%253B" and is never read back as ';'.
// Unescaping runs the other way. Example: "a;b%" is written "a%3Bb%25" and reads back as "a;b%".
QString escaped(QString s) { return s.replace('%', "%25").replace(';', "%3B"); }
QString unescaped(QString s) { return s.replace("%3B", ";", Qt::CaseInsensitive).replace("%25", "%"); }

// The occurrences of one entry starting in (from, to].
void addStarts(const ScheduleEntry &e, int index, const QDateTime &from, const QDateTime &to,
               std::vector<ScheduleOccurrence> *out) {
  // The window is open at from: a start exactly at from is left out, so a start counted at the
  // previous check is not counted again.
  if (!e.valid() || !(from < to)) return;
  auto consider = [&](const QDate &day) {
    const QDateTime start(day, e.start);
    if (from < start && start <= to) out->push_back({index, start, e.minutes});
  };
  if (!e.repeats()) {
    consider(e.date);
    return;
  }
  // Walks each calendar day from from's date through to's date and tests its weekday bit; consider
  // then drops starts outside the window on the first and last day. Example: from Mon 21:00 to Tue
  // 09:00 with Mon and Tue at 20:00: Monday's start is before from and Tuesday's after to, so
  // none.
  for (QDate d = from.date(); d <= to.date(); d = d.addDays(1))
    if (e.weekdays & (1 << (d.dayOfWeek() - 1))) consider(d);
}

}  // namespace

// minutes is widened to qint64 before the multiplication by 60.
QDateTime ScheduleOccurrence::end() const { return start.addSecs(qint64(minutes) * 60); }

bool ScheduleEntry::valid() const {
  // Needs a non-blank URL, a start time, 1 to 1440 minutes, and either a date or at least one
  // weekday bit.
  return !url.trimmed().isEmpty() && start.isValid() && minutes >= 1 && minutes <= 1440 &&
         (date.isValid() || (weekdays & kAllDays) != 0);
}

QString ScheduleEntry::whenText() const {
  const QString time = start.toString("HH:mm");
  if (!repeats()) return date.toString("yyyy-MM-dd") + ' ' + time;
  // All seven bits set show as "Daily" instead of a list of days.
  if ((weekdays & kAllDays) == kAllDays) return QStringLiteral("Daily ") + time;
  QStringList days;
  for (int d = 0; d < 7; ++d)
    if (weekdays & (1 << d)) {
      QString n = QString::fromLatin1(kDays[d]);
      n[0] = n[0].toUpper();
      days << n;
    }
  return days.join(", ") + ' ' + time;
}

QStringList scheduleToLines(const Schedule &s) {
  QStringList lines;
  // The checked line is written first and only when valid.
  if (s.checked.isValid()) lines << QStringLiteral("checked;") + s.checked.toString(Qt::ISODate);
  for (const ScheduleEntry &e : s.entries) {
    QString when;
    if (!e.repeats()) {
      when = e.date.toString("yyyy-MM-dd");
    } else {
      QStringList days;
      for (int d = 0; d < 7; ++d)
        if (e.weekdays & (1 << d)) days << QString::fromLatin1(kDays[d]);
      when = days.join(',');
    }
    // Field order matches the six fields scheduleFromLines expects. Only station and URL are
    // escaped, since the other fields are formatted here and contain no ';'.
    lines << QStringList{when, e.start.toString("HH:mm"), QString::number(e.minutes),
                         e.mode == ScheduleMode::Group ? "group" : "stream", escaped(e.station), escaped(e.url)}
                 .join(';');
  }
  return lines;
}

Schedule scheduleFromLines(const QStringList &lines, QStringList *bad) {
  Schedule s;
  for (const QString &raw : lines) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    const QStringList f = line.split(';');
    // A "checked" line is recognised by exactly two fields.
    if (f.size() == 2 && f[0] == QLatin1String("checked")) {
      s.checked = QDateTime::fromString(f[1], Qt::ISODate);
      continue;
    }
    ScheduleEntry e;
    // Any other line needs exactly six fields. Splitting on ';' cannot cut a station or URL, since
    // those carry ';' as %3B.
    bool ok = f.size() == 6;
    if (ok) {
      e.date = QDate::fromString(f[0], "yyyy-MM-dd");
      // When the first field is not a date, each comma-separated token is trimmed, lowercased and
      // looked up in kDays. An unknown token gives d = 7 and fails the line. Example: "Mon, wed"
      // sets bits 0 and 2, giving weekdays 5.
      if (!e.date.isValid()) {
        for (const QString &day : f[0].split(',')) {
          const int d = int(std::find(std::begin(kDays), std::end(kDays), day.trimmed().toLower().toStdString()) -
                            std::begin(kDays));
          if (d >= 7) ok = false;
          else e.weekdays |= 1 << d;
        }
      }
      e.start = QTime::fromString(f[1], "HH:mm");
      bool number = false;
      e.minutes = f[2].toInt(&number);
      ok = ok && number && e.start.isValid();
      ok = ok && (f[3] == QLatin1String("stream") || f[3] == QLatin1String("group"));
      e.mode = f[3] == QLatin1String("group") ? ScheduleMode::Group : ScheduleMode::Stream;
      e.station = unescaped(f[4]);
      e.url = unescaped(f[5]);
    }
    // A line that fails parsing or valid() goes into *bad as it was read, untrimmed.
    if (ok && e.valid()) s.entries.push_back(e);
    else if (bad) *bad << raw;
  }
  return s;
}

bool loadSchedule(const QString &path, Schedule *out, QString *why) {
  *out = Schedule();
  if (!QFileInfo::exists(path)) return true;
  const auto lines = textfile::readLines(path);
  if (!lines) {
    if (why) *why = QStringLiteral("could not be read");
    return false;
  }
  *out = scheduleFromLines(*lines);
  return true;
}

bool saveSchedule(const QString &path, const Schedule &schedule, QString *why) {
  if (textfile::writeLines(path, scheduleToLines(schedule))) return true;
  if (why) *why = textfile::lastWriteError();
  return false;
}

std::vector<ScheduleOccurrence> occurrencesBetween(const std::vector<ScheduleEntry> &entries, const QDateTime &from,
                                                   const QDateTime &to) {
  std::vector<ScheduleOccurrence> out;
  for (size_t i = 0; i < entries.size(); ++i) addStarts(entries[i], int(i), from, to, &out);
  // Sorting by start time only, stable_sort keeps entry order among equal starts.
  std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
  return out;
}

ScheduleDecision decideSchedule(const std::vector<ScheduleEntry> &entries, const QDateTime &since,
                                const QDateTime &now, int graceSeconds) {
  ScheduleDecision d;
  if (!since.isValid()) return d;  // never watched before: nothing can have been missed
  for (const ScheduleOccurrence &o : occurrencesBetween(entries, since, now)) {
    // A recording whose end has passed, or that started too long ago, is missed.
    if (o.start.secsTo(now) <= graceSeconds && now < o.end()) d.due.push_back(o);
    else d.missed.push_back(o);
  }
  return d;
}

int overlappingEntry(const std::vector<ScheduleEntry> &entries, const ScheduleEntry &candidate, const QDateTime &now,
                     int ignore) {
  // Two weeks cover every weekly pattern, a recording crossing midnight included.
  const QDateTime from = now.addDays(-1);
  QDateTime to = now.addDays(15);
  // A one-time candidate dated past the two weeks extends the window through the day after its
  // date, so its own start is always included.
  if (!candidate.repeats()) to = std::max(to, QDateTime(candidate.date.addDays(2), QTime(0, 0)));
  std::vector<ScheduleEntry> one{candidate};
  const auto mine = occurrencesBetween(one, from, to);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (int(i) == ignore) continue;
    std::vector<ScheduleEntry> other{entries[i]};
    // Other entries are searched from one more day back, so an earlier recording of up to 1440
    // minutes that reaches into the window is compared. The test is strict: a recording ending at
    // 21:00 and one starting at 21:00 do not overlap.
    for (const ScheduleOccurrence &b : occurrencesBetween(other, from.addDays(-1), to))
      for (const ScheduleOccurrence &a : mine)
        if (a.start < b.end() && b.start < a.end()) return int(i);
  }
  return -1;
}
