#pragma once
// A list view over Rows: uniform 20-pixel rows, one visible column (field 0),
// no header, single selection kept in step with rows->selected() both ways.
// The mouse signals carry the viewport's events after the view has handled
// them (a press has already selected the row under the pointer).
#include <QListView>
#include <QPointer>

#include "storage/Rows.h"

class RowsModel;
class QMouseEvent;

class RowsView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 20;

  explicit RowsView(Rows* rows, QWidget* parent = nullptr);  // does not own rows
  Rows* rows() const { return rows_; }
  RowsModel* rowsModel() const { return model_; }

  int Tag = -1;  // held row of a drag (used by the window)

  // Index of the first row shown at the top of the viewport (0 when empty).
  int topRow() const;
  // Makes the row visible, scrolling as little as possible.
  void ensureVisible(int row);

 signals:
  void rowClicked(int row);
  void rowDoubleClicked(int row);
  void mouseDown(QMouseEvent* e);
  void mouseMove(QMouseEvent* e);
  void mouseUp(QMouseEvent* e);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void showSelected(int row, bool scroll);

  QPointer<Rows> rows_;  // the rows may go before the view (window members die before child widgets)
  RowsModel* model_ = nullptr;
  bool syncing_ = false;   // the view is being set from the rows
  bool changing_ = false;
  int shiftedTo_ = -2;     // selection as it stood right after the last row change  // the rows are between an "about to" and its "done" signal
};
