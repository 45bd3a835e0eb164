#include "ui/widgets/RowsView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ui/widgets/RowsModel.h"

namespace {

// Every row is exactly kRowHeight pixels high; the width follows the view.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), RowsView::kRowHeight};
  }
};

}  // namespace

RowsView::RowsView(Rows* rows, QWidget* parent)
    : QListView(parent), rows_(rows) {
  // While the rows change, the selection model shifts or drops its selection
  // on its own (and in single selection it even selects a neighbour of a
  // removed row); that must not reach the rows. So the view marks itself busy
  // before the model hears of a change and shows the rows' own selection
  // again after the model has finished (a reset forgets it entirely).
  // Connection order matters: "about to" here before the model exists,
  // "done" after.
  if (rows_) {
    const auto busy = [this] { changing_ = true; };
    connect(rows_, &Rows::aboutToReset, this, busy);
    connect(rows_, &Rows::aboutToInsert, this, busy);
    connect(rows_, &Rows::aboutToRemove, this, busy);
    connect(rows_, &Rows::aboutToMove, this, busy);
  }
  model_ = new RowsModel(rows, this);
  setItemDelegate(new RowDelegate(this));
  setModel(model_);
  setUniformItemSizes(true);
  setLayoutMode(QListView::SinglePass);
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setWrapping(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  setDragEnabled(false);
  setAcceptDrops(false);

  if (rows_) {
    // A selection set by the program is scrolled into sight; one that only
    // shifted with its row (an insert, remove or move above it) is not: the
    // view's contents shift as they would anyway, and scrolling would force
    // a full relayout on every step of a drag through a long list.
    connect(rows_, &Rows::selectedChanged, this, [this](int row) {
      const bool shifted = row == shiftedTo_;
      shiftedTo_ = -2;
      showSelected(row, !shifted);
    });
    const auto done = [this] {
      changing_ = false;
      shiftedTo_ = rows_->selected();
      showSelected(rows_->selected(), false);
    };
    // After a reset (new rows, a sort) the selected row is shown wherever it went.
    connect(rows_, &Rows::reset, this, [this] {
      changing_ = false;
      showSelected(rows_->selected(), true);
    });
    connect(rows_, &Rows::inserted, this, done);
    connect(rows_, &Rows::removed, this, done);
    connect(rows_, &Rows::moved, this, done);
    showSelected(rows_->selected(), true);
  }
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_ || changing_ || !rows_) return;
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    rows_->setSelected(sel.isEmpty() ? -1 : sel.first().row());
  });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { emit rowClicked(i.row()); });
  connect(this, &QAbstractItemView::doubleClicked, this,
          [this](const QModelIndex& i) { emit rowDoubleClicked(i.row()); });
}

void RowsView::showSelected(int row, bool scroll) {
  if (!rows_) return;
  syncing_ = true;
  const QModelIndex idx = model_->index(row);
  if (idx.isValid()) {
    if (!selectionModel()->isSelected(idx) || currentIndex() != idx)
      selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    if (scroll) ensureVisible(row);
  } else {
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
  }
  syncing_ = false;
}

int RowsView::topRow() const {
  const QModelIndex top = indexAt(QPoint(1, 1));
  if (top.isValid()) return top.row();
  return model_->rowCount() > 0 ? verticalScrollBar()->value() : 0;
}

void RowsView::ensureVisible(int row) {
  const QModelIndex idx = model_->index(row);
  if (idx.isValid()) scrollTo(idx, QAbstractItemView::EnsureVisible);
}

void RowsView::mousePressEvent(QMouseEvent* e) {
  QListView::mousePressEvent(e);
  emit mouseDown(e);
}

void RowsView::mouseMoveEvent(QMouseEvent* e) {
  QListView::mouseMoveEvent(e);
  emit mouseMove(e);
}

void RowsView::mouseReleaseEvent(QMouseEvent* e) {
  QListView::mouseReleaseEvent(e);
  emit mouseUp(e);
}
