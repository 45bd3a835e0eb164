/*
 * Keeps rows of strings in a flat table model and shows them in a table view with fixed-height
 * rows, single-row selection and no editing. The owner fills the model through columns(): setRows
 * replaces everything, and appendRows adds at the end while the view keeps its scroll position and
 * selection. The view turns double clicks and Enter into rowChosen and reports current-row changes
 * as row numbers, -1 for none.
 */
#include "ui/widgets/ColumnsView.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>

ColumnsModel::ColumnsModel(const QStringList &captions, QObject *parent)
    : QAbstractTableModel(parent), captions_(captions) {}

void ColumnsModel::setRows(std::vector<QStringList> rows) {
  // A full reset: attached views drop their selection and current index.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void ColumnsModel::appendRows(std::vector<QStringList> rows) {
  if (rows.empty()) return;
  const int first = count();
  // Announces exactly the new range: with 3 rows and 2 appended, rows 3 to 4. The early return
  // above keeps an empty block from announcing a range whose last row precedes its first.
  beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
  rows_.reserve(rows_.size() + rows.size());
  for (QStringList &r : rows) rows_.push_back(std::move(r));
  endInsertRows();
}

int ColumnsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

int ColumnsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant ColumnsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  // Tool tip and accessible text repeat the cell text, so an elided cell can still be read whole;
  // other roles get nothing.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole) return {};
  const QStringList &r = rows_[static_cast<size_t>(index.row())];
  // A row shorter than the caption list shows empty cells instead of reading past its end.
  return index.column() < r.size() ? r.at(index.column()) : QString();
}

QVariant ColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= captions_.size()) return {};
  return captions_.at(section);
}

Qt::ItemFlags ColumnsModel::flags(const QModelIndex &index) const {
  return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

ColumnsView::ColumnsView(const QStringList &captions, const QList<int> &widths, QWidget *parent)
    : QTableView(parent), model_(new ColumnsModel(captions, this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setShowGrid(false);
  setCornerButtonEnabled(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Fixed row heights: nothing is measured per row.
  verticalHeader()->hide();
  // Fixed sections of one default size let the view place rows by arithmetic instead of asking
  // each row for its height.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setMinimumSectionSize(kRowHeight);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  // Widths beyond the caption count are ignored.
  for (int c = 0; c < widths.size() && c < captions.size(); ++c) setColumnWidth(c, widths.at(c));
  // The table's corner button (hidden with the row header, disabled) has no
  // caption; a screen reader gets a name for it all the same.
  for (QAbstractButton *b : findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
    if (b->text().isEmpty() && b->accessibleName().isEmpty()) {
      b->setToolTip(QStringLiteral("Table corner"));  // what names captionless buttons in the window
      b->setAccessibleName(b->toolTip());
    }
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
    if (i.isValid()) emit rowChosen(i.row());
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &now) { emit currentRowChanged(now.isValid() ? now.row() : -1); });
}

int ColumnsView::currentRow() const {
  const QModelIndex i = selectionModel()->currentIndex();
  // The current index counts only while its row is also selected, so after clearSelection() this
  // returns -1 even if a current index remains.
  return i.isValid() && selectionModel()->isRowSelected(i.row(), {}) ? i.row() : -1;
}

void ColumnsView::setCurrentRow(int row) {
  // Any row outside 0 to count-1, -1 included, clears both selection and current index.
  if (row < 0 || row >= model_->count()) {
    clearSelection();
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
    return;
  }
  const QModelIndex i = model_->index(row, 0);
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(i);
}

void ColumnsView::keyPressEvent(QKeyEvent *e) {
  // Enter acts only on a selected row; without one the key goes to the table as usual.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0) {
    emit rowChosen(currentRow());
    e->accept();
    return;
  }
  QTableView::keyPressEvent(e);
}
