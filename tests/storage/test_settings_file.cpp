/*
 * Checks the settings rows: buildSettingsRows turns a SettingsSnapshot into key;value rows in a
 * fixed order, and readSettingsRows turns rows into a SettingsRead whose fields stay empty when a
 * row is missing or rejected. Reading takes each key's first occurrence and fills the three active
 * values in the order their rows appear. The extended keys apply only with more than 10 rows. A
 * recordset row, written for some recordSet values, goes just before flaccomp, and flaccomp and
 * oggcomp are read by key.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "storage/SettingsFile.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The 28 rows a default SettingsSnapshot builds, with no recordset row; the three active rows
// carry the three visibility flags as alllist, favlist, reclist or not.
const QStringList kDefaultRows = {
    "pos;0;0",     "active;alllist", "active;not",  "active;not",   "vol;100",   "posall;0",    "posfav;0",
    "timer1;30",   "timerwait;4000", "search;1",    "countplay;0",  "countrec;0", "countstream;0", "s1;1",
    "s2;0",        "s3;0",           "s4;0",        "s5;0",         "s6;0",      "s7;0",        "s8;0",
    "reconnect;30", "rekvol;5",      "bt;7",        "scroll;0",     "record;0",  "flaccomp;5",  "oggcomp;5"};

// Differs from the defaults in most fields, with negative positions and a recordSet of 2 that adds
// the format row, so a swapped or dropped field shows in the round trip.
SettingsSnapshot custom() {
  SettingsSnapshot s;
  s.top = -120;
  s.left = 2600;
  s.radioVisible = false;
  s.favoritesVisible = true;
  s.waitingVisible = true;
  s.wheel = 60;
  s.posAll = -1;
  s.posFav = 2;
  s.sleepMinutes = "45";
  s.trackDelay = "2500";
  s.countPlay = 12;
  s.countRec = 4;
  s.countStream = 3;
  s.sites = {false, false, true, false, false, false, false, true};
  s.reconnect = "10";
  s.rekVol = 0;
  s.mp3Button = 11;
  s.scroll = true;
  s.noRecord = true;
  s.recordSet = 2;
  s.flacComp = 8;
  s.oggComp = 3;
  return s;
}

}  // namespace

TEST(SettingsBuild, DefaultsGiveTheFixedRows) { EXPECT_EQ(buildSettingsRows(SettingsSnapshot{}), kDefaultRows); }

TEST(SettingsBuild, ChosenValuesAndFormatRow) {
  const QStringList rows = buildSettingsRows(custom());
  // One more row than the defaults, because recordSet 2 adds "recordset;2" at index 26, before
  // flaccomp.
  ASSERT_EQ(rows.size(), 29);
  const QStringList expect = {"pos;-120;2600", "active;not",   "active;favlist", "active;reclist", "vol;60",
                              "posall;-1",     "posfav;2",     "timer1;45",      "timerwait;2500", "search;1",
                              "countplay;12",  "countrec;4",   "countstream;3",  "s1;0",           "s2;0",
                              "s3;1",          "s4;0",         "s5;0",           "s6;0",           "s7;0",
                              "s8;1",          "reconnect;10", "rekvol;0",       "bt;11",          "scroll;1",
                              "record;1",      "recordset;2",  "flaccomp;8",     "oggcomp;3"};
  EXPECT_EQ(rows, expect);

  // recordSet 1 and 3 put a recordset row at index 26; 0 and 7 write none, leaving 28 rows with
  // flaccomp at 26. oggcomp is last either way.
  for (auto [set, rowCount, row26] : {std::tuple{0, 28, "flaccomp;5"}, {1, 29, "recordset;1"}, {3, 29, "recordset;3"},
                                      {7, 28, "flaccomp;5"}}) {
    SettingsSnapshot s;
    s.recordSet = set;
    const QStringList r = buildSettingsRows(s);
    EXPECT_EQ(r.size(), rowCount) << set;
    EXPECT_EQ(r.value(26), row26) << set;
    EXPECT_TRUE(r.last().startsWith("oggcomp;")) << set;
  }
}

TEST(SettingsRead, WrittenFilesReadBack) {
  for (const SettingsSnapshot& s : {SettingsSnapshot{}, custom()}) {
    const SettingsRead r = readSettingsRows(buildSettingsRows(s));
    EXPECT_EQ(r.top, s.top);
    EXPECT_EQ(r.left, s.left);
    EXPECT_EQ(r.active1, s.radioVisible ? "alllist" : "not");
    EXPECT_EQ(r.active2, s.favoritesVisible ? "favlist" : "not");
    EXPECT_EQ(r.active3, s.waitingVisible ? "reclist" : "not");
    EXPECT_EQ(r.wheel, s.wheel);
    EXPECT_EQ(r.posAll, s.posAll);
    EXPECT_EQ(r.posFav, s.posFav);
    EXPECT_EQ(r.sleepMinutes, s.sleepMinutes);
    EXPECT_EQ(r.trackDelay, s.trackDelay);
    EXPECT_TRUE(r.hasExtended);
    EXPECT_EQ(r.countPlay, s.countPlay);
    EXPECT_EQ(r.countRec, s.countRec);
    EXPECT_EQ(r.countStream, s.countStream);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.sites[i], s.sites[i]) << i;
    EXPECT_EQ(r.reconnect, s.reconnect);
    EXPECT_EQ(r.rekVol, s.rekVol);
    EXPECT_EQ(r.mp3Button, s.mp3Button);
    EXPECT_EQ(r.scroll, s.scroll);
    EXPECT_EQ(r.noRecord, s.noRecord);
    // A recordSet of 0 writes no row and so reads back empty.
    EXPECT_EQ(r.recordSet, s.recordSet ? std::optional<int>(s.recordSet) : std::nullopt);
    EXPECT_EQ(r.flacComp, s.flacComp);
    EXPECT_EQ(r.oggComp, s.oggComp);
  }
}

TEST(SettingsRead, RowCountDecidesWhatApplies) {
  // 9 and 10 rows: only the first block; 11 and more: everything present.
  for (int n : {0, 1, 9, 10, 11, 28}) {
    // Each prefix of the default rows: top needs 1 row, active1 2, trackDelay 9, countPlay 11 and
    // oggComp all 28; recordSet never appears since the defaults lack its row.
    const SettingsRead r = readSettingsRows(kDefaultRows.mid(0, n));
    EXPECT_EQ(r.hasExtended, n > 10) << n;
    EXPECT_EQ(r.top.has_value(), n >= 1) << n;
    EXPECT_EQ(r.active1, n >= 2 ? "alllist" : "") << n;
    EXPECT_EQ(r.active3, n >= 4 ? "not" : "") << n;
    EXPECT_EQ(r.trackDelay.has_value(), n >= 9) << n;
    EXPECT_EQ(r.countPlay.has_value(), n >= 11) << n;
    EXPECT_EQ(r.oggComp.has_value(), n >= 28) << n;
    EXPECT_FALSE(r.recordSet.has_value()) << n;
  }
  // Short files never apply the extended values, even when their keys are there.
  const SettingsRead r = readSettingsRows({"countplay;5", "s2;1", "bt;3", "vol;70"});
  // vol is in the first block, so it applies even in a four-row file.
  EXPECT_EQ(r.wheel, 70);
  EXPECT_FALSE(r.countPlay || r.sites[1] || r.mp3Button);
}

TEST(SettingsRead, LongAndShuffledFilesReadByKeyFirstOccurrenceWins) {
  QStringList rows = buildSettingsRows(custom());
  // Every key from vol on now appears twice, the custom value first.
  rows += buildSettingsRows(SettingsSnapshot{}).mid(4);  // 29 + 24 rows: later duplicates
  rows.insert(5, "unknown;99");
  // After the insert, index 20 holds "s7;0"; pos moves there but is still the only pos row, so top
  // stays -120.
  rows.swapItemsAt(0, 20);
  // Index 27 then holds "recordset;2", so active;favlist lands after active;reclist at 3 and
  // active2 and active3 swap.
  rows.swapItemsAt(27, 2);  // moves an "active" row: its order among the three counts
  ASSERT_GE(rows.size(), 40);
  const SettingsRead r = readSettingsRows(rows);
  EXPECT_EQ(r.wheel, 60);
  EXPECT_EQ(r.top, -120);
  EXPECT_EQ(r.posFav, 2);
  EXPECT_EQ(r.mp3Button, 11);
  EXPECT_EQ(r.recordSet, 2);
  EXPECT_EQ(r.flacComp, 8);
  EXPECT_EQ(r.active1, "not");
  EXPECT_EQ(r.active2, "reclist");
  EXPECT_EQ(r.active3, "favlist");
}

TEST(SettingsRead, BadValuesAreSkippedOneByOne) {
  struct Case {
    QString row;
    std::function<bool(const SettingsRead&)> applied;
  };
  const auto has = [](auto member) { return [member](const SettingsRead& r) { return (r.*member).has_value(); }; };
  const Case skipped[] = {
      {"vol;abc", has(&SettingsRead::wheel)},
      {"vol;", has(&SettingsRead::wheel)},
      {"vol;1.5", has(&SettingsRead::wheel)},
      {"vol;+5", has(&SettingsRead::wheel)},
      {"vol;--5", has(&SettingsRead::wheel)},
      {"vol;0x10", has(&SettingsRead::wheel)},
      {"posall;2147483648", has(&SettingsRead::posAll)},
      {"posfav;-2147483649", has(&SettingsRead::posFav)},
      {"countplay;99999999999999999999", has(&SettingsRead::countPlay)},
      {"countrec;1e3", has(&SettingsRead::countRec)},
      {"scroll;yes", has(&SettingsRead::scroll)},
      {"record;2", has(&SettingsRead::noRecord)},
      {"bt;0", has(&SettingsRead::mp3Button)},
      {"bt;12", has(&SettingsRead::mp3Button)},
      {"bt;07", has(&SettingsRead::mp3Button)},
      {"recordset;4", has(&SettingsRead::recordSet)},
      {"recordset;flaccomp", has(&SettingsRead::recordSet)},
      {"Vol;60", has(&SettingsRead::wheel)},  // keys are exact
      {"pos;x;y", has(&SettingsRead::top)},
      {"pos;x;y", has(&SettingsRead::left)},
  };
  for (const Case& c : skipped) {
    // Twelve fillers plus the bad row make 13 rows, past the limit, so only the rejected value can
    // leave the field empty. Rejected here are plus or doubled signs, decimals, hex, exponents,
    // values outside int, bt outside 1 to 11 or with a leading zero, record;2, recordset above 3
    // and a key in other case.
    QStringList rows = QStringList(12, "filler;0");
    rows.prepend(c.row);
    const SettingsRead r = readSettingsRows(rows);
    EXPECT_FALSE(c.applied(r)) << c.row.toStdString();
  }
  // Values that do apply, at the edges.
  QStringList rows = {"pos;5;-7",  "vol;-2147483648", "posall;2147483647", "countplay;-3", "countrec;-9",
                      "countstream;0", "bt;1",         "recordset;3",       "s8;1",         "s1;0",
                      "pos;1;1",   "timer1;",         "timer1;99"};
  // Thirteen rows, so extended values apply; the first pos and first timer1 win, both int limits
  // are taken, and s2, absent, stays empty.
  const SettingsRead r = readSettingsRows(rows);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.left, -7);
  EXPECT_EQ(r.wheel, std::numeric_limits<int>::min());
  EXPECT_EQ(r.posAll, std::numeric_limits<int>::max());
  EXPECT_EQ(r.countPlay, -3);
  EXPECT_EQ(r.countRec, 0);  // negative becomes 0
  EXPECT_EQ(r.countStream, 0);
  EXPECT_EQ(r.mp3Button, 1);
  EXPECT_EQ(r.recordSet, 3);
  EXPECT_EQ(r.sites[7], true);
  EXPECT_EQ(r.sites[0], false);
  EXPECT_FALSE(r.sites[1].has_value());
  EXPECT_EQ(r.sleepMinutes, "");  // a text value is taken as written, even empty
}

// The 28 rows put flaccomp and oggcomp at 26 and 27 instead of 27 and 28; they must still be found
// by key.
TEST(SettingsRead, OriginalLayoutWithoutFormatRowReadsFlacAndOggByKey) {
  SettingsSnapshot s = custom();
  s.recordSet = 0;
  const QStringList rows = buildSettingsRows(s);
  ASSERT_EQ(rows.size(), 28);
  const SettingsRead r = readSettingsRows(rows);
  EXPECT_FALSE(r.recordSet.has_value());
  EXPECT_EQ(r.flacComp, 8);
  EXPECT_EQ(r.oggComp, 3);
}

TEST(SettingsRead, GarbageEmptyAndHugeInputsGiveASensibleResult) {
  EXPECT_FALSE(readSettingsRows({}).hasExtended);
  EXPECT_FALSE(readSettingsRows({""}).top.has_value());

  QStringList garbage;
  auto* rng = QRandomGenerator::global();
  for (int i = 0; i < 200; ++i) {
    QString line;
    // Code units from 1 to 0xD7FE lie below the UTF-16 surrogate range, so each noise line is
    // valid text.
    for (int j = rng->bounded(40); j > 0; --j) line += QChar(static_cast<char16_t>(rng->bounded(1, 0xD7FF)));
    garbage << line;
  }
  // These 205 rows pass the 10-row limit; vol;55 still applies among the noise, while a bare
  // active, active;;; and a bare pos leave active1 empty and top unset.
  garbage << "vol;55" << ";;;;;;;;" << "active" << "active;;;" << "pos";
  const SettingsRead g = readSettingsRows(garbage);
  EXPECT_TRUE(g.hasExtended);
  EXPECT_EQ(g.wheel, 55);
  EXPECT_EQ(g.active1, "");
  EXPECT_FALSE(g.top.has_value());

  // 10 MB: a single long line, then 500,000 rows of noise after the real ones.
  EXPECT_FALSE(readSettingsRows({QString(10 * 1024 * 1024, ';')}).wheel.has_value());
  // Half a million extra keys after the defaults do not override them: the first occurrence still
  // gives vol 100 and oggcomp 5.
  QStringList big = kDefaultRows;
  big.reserve(big.size() + 500'000);
  for (int i = 0; i < 500'000; ++i) big << QStringLiteral("k%1;%2").arg(i).arg(i);
  const SettingsRead b = readSettingsRows(big);
  EXPECT_EQ(b.wheel, 100);
  EXPECT_EQ(b.oggComp, 5);
}
