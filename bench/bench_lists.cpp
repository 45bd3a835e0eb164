// Radio list of 100,000 stations: loading into Rows, saving, sorting, and
// filling and scrolling a RowsView offscreen. Every figure is printed with a
// baseline measured in the same run:
//   load   vs. QFile::readAll + QString::fromUtf8 + split("\r\n")
//   save   vs. join + toUtf8 + one plain QFile write (no temporary file, no sync)
//   view   vs. a plain QListView over a QStringListModel with uniform item sizes
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "storage/Rows.h"
#include "storage/TextFile.h"
#include "ui/widgets/RowsView.h"

namespace {

constexpr int kStations = 100'000;
constexpr int kRuns = 5;

// Median of kRuns timings, in milliseconds.
double medianMs(const std::function<void()>& run, int runs = kRuns) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer clock;
    clock.start();
    run();
    t.push_back(clock.nsecsElapsed() / 1e6);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void report(const char* what, double ms, const char* baselineName, double baseMs) {
  std::printf("%-34s %9.1f ms   baseline (%s) %9.1f ms   ratio %5.2f\n", what, ms, baselineName, baseMs,
              baseMs > 0 ? ms / baseMs : 0.0);
}

QStringList stations() {
  QStringList lines;
  lines.reserve(kStations);
  for (int i = 0; i < kStations; ++i) {
    const QString name = (i % 3 == 0)   ? QStringLiteral("Радио %1 FM").arg(i)
                         : (i % 3 == 1) ? QStringLiteral("Station %1 — Jazz & Blues").arg(i)
                                        : QStringLiteral("東京 %1 🎵").arg(i);
    QString line = name + ";http://stream" + QString::number(i % 97) + ".example.net:8000/live/" + QString::number(i);
    if (i % 5 == 0) line += ";;;utf8";
    lines << line;
  }
  return lines;
}

// Scrolls from the top to the bottom in steps of one page, painting each.
int scrollThrough(QListView& view) {
  QScrollBar* bar = view.verticalScrollBar();
  const int page = std::max(1, bar->pageStep());
  int steps = 0;
  for (int v = 0; v <= bar->maximum(); v += page, ++steps) {
    bar->setValue(v);
    view.viewport()->repaint();
  }
  return steps;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString path = dir.filePath("alllist.ini");
  const QString basePath = dir.filePath("plain.ini");
  const QStringList lines = stations();
  if (!textfile::writeLines(path, lines)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  std::printf("%d stations, file %.1f MB, median of %d runs\n", kStations, QFile(path).size() / 1e6, kRuns);

  // Load.
  Rows rows;
  const double load = medianMs([&] { rows.load(path); });
  if (rows.items() != lines) {
    std::fprintf(stderr, "load gave different rows\n");
    return 1;
  }
  const double loadBase = medianMs([&] {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QStringList l = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (l.size() != kStations + 1) std::abort();
  });
  report("load into Rows", load, "readAll+split", loadBase);

  // Load of the same list written in the 8-bit code page (no mark).
  const QString ansiPath = dir.filePath("ansi.ini");
  {
    QFile f(ansiPath);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < kStations; ++i) f.write("Station " + QByteArray::number(i) + " \xE9\xE8;http://h/" + QByteArray::number(i) + "\r\n");
  }
  Rows ansi;
  const double loadAnsi = medianMs([&] { ansi.load(ansiPath); });
  const double loadAnsiBase = medianMs([&] {
    QFile f(ansiPath);
    f.open(QIODevice::ReadOnly);
    const QStringList l = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (l.size() != kStations + 1) std::abort();
  });
  report("load code-page file into Rows", loadAnsi, "readAll+Latin1+split", loadAnsiBase);

  // Save (atomic: temporary file, flush, sync, rename).
  const double save = medianMs([&] {
    if (!rows.save(path)) std::abort();
  });
  const double saveBase = medianMs([&] {
    QFile f(basePath);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
  });
  report("save from Rows (atomic)", save, "plain QFile write", saveBase);

  // Sort (locale-aware, case-insensitive); informative, against std::sort of
  // the same texts by plain case-insensitive comparison.
  const double sort = medianMs([&] {
    rows.setItems(lines);
    rows.sort();
  });
  const double sortBase = medianMs([&] {
    QStringList copy = lines;
    std::stable_sort(copy.begin(), copy.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  });
  report("sort Rows (locale, no case)", sort, "stable_sort compare", sortBase);

  // View: fill (set 100,000 rows and paint the first page), then scroll
  // through every page painting each.
  RowsView view(&rows);
  view.resize(300, 400);
  view.show();
  QStringListModel plainModel;
  QListView plain;
  plain.setModel(&plainModel);
  plain.setUniformItemSizes(true);
  plain.resize(300, 400);
  plain.show();
  QApplication::processEvents();

  // processEvents runs the views' delayed item layout before the paint.
  const double fill = medianMs([&] {
    rows.setItems(lines);
    QApplication::processEvents();
    view.viewport()->repaint();
  });
  const double fillBase = medianMs([&] {
    plainModel.setStringList(lines);
    QApplication::processEvents();
    plain.viewport()->repaint();
  });
  report("fill RowsView (100k) + paint", fill, "QListView+QStringListModel", fillBase);

  // The plain view's rows follow the font height, so it may take a different
  // number of pages: compare the cost per painted page.
  int steps = 0, baseSteps = 0;
  const double scroll = medianMs([&] { steps = scrollThrough(view); }, 1);
  const double scrollBase = medianMs([&] { baseSteps = scrollThrough(plain); }, 1);
  std::printf("scroll top to bottom, page by page: RowsView %.1f ms for %d pages, plain QListView %.1f ms for %d pages\n",
              scroll, steps, scrollBase, baseSteps);
  report("  per painted page", steps ? scroll / steps : 0.0, "plain QListView page",
         baseSteps ? scrollBase / baseSteps : 0.0);

  const double select = medianMs([&] {
    for (int r = 0; r < kStations; r += 997) rows.setSelected(r);
  });
  std::printf("%-34s %9.1f ms   (%d jumps, each scrolls into view)\n", "select across the list", select,
              kStations / 997 + 1);

  // Moves between the two ends of the list: the worst case of a drag step.
  const double edit = medianMs([&] {
    for (int i = 0; i < 50; ++i) rows.move(0, kStations - 1);
    for (int i = 0; i < 50; ++i) rows.move(kStations - 1, 0);
    QApplication::processEvents();
  }, 3);
  const double editBase = medianMs([&] {
    for (int i = 0; i < 50; ++i) plainModel.moveRows({}, 0, 1, {}, kStations);
    for (int i = 0; i < 50; ++i) plainModel.moveRows({}, kStations - 1, 1, {}, 0);
    QApplication::processEvents();
  }, 3);
  report("100 row moves in a 100k view", edit, "QStringListModel::moveRows", editBase);

  const bool ok = load < 1000 && save < 1000;
  std::printf("goal load and save under 1 s each: %s\n", ok ? "met" : "NOT met");
  return 0;
}
