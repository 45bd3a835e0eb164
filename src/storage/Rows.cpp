/*
 * Holds a list of text lines with one selected index and keeps that index following its row
 * through inserts, removals, moves and sorts. Each structural edit emits an about-to signal,
 * changes the list, emits the done signal, then selectedChanged only when the index moved. Field
 * access splits a line on the separator. Background saves go to one lazily started writer thread
 * shared by all lists, and save() drains it before writing synchronously.
 */
#include "storage/Rows.h"

#include <QCollator>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "storage/TextFile.h"

namespace {

// One writer thread for background saves, started on first use; writes run
// one at a time in the order asked.
class BackgroundWriter {
 public:
  static BackgroundWriter& instance() {
    static BackgroundWriter w;
    return w;
  }
  // Starts the writer on first use. A job still waiting for the same path gets the new lines in
  // place and keeps its queue position. A write already taken by the worker is unaffected, and the
  // new lines are queued behind it.
  void queue(const QString& path, const QStringList& lines) {
    std::unique_lock lk(m_);
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
    for (auto& job : jobs_)
      if (job.first == path) {
        job.second = lines;
        return;
      }
    jobs_.emplace_back(path, lines);
    cv_.notify_all();
  }
  // busy_ covers a write in progress after its job has left the queue, so this does not return
  // while that file is being written.
  void wait() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [this] { return jobs_.empty() && !busy_; });
  }
  // Drains every queued job before telling the worker to quit.
  ~BackgroundWriter() {
    {
      std::unique_lock lk(m_);
      cv_.wait(lk, [this] { return jobs_.empty() && !busy_; });
      quit_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

 private:
  void work() {
    std::unique_lock lk(m_);
    for (;;) {
      cv_.wait(lk, [this] { return quit_ || !jobs_.empty(); });
      // Exits only once the queue is empty, so a quit request still lets pending writes finish;
      // the lock is released during the write so queue() is not blocked.
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lk.unlock();
      textfile::writeLines(job.first, job.second);
      lk.lock();
      busy_ = false;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::pair<QString, QStringList>> jobs_;
  std::thread thread_;
  bool busy_ = false;
  bool quit_ = false;
};

}  // namespace

Rows::Rows(QChar separator, QObject* parent) : QObject(parent), sep_(separator) {}

QString Rows::text(int row) const {
  if (row < 0 || row >= count()) return {};
  return items_.at(row);
}

void Rows::setText(int row, const QString& text) {
  if (row < 0 || row >= count()) return;
  if (items_.at(row) == text) return;
  items_[row] = text;
  emit rowChanged(row);
}

void Rows::setItems(const QStringList& items) { replaceAll(items, -1); }

void Rows::replaceAll(QStringList items, int newSelected) {
  emit aboutToReset();
  items_ = std::move(items);
  const int before = selected_;
  selected_ = (newSelected >= 0 && newSelected < count()) ? newSelected : -1;
  emit reset();
  if (selected_ != before) emit selectedChanged(selected_);
}

void Rows::add(const QString& text) { insert(count(), text); }

// The selection shifts when it is at or after the new row: with row 2 selected, inserting at 2
// makes the selection 3.
void Rows::insert(int row, const QString& text) {
  row = std::clamp(row, 0, count());
  emit aboutToInsert(row, row);
  items_.insert(row, text);
  const int before = selected_;
  if (selected_ >= row) ++selected_;
  emit inserted(row, row);
  if (selected_ != before) emit selectedChanged(selected_);
}

void Rows::remove(int row) {
  if (row < 0 || row >= count()) return;
  emit aboutToRemove(row, row);
  items_.removeAt(row);
  const int before = selected_;
  if (selected_ == row) selected_ = -1;
  else if (selected_ > row) --selected_;
  emit removed(row, row);
  if (selected_ != before) emit selectedChanged(selected_);
}

// Moving 1 to 4 with row 3 selected gives 2; moving 4 to 1 with row 2 selected gives 3; the moved
// row keeps its selection.
void Rows::move(int from, int to) {
  if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return;
  emit aboutToMove(from, to);
  items_.move(from, to);
  const int before = selected_;
  if (selected_ == from) selected_ = to;
  else if (from < selected_ && selected_ <= to) --selected_;
  else if (to <= selected_ && selected_ < from) ++selected_;
  emit moved(from, to);
  if (selected_ != before) emit selectedChanged(selected_);
}

void Rows::clear() { replaceAll({}, -1); }

void Rows::sort(Qt::CaseSensitivity cs) {
  const int n = count();
  // Locale-aware order; letter case is taken out by folding the texts first,
  // which works the same whatever the collator does with case (the C locale
  // ignores a case-insensitive setting).
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseSensitive);
  // Indexes are sorted by precomputed keys, so each row's key is built once; stable_sort keeps
  // equal rows in order, and the selection is found through its old index.
  std::vector<QCollatorSortKey> keys;
  keys.reserve(n);
  for (const QString& s : items_) keys.push_back(collator.sortKey(cs == Qt::CaseInsensitive ? s.toCaseFolded() : s));
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
  QStringList sorted;
  sorted.reserve(n);
  int newSelected = -1;
  for (int i = 0; i < n; ++i) {
    sorted.append(items_.at(order[i]));
    if (order[i] == selected_) newSelected = i;
  }
  const int before = selected_;
  emit aboutToReset();
  items_ = std::move(sorted);
  selected_ = newSelected;
  emit reset();
  if (selected_ != before) emit selectedChanged(selected_);
}

void Rows::setSelected(int row) { updateSelected(row); }

void Rows::updateSelected(int row) {
  if (row < 0 || row >= count()) row = -1;
  if (row == selected_) return;
  selected_ = row;
  emit selectedChanged(row);
}

QString Rows::field(int row, int n) const {
  if (row < 0 || row >= count()) return {};
  return fieldOf(items_.at(row), sep_, n);
}

void Rows::setField(int row, int n, const QString& value) {
  if (row < 0 || row >= count() || n < 0) return;
  setText(row, withField(items_.at(row), sep_, n, value));
}

bool Rows::load(const QString& path) {
  auto lines = textfile::readLines(path);
  if (!lines) return false;
  replaceAll(std::move(*lines), -1);
  return true;
}

bool Rows::save(const QString& path) const {
  // Waiting first keeps an earlier queued background write of this path from landing after this
  // one.
  waitForBackgroundSaves();
  return textfile::writeLines(path, items_);
}

void Rows::saveInBackground(const QString& path) const { BackgroundWriter::instance().queue(path, items_); }

void Rows::waitForBackgroundSaves() { BackgroundWriter::instance().wait(); }

int Rows::indexOf(const QString& text, Qt::CaseSensitivity cs) const {
  for (int i = 0; i < count(); ++i)
    if (items_.at(i).compare(text, cs) == 0) return i;
  return -1;
}

// Skips n separators, then takes text up to the next one: "a;b;c" gives "b" for n 1, "c" for n 2
// and "" for n 3.
QString Rows::fieldOf(const QString& line, QChar sep, int n) {
  if (n < 0) return {};
  qsizetype start = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype at = line.indexOf(sep, start);
    if (at < 0) return {};
    start = at + 1;
  }
  const qsizetype end = line.indexOf(sep, start);
  return line.mid(start, end < 0 ? -1 : end - start);
}

// "a;b;c" with n 1 and "X" becomes "a;X;c". A short line is padded: "a;b" with n 3 stops at i 1,
// appends two separators and gives "a;b;;x" for "x".
QString Rows::withField(const QString& line, QChar sep, int n, const QString& value) {
  if (n < 0) return line;
  qsizetype start = 0;
  for (int i = 0; i < n; ++i) {
    const qsizetype at = line.indexOf(sep, start);
    if (at < 0) {
      // Line has only i+1 fields: fill up with empty fields up to field n.
      return line + QString(n - i, sep) + value;
    }
    start = at + 1;
  }
  const qsizetype end = line.indexOf(sep, start);
  QString out = line.left(start) + value;
  if (end >= 0) out += QStringView(line).sliced(end);
  return out;
}
