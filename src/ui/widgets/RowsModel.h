#pragma once
// A list model over Rows: one row per entry, showing field 0. Follows the
// Rows signals incrementally (one changed row repaints one row; inserts,
// removes and moves are reported as such), so views stay cheap with
// 100,000 rows.
#include <QAbstractListModel>
#include <QPointer>

#include "storage/Rows.h"

class RowsModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit RowsModel(Rows* rows, QObject* parent = nullptr);  // does not own rows
  Rows* rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QPointer<Rows> rows_;
};
