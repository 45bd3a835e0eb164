// The settings as a typed value, without a window: zuno.ini's rows in and
// out, the edits' rules, the format choice, kestrova.ini's values, and the
// changed signal.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/Settings.h"

// Lets gtest show QString values in failure messages as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using core::Settings;
using core::SettingsValue;

// The 28 rows in file order that later tests index by position: row 8 is timerwait, and mid(7)
// skips the seven rows (pos, three active, vol, posall, posfav) that othersOf supplies rather than
// Settings.
const QStringList kDefaultRows = {
    "pos;0;0",      "active;alllist", "active;not", "active;not",  "vol;100",    "posall;0",      "posfav;0",
    "timer1;30",    "timerwait;4000", "search;1",   "countplay;0", "countrec;0", "countstream;0", "s1;1",
    "s2;0",         "s3;0",           "s4;0",       "s5;0",        "s6;0",       "s7;0",          "s8;0",
    "reconnect;30", "rekvol;5",       "bt;7",       "scroll;0",    "record;0",   "flaccomp;5",    "oggcomp;5"};

// What the other owners hand to rows(), taken from the rows as read (so a
// file written in the program's own layout comes back unchanged).
SettingsSnapshot othersOf(const SettingsRead &r) {
  // Each field falls back to the value kDefaultRows holds when the read left it empty; a list
  // counts as visible only when its own name stands in its own active slot (alllist first, favlist
  // second, reclist third).
  SettingsSnapshot s;
  s.top = r.top.value_or(0);
  s.left = r.left.value_or(0);
  s.radioVisible = r.active1 == "alllist";
  s.favoritesVisible = r.active2 == "favlist";
  s.waitingVisible = r.active3 == "reclist";
  s.wheel = r.wheel.value_or(100);
  s.posAll = r.posAll.value_or(0);
  s.posFav = r.posFav.value_or(0);
  s.countPlay = r.countPlay.value_or(0);
  s.countRec = r.countRec.value_or(0);
  s.countStream = r.countStream.value_or(0);
  return s;
}

// Every row whose key, the text before the first semicolon, matches a replacement's key is
// overwritten in place, so all three active rows would change together; a key that is absent is
// not added, which is why recordset;1 is appended with << further down.
QStringList withRows(QStringList rows, const QStringList &replacements) {
  for (const QString &r : replacements) {
    const QString key = r.section(';', 0, 0);
    for (QString &row : rows)
      if (row.section(';', 0, 0) == key) row = r;
  }
  return rows;
}

}  // namespace

// Reading a list and writing it back with othersOf must reproduce it exactly, including edit texts
// that are empty, zero or out of range and the optional recordset row.
TEST(Settings, FilesInTheProgramsLayoutComeBackByteForByte) {
  const QStringList custom = {"pos;-120;2600", "active;not",   "active;favlist", "active;reclist", "vol;60",
                              "posall;-1",     "posfav;2",     "timer1;45",      "timerwait;2500", "search;1",
                              "countplay;12",  "countrec;4",   "countstream;3",  "s1;0",           "s2;0",
                              "s3;1",          "s4;0",         "s5;0",           "s6;0",           "s7;0",
                              "s8;1",          "reconnect;10", "rekvol;0",       "bt;11",          "scroll;1",
                              "record;1",      "recordset;2",  "flaccomp;8",     "oggcomp;3"};
  // Edit texts are kept as typed, whatever they hold.
  const QStringList oddTexts = withRows(kDefaultRows, {"timer1;", "timerwait;0", "reconnect;99999999999"});
  // custom already holds recordset;2, so withRows turns it into recordset;3 in place instead of
  // adding a row.
  const QStringList withFormat = withRows(custom, {"recordset;3", "bt;1", "timer1;12a"});
  for (const QStringList &file : {kDefaultRows, custom, oddTexts, withFormat}) {
    Settings s;
    const SettingsRead r = s.read(file);
    EXPECT_EQ(s.rows(othersOf(r)), file);
  }
}

// Each case reads a row list, checks the resulting value, then checks only that the listed rows
// are among those written back, not the whole output.
TEST(Settings, ReadTakesEachValueByTheFilesRules) {
  struct Case {
    const char *what;
    QStringList rows;
    std::function<void(const SettingsValue &)> check;
    QStringList rowsWritten;  // rows expected among those written back
  };
  const SettingsValue d;
  // Here pos, active, timer1 and timerwait are taken, but the rekvol, bt and record rows are not:
  // advertVolume, mp3Button and noRecord keep their defaults and are written back as rekvol;5,
  // bt;7 and record;0.
  const QStringList shortFile = {"pos;5;6",   "active;alllist", "active;not", "active;not", "vol;70",
                                 "rekvol;50", "bt;3",           "timer1;45",  "timerwait;2500", "record;1"};
  const Case cases[] = {
      {"a file of 10 rows: only the first block applies", shortFile,
       [&](const SettingsValue &v) {
         EXPECT_EQ(v.sleepMinutesText, "45");
         EXPECT_EQ(v.sleepMinutes, 45);
         EXPECT_EQ(v.trackDelayMs, 2500);
         EXPECT_EQ(v.advertVolume, d.advertVolume);
         EXPECT_EQ(v.mp3Button, d.mp3Button);
         EXPECT_FALSE(v.noRecord);
         EXPECT_EQ(v.top, 5);
         EXPECT_EQ(v.left, 6);
         EXPECT_EQ(v.activeRows, (std::array<QString, 3>{"alllist", "not", "not"}));
       },
       {"timer1;45", "timerwait;2500", "rekvol;5", "bt;7", "record;0"}},
      {"garbage numbers keep the values; texts are kept as they are",
       withRows(kDefaultRows, {"timerwait;abc", "reconnect;-5", "timer1;1e3", "rekvol;abc", "flaccomp;x", "bt;07",
                               "scroll;yes", "recordset;flac"}),
       [&](const SettingsValue &v) {
         // Unreadable or negative texts are kept as text while the value in effect stays at its
         // default: timerwait;abc leaves 4000 ms, reconnect;-5 leaves 30 s and timer1;1e3 leaves
         // 30 minutes; the track-bar rows rekvol and flaccomp come back as their defaults instead.
         EXPECT_EQ(v.trackDelayText, "abc");
         EXPECT_EQ(v.trackDelayMs, 4000);
         EXPECT_EQ(v.reconnectText, "-5");
         EXPECT_EQ(v.reconnectSeconds, 30);
         EXPECT_EQ(v.sleepMinutes, 30);
         EXPECT_EQ(v.advertVolume, 5);
         EXPECT_EQ(v.flacCompression, 5);
         EXPECT_EQ(v.mp3Button, 7);
         EXPECT_FALSE(v.scroll);
         EXPECT_FALSE(v.format.has_value());
       },
       {"timerwait;abc", "reconnect;-5", "timer1;1e3", "rekvol;5", "flaccomp;5", "bt;7", "scroll;0"}},
      {"out of range: track bars clamp, edits too large and 0 keep the value in effect",
       withRows(kDefaultRows, {"rekvol;500", "flaccomp;-3", "oggcomp;11", "bt;12", "timerwait;2147483448",
                               "timer1;0", "reconnect;2147483"}),
       [&](const SettingsValue &v) {
         // Track bars clamp and are written back clamped (rekvol 500 to 100, flaccomp -3 to 0,
         // oggcomp 11 to 10), but bt;12 falls back to 7; an edit above its limit or equal to 0
         // keeps the default in effect while its text is written back unchanged.
         EXPECT_EQ(v.advertVolume, 100);
         EXPECT_EQ(v.flacCompression, 0);
         EXPECT_EQ(v.oggQuality, 10);
         EXPECT_EQ(v.mp3Button, 7);
         EXPECT_EQ(v.trackDelayMs, 4000);
         EXPECT_EQ(v.sleepMinutes, 30);
         EXPECT_EQ(v.reconnectSeconds, 2147483);
       },
       {"rekvol;100", "flaccomp;0", "oggcomp;10", "bt;7", "timerwait;2147483448", "timer1;0", "reconnect;2147483"}},
      {"every option, read by key", withRows(kDefaultRows, {"s1;0", "s5;1", "rekvol;42", "bt;10", "scroll;1",
                                                            "timerwait;2147483447", "record;1"}) << "recordset;1",
       [&](const SettingsValue &v) {
         // The sN rows map to zero-based indices, so s5;1 sets index 4; recordset;1 selects MP3,
         // and button 10 gives the option "-V 2".
         EXPECT_EQ(v.searchSites, (std::array<bool, 8>{false, false, false, false, true, false, false, false}));
         EXPECT_EQ(v.advertVolume, 42);
         EXPECT_EQ(v.format, RecordFormat::Mp3);
         EXPECT_EQ(v.formats(), std::vector<RecordFormat>{RecordFormat::Mp3});
         EXPECT_EQ(v.recordOptions().mp3Option, "-V 2");
         EXPECT_TRUE(v.scroll && v.noRecord);
         EXPECT_EQ(v.trackDelayMs, 2147483447);
       },
       {"s1;0", "s5;1", "rekvol;42", "bt;10", "record;1", "recordset;1"}},
      {"no file rows at all: defaults", {}, [&](const SettingsValue &v) { EXPECT_EQ(v, d); }, kDefaultRows.mid(7)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Settings s;
    const SettingsRead r = s.read(c.rows);
    c.check(s.value());
    // othersOf(r) supplies the rows Settings does not own, so the written list is complete.
    const QStringList written = s.rows(othersOf(r));
    for (const QString &row : c.rowsWritten) EXPECT_TRUE(written.contains(row)) << row.toStdString();
  }
}

// Each edit setter keeps the text it is given and reports whether the value in effect changed; 0,
// empty and non-numeric texts keep the previous value silently, a number above the limit gets the
// limit message, and a number too long to read gets no message.
TEST(Settings, EditsKeepTheirTextAndChangeTheValueInEffectOnlyWithinRange) {
  using Setter = core::SettingsEdit (Settings::*)(const QString &);
  struct Case {
    Setter set;
    // A pointer to the int member each setter governs, so one loop checks all three edits.
    int SettingsValue::*effective;
    QString text;
    bool applied;
    int inEffect;
    QString message;
  };
  const Case cases[] = {
      {&Settings::setTrackDelayText, &SettingsValue::trackDelayMs, "1500", true, 1500, ""},
      {&Settings::setTrackDelayText, &SettingsValue::trackDelayMs, "0", false, 4000, ""},
      {&Settings::setTrackDelayText, &SettingsValue::trackDelayMs, "", false, 4000, ""},
      {&Settings::setTrackDelayText, &SettingsValue::trackDelayMs, "2147483447", true, 2147483447, ""},
      {&Settings::setTrackDelayText, &SettingsValue::trackDelayMs, "2147483448", false, 4000,
       "Слишком большое значение. Можно не больше 2147483447 мсек.."},
      {&Settings::setSleepMinutesText, &SettingsValue::sleepMinutes, "35791", true, 35791, ""},
      {&Settings::setSleepMinutesText, &SettingsValue::sleepMinutes, "35792", false, 30,
       "Слишком большое значение. Можно не больше 35791 мин.."},
      {&Settings::setSleepMinutesText, &SettingsValue::sleepMinutes, "99999999999999999999", false, 30, ""},
      {&Settings::setReconnectText, &SettingsValue::reconnectSeconds, "5", true, 5, ""},
      {&Settings::setReconnectText, &SettingsValue::reconnectSeconds, "2147484", false, 30,
       "Слишком большое значение. Можно не больше 2147483 сек.."},
      {&Settings::setReconnectText, &SettingsValue::reconnectSeconds, "12a", false, 30, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Settings s;
    const core::SettingsEdit e = (s.*c.set)(c.text);
    EXPECT_EQ(e.applied, c.applied);
    EXPECT_EQ(e.message, c.message);
    // A refused edit leaves the default in effect: 4000 ms, 30 minutes or 30 s.
    EXPECT_EQ(s.value().*c.effective, c.inEffect);
    // The same text again is judged again (the window's handler shows the answer).
    const core::SettingsEdit again = (s.*c.set)(c.text);
    // The unchanged text is judged again, with the same verdict and message, rather than being
    // skipped as a no-op.
    EXPECT_EQ(again.applied, c.applied);
    EXPECT_EQ(again.message, c.message);
  }
  Settings s;
  s.setTrackDelayText("12a");
  EXPECT_EQ(s.value().trackDelayText, "12a");
  // A refused text is still stored and written: row 8 of the output is timerwait, holding the text
  // as typed.
  EXPECT_EQ(s.rows({}).value(8), "timerwait;12a");
}

// Choosing a format replaces the one chosen before, and clearing a format that is not chosen
// changes nothing.
TEST(Settings, FormatsExcludeEachOtherAndEncoderOptionsFollowTheValue) {
  Settings s;
  EXPECT_TRUE(s.value().formats().empty());
  s.setRecordFormat(RecordFormat::Mp3, true);
  s.setRecordFormat(RecordFormat::Ogg, true);
  EXPECT_EQ(s.value().formats(), std::vector<RecordFormat>{RecordFormat::Ogg});
  s.setRecordFormat(RecordFormat::Mp3, false);  // not the chosen one: nothing changes
  EXPECT_EQ(s.value().format, RecordFormat::Ogg);
  s.setRecordFormat(RecordFormat::Ogg, false);
  EXPECT_FALSE(s.value().format.has_value());

  EXPECT_EQ(s.value().recordOptions().mp3Option, "-b 256");
  s.setMp3Button(2);
  // Buttons 0 and 12 are ignored, so button 2 stays and gives "-b 128"; unlike these, flac 9, ogg
  // -1 and advert 101 below are clamped to 8, 0 and 100.
  s.setMp3Button(0);  // no such button
  s.setMp3Button(12);
  s.setFlacCompression(9);
  s.setOggQuality(-1);
  const RecordOptions o = s.value().recordOptions();
  EXPECT_EQ(o.mp3Option, "-b 128");
  EXPECT_EQ(o.flacLevel, 8);
  EXPECT_EQ(o.oggQuality, 0);
  s.setAdvertVolume(101);
  EXPECT_EQ(s.value().advertVolume, 100);
  // Site numbers here are one-based: 8 sets searchSites[7] and 9 is ignored.
  s.setSearchSite(9, true);  // no such site
  s.setSearchSite(8, true);
  EXPECT_TRUE(s.value().searchSites[7]);
}

// Setting a value already held sends nothing, so the repeated FLAC choice, advert volume 5 and
// text "4000" add no signal; proxy and direct connection each send one, and a refused text that
// differs from the stored one still sends TrackDelay while the value stays 4000.
TEST(Settings, ChangedComesOncePerRealChange) {
  Settings s;
  QSignalSpy spy(&s, &Settings::changed);
  s.setRecordFormat(RecordFormat::Flac, true);
  s.setRecordFormat(RecordFormat::Flac, true);
  s.setAdvertVolume(5);  // the value it holds
  s.setProxy("proxy.local:3128");
  s.setDirectConnection(true);
  s.setTrackDelayText("4000");  // the same text and value
  s.setTrackDelayText("99999999999");  // refused, but the text is new
  ASSERT_EQ(spy.size(), 4);
  EXPECT_EQ(spy[0][0].value<Settings::Field>(), Settings::Field::Recording);
  EXPECT_EQ(spy[1][0].value<Settings::Field>(), Settings::Field::Proxy);
  EXPECT_EQ(spy[3][0].value<Settings::Field>(), Settings::Field::TrackDelay);
  EXPECT_EQ(s.value().trackDelayMs, 4000);

  spy.clear();
  // read sends a single Field::All when anything differs; here only the track delay text,
  // "99999999999" against the file's "4000", differs.
  s.read(kDefaultRows);  // the track delay's text differs from the file's
  EXPECT_EQ(spy.size(), 1);
  EXPECT_EQ(spy[0][0].value<Settings::Field>(), Settings::Field::All);
  EXPECT_EQ(s.value().format, RecordFormat::Flac) << "no recordset row: the format stays";
  EXPECT_EQ(s.value().trackDelayText, "4000");
  spy.clear();
  // Reading the same rows a second time finds nothing new and sends nothing.
  s.read(kDefaultRows);
  EXPECT_TRUE(spy.isEmpty()) << "nothing new";
}

TEST(Settings, ProgramFileValuesThroughTypedGetters) {
  Settings s;
  // By default only UTF-8 title detection is on and the directory URL is empty.
  EXPECT_TRUE(s.detectUtf8Titles());
  EXPECT_FALSE(s.cutAtSilence() || s.titleNotifications() || s.trayIcon() || s.directoryClicks());
  EXPECT_EQ(s.directoryUrl(), "");
  QSignalSpy spy(&s, &Settings::changed);
  s.setProgramFlag(programsettings::kCutAtSilence, true);
  s.setProgramFlag(programsettings::kCutAtSilence, true);
  s.setProgramFlag(programsettings::kDetectUtf8Titles, false);
  s.setProgramValue(programsettings::kDirectoryUrl, " http://127.0.0.1:9 ");
  // The repeated cutAtSilence flag adds no signal, so three changes give three signals.
  EXPECT_EQ(spy.size(), 3);
  EXPECT_TRUE(s.cutAtSilence());
  EXPECT_FALSE(s.detectUtf8Titles());
  // The getter trims the URL, while the stored line keeps it as it was set, spaces included; flags
  // are stored as 1 or 0.
  EXPECT_EQ(s.directoryUrl(), "http://127.0.0.1:9");
  EXPECT_EQ(s.program().lines(), (QStringList{"cutAtSilence=1", "detectUtf8Titles=0", "directoryUrl= http://127.0.0.1:9 "}));
}
