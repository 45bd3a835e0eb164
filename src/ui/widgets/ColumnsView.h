#pragma once
// A read-only table of text rows with a fixed number of columns: a header
// with captions, uniform 20-pixel rows, one selected row or none. Made for
// long result lists: rows are appended in blocks and only the visible ones
// are ever measured or painted, so thousands of rows cost little.
//
// Used by the window on the UI thread; it holds only texts and knows
// nothing of what they mean.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <vector>

class ColumnsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit ColumnsModel(const QStringList &captions, QObject *parent = nullptr);

  // Each row holds one text per column (missing ones show empty).
  void setRows(std::vector<QStringList> rows);
  void appendRows(std::vector<QStringList> rows);
  const QStringList &row(int r) const { return rows_.at(static_cast<size_t>(r)); }
  int count() const { return static_cast<int>(rows_.size()); }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

 private:
  QStringList captions_;
  std::vector<QStringList> rows_;
};

class ColumnsView : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 20;

  // widths: the first columns' widths in pixels; the last column takes the rest.
  ColumnsView(const QStringList &captions, const QList<int> &widths, QWidget *parent = nullptr);
  ColumnsModel *columns() const { return model_; }

  int currentRow() const;  // -1 when none
  void setCurrentRow(int row);

 signals:
  void rowChosen(int row);  // a double click on a row, or Enter on the selected row
  void currentRowChanged(int row);

 protected:
  void keyPressEvent(QKeyEvent *e) override;

 private:
  ColumnsModel *model_;
};
