/*
 * Exposes a Rows object to Qt views as a flat list whose display text is field 0. Each Rows change
 * signal is forwarded to the matching begin or end call so views update incrementally.
 */
#include "ui/widgets/RowsModel.h"

RowsModel::RowsModel(Rows* rows, QObject* parent) : QAbstractListModel(parent), rows_(rows) {
  if (!rows_) return;
  connect(rows_, &Rows::aboutToReset, this, [this] { beginResetModel(); });
  connect(rows_, &Rows::reset, this, [this] { endResetModel(); });
  connect(rows_, &Rows::rowChanged, this, [this](int row) {
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {Qt::DisplayRole});
  });
  connect(rows_, &Rows::aboutToInsert, this, [this](int first, int last) { beginInsertRows({}, first, last); });
  connect(rows_, &Rows::inserted, this, [this] { endInsertRows(); });
  connect(rows_, &Rows::aboutToRemove, this, [this](int first, int last) { beginRemoveRows({}, first, last); });
  connect(rows_, &Rows::removed, this, [this] { endRemoveRows(); });
  // Example: moving row 2 to 5 passes 6, while moving row 5 to 2 passes 2.
  connect(rows_, &Rows::aboutToMove, this, [this](int from, int to) {
    // Qt names the destination as the row the moved row is put before.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
  });
  connect(rows_, &Rows::moved, this, [this] { endMoveRows(); });
  // Rows going away before the model: show nothing from then on.
  connect(rows_, &QObject::destroyed, this, [this] {
    // The empty reset makes views drop their rows; once rows_ is null, rowCount and data return
    // nothing.
    beginResetModel();
    endResetModel();
  });
}

int RowsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !rows_) return 0;
  return rows_->count();
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
  // The row check guards against a view asking for a row that Rows no longer has.
  if (!rows_ || !index.isValid() || index.row() >= rows_->count()) return {};
  if (role == Qt::DisplayRole) return rows_->field(index.row(), 0);
  return {};
}

Qt::ItemFlags RowsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Rows can be selected but never edited.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
