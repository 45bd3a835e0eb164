/*
 * Exercises Rows, a list of text rows whose fields are split by a separator character. The list
 * keeps a selected row that must stay in range and follow its row through edits. The static
 * helpers fieldOf and withField read and write one field of a line, and setField and field do the
 * same on a stored row. Each edit reports itself through a pair of about-to and done signals, or
 * rowChanged for a text change, and a sort reports a reset.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "storage/Placeholders.h"
#include "storage/Rows.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// fieldOf counts fields from 0 and gives an empty string for any index that is negative or past
// the last field, so "N;U;;;utf8" has utf8 at 4 and empty text at 2 and 3.
TEST(RowsFields, ReadFieldsByIndex) {
  struct Case {
    QString line;
    int n;
    QString field;
  };
  const Case cases[] = {
      {"Name;http://u", 0, "Name"},  {"Name;http://u", 1, "http://u"}, {"Name;http://u", 2, ""},
      {"Name;http://u", 99, ""},     {"N;U;;;utf8", 4, "utf8"},        {"N;U;;;utf8", 3, ""},
      {"N;U;;;utf8;x", 5, "x"},      {"", 0, ""},                      {"", 1, ""},
      {";;;;", 0, ""},               {";;;;", 4, ""},                  {";;;;", 5, ""},
      {"a;b", -1, ""},               {"No radio", 1, ""},              {";x;", 1, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rows::fieldOf(c.line, ';', c.n), c.field) << c.line.toStdString() << " #" << c.n;
}

// When n is past the last field, withField pads with empty fields up to n: "N;U" has two fields,
// so writing field 4 adds two fillers, while "N;U;" already has three and needs one. A negative
// index leaves the line as it was.
TEST(RowsFields, WriteFieldWithFillerRule) {
  struct Case {
    QString line;
    int n;
    QString value, result;
  };
  const Case cases[] = {
      {"N;U", 4, "utf8", "N;U;;;utf8"},
      {"N;U;;;utf8", 4, "original", "N;U;;;original"},
      {"N;U;;;utf8;later;more", 4, "original", "N;U;;;original;later;more"},  // later fields kept
      {"N;U;", 4, "utf8", "N;U;;;utf8"},
      {"N;U;a;b", 4, "utf8", "N;U;a;b;utf8"},
      {"N", 1, "U", "N;U"},
      {"", 0, "x", "x"},
      {"", 2, "x", ";;x"},
      {"N;U", 0, "M", "M;U"},
      {"N;U", 1, "", "N;"},
      {";;;;", 2, "z", ";;z;;"},
      {"N;U", -1, "x", "N;U"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Rows::withField(c.line, ';', c.n, c.value), c.result) << c.line.toStdString() << " #" << c.n;

  // The same through a Rows, with another separator.
  Rows tabs('\t');
  tabs.add("a");
  // The single field "a" needs one empty filler before field 2, giving "a\t\tc".
  tabs.setField(0, 2, "c");
  EXPECT_EQ(tabs.text(0), "a\t\tc");
  EXPECT_EQ(tabs.field(0, 2), "c");
}

TEST(Rows, SelectionStaysInRangeAndSignalsOnlyChanges) {
  Rows rows;
  rows.setItems({"a", "b", "c"});
  QList<int> spy;
  QObject::connect(&rows, &Rows::selectedChanged, [&](int row) { spy << row; });
  // setSelected turns anything outside 0..2 into -1 and signals only on a change: the sets 1, 1,
  // 3, -5, 2, -1 give the signals 1, -1, 2, -1.
  for (auto [set, expect] : {std::pair{1, 1}, {1, 1}, {3, -1}, {-5, -1}, {2, 2}, {-1, -1}}) {
    rows.setSelected(set);
    EXPECT_EQ(rows.selected(), expect) << set;
  }
  EXPECT_EQ(spy, (QList<int>{1, -1, 2, -1}));
  EXPECT_EQ(rows.text(7), "");
  EXPECT_EQ(rows.field(-1, 0), "");
}

TEST(Rows, SelectionFollowsItsRowThroughEdits) {
  Rows rows;
  rows.setItems({"a", "b", "c", "d"});
  rows.setSelected(2);  // "c"
  // Inserting above the selected row moves the selection from 2 to 3, so it still points at "c".
  rows.insert(0, "z");
  EXPECT_EQ(rows.selectedText(), "c");
  rows.remove(0);
  EXPECT_EQ(rows.selectedText(), "c");
  rows.move(2, 0);  // c a b d
  EXPECT_EQ(rows.items(), (QStringList{"c", "a", "b", "d"}));
  EXPECT_EQ(rows.selected(), 0);
  rows.move(3, 0);  // d c a b
  EXPECT_EQ(rows.selectedText(), "c");
  rows.move(0, 3);  // c a b d
  EXPECT_EQ(rows.items(), (QStringList{"c", "a", "b", "d"}));
  rows.move(0, 4);  // out of range: nothing
  rows.move(-1, 0);
  EXPECT_EQ(rows.items(), (QStringList{"c", "a", "b", "d"}));
  // Removing the selected row clears the selection rather than passing it to a neighbour.
  rows.remove(0);
  EXPECT_EQ(rows.selected(), -1);
  rows.setSelected(1);
  rows.setItems({"x"});
  EXPECT_EQ(rows.selected(), -1);
  rows.setSelected(0);
  rows.clear();
  EXPECT_TRUE(rows.isEmpty());
  EXPECT_EQ(rows.selected(), -1);
}

TEST(Rows, SortIsCaseInsensitiveStableAndKeepsTheSelectedRow) {
  Rows rows;
  rows.setItems({"beta;2", "Alpha;1", placeholder::radio, "alpha;1", "ALPHA;1", "gamma", "Beta;1"});
  rows.setSelected(5);  // "gamma"
  // Comparison ignores case and equal keys keep their given order, so the three alpha rows stay as
  // listed; placeholder::radio is expected after "gamma", at the end.
  rows.sort();
  EXPECT_EQ(rows.items(),
            (QStringList{"Alpha;1", "alpha;1", "ALPHA;1", "Beta;1", "beta;2", "gamma", placeholder::radio}));
  EXPECT_EQ(rows.selectedText(), "gamma");
}

TEST(Rows, EditsEmitTheirSignals) {
  Rows rows;
  rows.setItems({"a", "b"});
  QStringList log;
  QObject::connect(&rows, &Rows::rowChanged, [&](int r) { log << QString("changed %1").arg(r); });
  QObject::connect(&rows, &Rows::aboutToInsert, [&](int f, int l) { log << QString("+insert %1 %2").arg(f).arg(l); });
  QObject::connect(&rows, &Rows::inserted, [&](int f, int l) { log << QString("insert %1 %2").arg(f).arg(l); });
  QObject::connect(&rows, &Rows::aboutToRemove, [&](int f, int l) { log << QString("+remove %1 %2").arg(f).arg(l); });
  QObject::connect(&rows, &Rows::removed, [&](int f, int l) { log << QString("remove %1 %2").arg(f).arg(l); });
  QObject::connect(&rows, &Rows::aboutToMove, [&](int f, int t) { log << QString("+move %1 %2").arg(f).arg(t); });
  QObject::connect(&rows, &Rows::moved, [&](int f, int t) { log << QString("move %1 %2").arg(f).arg(t); });
  QObject::connect(&rows, &Rows::aboutToReset, [&] { log << "+reset"; });
  QObject::connect(&rows, &Rows::reset, [&] { log << "reset"; });
  rows.setText(1, "B");
  rows.setText(1, "B");  // same text: no signal
  rows.setField(0, 1, "u");
  rows.add("c");
  rows.insert(99, "d");  // clamped to the end
  rows.remove(0);
  rows.move(0, 2);
  rows.sort();
  // Inserts, removes and moves each send their about-to signal before the done signal; rowChanged
  // comes alone, and the sort reports only a reset.
  EXPECT_EQ(log, (QStringList{"changed 1", "changed 0", "+insert 2 2", "insert 2 2", "+insert 3 3", "insert 3 3",
                               "+remove 0 0", "remove 0 0", "+move 0 2", "move 0 2", "+reset", "reset"}));
  // Before the sort the rows are c, d, B, since move(0, 2) took B to the end; sorting without case
  // gives B, c, d.
  EXPECT_EQ(rows.items(), (QStringList{"B", "c", "d"}));
}

TEST(Rows, LoadAndSaveRoundTrip) {
  QTemporaryDir dir;
  const QString path = dir.filePath("alllist.ini");
  Rows rows;
  // The rows hold non-ASCII text, an empty row and a row of separators only, and each must come
  // back unchanged.
  rows.setItems({QString::fromUtf8("Радио;http://a;;;utf8"), "", ";;;;", QString::fromUtf8("東京 🎵;http://b")});
  ASSERT_TRUE(rows.save(path));

  Rows back;
  back.setItems({"old"});
  back.setSelected(0);
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(back.items(), rows.items());
  // load replaces the rows and drops the selection made before it.
  EXPECT_EQ(back.selected(), -1);
  EXPECT_EQ(back.field(0, 4), "utf8");

  // A missing file changes nothing; a missing folder saves nothing.
  EXPECT_FALSE(back.load(dir.filePath("absent.ini")));
  EXPECT_EQ(back.items(), rows.items());
  EXPECT_FALSE(back.save(dir.filePath("data/absent.ini")));
  EXPECT_FALSE(QFile::exists(dir.filePath("data")));
}

TEST(Rows, IndexOfComparesWholeTextsIgnoringCase) {
  Rows rows;
  rows.setItems({"Song A", "song b", "No waiting"});
  // Only whole texts match, without case unless asked, so "song" finds nothing.
  EXPECT_EQ(rows.indexOf("SONG B"), 1);
  EXPECT_EQ(rows.indexOf("song"), -1);
  EXPECT_EQ(rows.indexOf("no waiting", Qt::CaseSensitive), -1);
}
