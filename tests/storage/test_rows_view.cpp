/*
 * Checks RowsView, a list view that shows a Rows through its own model. The fixture builds the
 * view over a Rows and logs the model's signals, so the tests can see that Rows edits reach the
 * view as single inserts, removals, moves and changes rather than resets. Other tests cover the
 * selection agreeing on both sides, row geometry, the order of press and mouseDown, a
 * drag-to-reorder built from the view's mouse signals, a very long list, and a Rows deleted before
 * its view.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include "storage/Rows.h"
#include "ui/widgets/RowsModel.h"
#include "ui/widgets/RowsView.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// rows is declared before view, so it is built first and destroyed after the view.
class RowsViewTest : public ::testing::Test {
 protected:
  Rows rows;
  RowsView view{&rows};
  QStringList modelLog;

  void SetUp() override {
    view.resize(200, 100);  // five rows visible
    view.show();
    QAbstractItemModel* m = view.model();
    QObject::connect(m, &QAbstractItemModel::modelReset, [this] { modelLog << "reset"; });
    QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](auto, int f, int l) { modelLog << QString("ins %1-%2").arg(f).arg(l); });
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](auto, int f, int l) { modelLog << QString("rem %1-%2").arg(f).arg(l); });
    // Qt names a move by the row it lands before, so moving row 0 down to 3 logs "mov 0>4", while
    // a move up such as 3 to 1 logs the target itself.
    QObject::connect(m, &QAbstractItemModel::rowsMoved, [this](auto, int f, int, auto, int d) { modelLog << QString("mov %1>%2").arg(f).arg(d); });
    QObject::connect(m, &QAbstractItemModel::dataChanged, [this](const QModelIndex& a, auto, auto) { modelLog << QString("chg %1").arg(a.row()); });
  }

  QStringList shown() const {
    QStringList out;
    for (int i = 0; i < view.model()->rowCount(); ++i) out << view.model()->index(i, 0).data().toString();
    return out;
  }
  int viewSelected() const {
    const auto sel = view.selectionModel()->selectedIndexes();
    // More than one selected index gives -100, which matches neither a row nor -1.
    return sel.size() == 1 ? sel.first().row() : (sel.isEmpty() ? -1 : -100);
  }
  // Sends a full left click, press then release, at x 10 and the given y in viewport coordinates.
  void press(int y) {
    const QPoint p(10, y);
    QMouseEvent down(QEvent::MouseButtonPress, p, view.viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, p, view.viewport()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &up);
  }
};

}  // namespace

TEST_F(RowsViewTest, ShowsFieldZeroAndFollowsEditsIncrementally) {
  rows.setItems({"Alpha;http://a;;;utf8", "Beta;http://b", "No radio", "Gamma"});
  EXPECT_EQ(shown(), (QStringList{"Alpha", "Beta", "No radio", "Gamma"}));
  modelLog.clear();
  rows.setField(1, 0, "Bravo");
  rows.add("Delta;u");
  rows.insert(0, "First");
  rows.remove(3);  // "No radio"
  rows.move(0, 3);
  rows.move(3, 1);
  // After insert(0) the rows are First, Alpha, Bravo, No radio, Gamma, Delta, so "No radio" is row
  // 3; the two moves then give Alpha, First, Bravo, Gamma, Delta.
  EXPECT_EQ(modelLog, (QStringList{"chg 1", "ins 4-4", "ins 0-0", "rem 3-3", "mov 0>4", "mov 3>1"}));
  EXPECT_EQ(shown(), (QStringList{"Alpha", "First", "Bravo", "Gamma", "Delta"}));
  rows.clear();
  EXPECT_EQ(view.model()->rowCount(), 0);
}

TEST_F(RowsViewTest, SelectionStaysInStepBothWays) {
  rows.setItems({"a", "b", "c", "d", "e", "f", "g", "h"});
  // Selecting in Rows selects the same row in the view, makes it current and scrolls it into
  // sight.
  rows.setSelected(6);
  EXPECT_EQ(viewSelected(), 6);
  EXPECT_EQ(view.currentIndex().row(), 6);
  EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.model()->index(6, 0))));  // scrolled into sight

  // A selection made in the view is written back to Rows.
  view.selectionModel()->select(view.model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(rows.selected(), 1);

  rows.insert(0, "z");  // selection follows "a"... "b" now at 2
  EXPECT_EQ(rows.selected(), 2);
  EXPECT_EQ(viewSelected(), 2);
  rows.move(2, 5);
  EXPECT_EQ(viewSelected(), 5);
  EXPECT_EQ(rows.selectedText(), "b");
  // The sort arrives as a reset, after which the view must select the row Rows kept.
  rows.sort();
  EXPECT_EQ(rows.selectedText(), "b");
  EXPECT_EQ(viewSelected(), rows.selected());
  rows.remove(rows.selected());
  EXPECT_EQ(rows.selected(), -1);
  EXPECT_EQ(viewSelected(), -1);
  rows.setSelected(3);
  rows.setItems({"x", "y"});
  EXPECT_EQ(viewSelected(), -1);
  EXPECT_EQ(rows.selected(), -1);
}

TEST_F(RowsViewTest, RowsAreTwentyPixelsAndAPressSelectsBeforeMouseDown) {
  rows.setItems({"a", "b", "c", "d", "e", "f", "g", "h"});
  const QRect r0 = view.visualRect(view.model()->index(0, 0)), r1 = view.visualRect(view.model()->index(1, 0));
  EXPECT_EQ(r0.height(), RowsView::kRowHeight);
  EXPECT_EQ(r1.top() - r0.top(), RowsView::kRowHeight);

  int selectedAtDown = -2, clicked = -2, ups = 0;
  QObject::connect(&view, &RowsView::mouseDown, [&](QMouseEvent*) { selectedAtDown = rows.selected(); });
  QObject::connect(&view, &RowsView::mouseUp, [&](QMouseEvent*) { ++ups; });
  QObject::connect(&view, &RowsView::rowClicked, [&](int row) { clicked = row; });
  // The press lands 5 pixels into row 2, and selectedAtDown shows that row is already selected
  // when mouseDown is sent, which the drag test relies on.
  press(2 * RowsView::kRowHeight + 5);
  EXPECT_EQ(selectedAtDown, 2);
  EXPECT_EQ(clicked, 2);
  EXPECT_EQ(ups, 1);

  rows.setSelected(7);  // scrolls down: the top row is no longer 0
  EXPECT_GT(view.topRow(), 0);
  // After scrolling, y 5 is in whatever row is at the top, so the pressed row is topRow, not 0.
  press(5);
  EXPECT_EQ(rows.selected(), view.topRow());
}

TEST_F(RowsViewTest, HundredThousandRows) {
  QStringList many;
  many.reserve(100'000);
  for (int i = 0; i < 100'000; ++i) many << QStringLiteral("Station %1;http://host/%1").arg(i);
  rows.setItems(many);
  rows.setSelected(99'999);
  const QRect last = view.visualRect(view.model()->index(99'999, 0));
  EXPECT_TRUE(view.viewport()->rect().contains(last));
  EXPECT_EQ(view.indexAt(last.center()).data().toString(), "Station 99999");
  // topRow is the last row less the whole rows above it: if the last row's top were 4 row heights
  // down, topRow would be 99995.
  EXPECT_EQ(view.topRow(), 99'999 - last.top() / RowsView::kRowHeight);
  rows.remove(0);
  EXPECT_EQ(viewSelected(), 99'998);
}

// Tag holds the dragged row: set from the selection on mouseDown, carried along as the pointer
// crosses rows, reset to -1 on mouseUp.
TEST_F(RowsViewTest, DragReorderAsTheWindowDoesIt) {
  rows.setItems({"a", "b", "c", "d", "e"});
  QObject::connect(&view, &RowsView::mouseDown, [&](QMouseEvent*) { view.Tag = rows.selected(); });
  QObject::connect(&view, &RowsView::mouseMove, [&](QMouseEvent* e) {
    if (view.Tag < 0 || rows.selected() < 0) return;
    const int target = static_cast<int>(e->position().y()) / RowsView::kRowHeight + view.topRow();
    if (target == view.Tag || target < 0 || target >= rows.count()) return;
    rows.move(view.Tag, target);
    view.Tag = target;
  });
  QObject::connect(&view, &RowsView::mouseUp, [&](QMouseEvent*) { view.Tag = -1; });

  const auto send = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
    const QPoint p(10, y);
    QMouseEvent e(type, p, view.viewport()->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &e);
  };
  send(QEvent::MouseButtonPress, 1 * RowsView::kRowHeight + 5, Qt::LeftButton);  // hold "b"
  // With 20-pixel rows and topRow 0, y 30 stays in row 1, y 45 moves "b" from 1 to 2, y 65 moves
  // it from 2 to 3, and 70 and 66 stay in row 3, giving a, c, d, b, e.
  for (int y : {30, 45, 65, 70, 66}) send(QEvent::MouseMove, y, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 66, Qt::NoButton);
  EXPECT_EQ(rows.items(), (QStringList{"a", "c", "d", "b", "e"}));
  EXPECT_EQ(rows.selectedText(), "b");
  EXPECT_EQ(viewSelected(), 3);
  EXPECT_EQ(view.Tag, -1);
}

TEST(RowsViewLifetime, RowsMayGoBeforeTheView) {
  auto* rows = new Rows;
  rows->setItems({"a", "b"});
  RowsView view(rows);
  view.show();
  rows->setSelected(1);
  delete rows;
  // With its Rows gone the view has none and an empty model, and the selection clear and repaint
  // that follow must still run.
  EXPECT_EQ(view.rows(), nullptr);
  EXPECT_EQ(view.model()->rowCount(), 0);
  view.selectionModel()->clearSelection();
  view.viewport()->repaint();
}
