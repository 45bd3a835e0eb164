// Radio list of 100,000 stations: loading into Rows, saving, sorting, and
// filling and scrolling a RowsView offscreen. Every figure is printed with a
// baseline measured in the same run:
//   load   vs. QFile::readAll + QString::fromUtf8 + split("\r\n")
//   save   vs. join + toUtf8 + one plain QFile write (no temporary file, no sync)
//   view   vs. a plain QListView over a QStringListModel with uniform item sizes
// Then the list commands of the real window (offscreen, audio test double):
//   import of a 50,000-entry .m3u into 50,000 stations, with its repaint rate
//          vs. reading the same playlist and a plain hash-set duplicate
//          check over the same rows (no window, no progress); the rows are
//          checked against it and, on 2,000 rows, against the rule that
//          compares every row with every row
//   find-as-you-type, sort, DELETE LINE and a drag step on 100,000 rows
//          vs. the bare QStringList work underneath
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QSet>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>
#include <vector>

#include <QDir>
#include <QMouseEvent>

#include "app/AppServices.h"
#include "audio/fake/FakeAudio.h"
#include "lists/ListOps.h"
#include "lists/Playlist.h"
#include "lists/StationImport.h"
#include "storage/Rows.h"
#include "storage/TextFile.h"
#include "ui/widgets/RowsView.h"
#include "ui/MessageDialog.h"
#include "window/MainWindow.h"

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

// A row of scripts/bench's summary table (measure, Kestrova, baseline, ratio,
// goal), appended tab-separated to the file KESTROVA_BENCH_TABLE names, when
// it names one.
void tableRow(std::string measure, const std::string& kestrova, const std::string& baseline,
              const std::string& ratio, const std::string& goal) {
  const char* table = std::getenv("KESTROVA_BENCH_TABLE");
  if (!table || !*table) return;
  measure.erase(0, measure.find_first_not_of(' '));
  if (FILE* f = std::fopen(table, "a")) {
    std::fprintf(f, "%s\t%s\t%s\t%s\t%s\n", measure.c_str(), kestrova.c_str(), baseline.c_str(), ratio.c_str(),
                 goal.c_str());
    std::fclose(f);
  }
}

std::string fixed(double v, int decimals, const char* unit = "") {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, unit);
  return buf;
}

// One figure against its baseline, printed and added to the summary table.
void report(const char* what, double ms, const char* baselineName, double baseMs, const char* goal = "") {
  const double ratio = baseMs > 0 ? ms / baseMs : 0.0;
  std::printf("%-34s %9.1f ms   baseline (%s) %9.1f ms   ratio %5.2f\n", what, ms, baselineName, baseMs, ratio);
  // A baseline too quick to time (a single list operation) gives no ratio.
  char r[32] = "-";
  if (baseMs >= 0.05) std::snprintf(r, sizeof r, "%.3g", ratio);
  tableRow(what, fixed(ms, 1, " ms"), fixed(baseMs, 2, " ms (") + baselineName + ")", r, goal);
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

// Counts the paints of the import's progress and the longest gap between two.
class PaintWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      const qint64 now = clock.nsecsElapsed();
      if (paints > 0) longestGapNs = std::max(longestGapNs, now - lastNs);
      lastNs = now;
      ++paints;
    }
    return false;
  }
  QElapsedTimer clock;
  int paints = 0;
  qint64 lastNs = 0, longestGapNs = 0;
};

// The duplicate rule with a hash set of the URLs, letter case ignored.
QStringList importWithHashSet(QStringList radio, const QList<lists::PlaylistRow>& rows) {
  QSet<QString> seen;
  seen.reserve(radio.size() + rows.size());
  for (const QString& r : radio) seen.insert(Rows::fieldOf(r, ';', 1).toLower());
  for (const lists::PlaylistRow& r : rows) {
    const QString key = r.url.toLower();
    if (seen.contains(key)) continue;
    seen.insert(key);
    radio << r.name + QLatin1Char(';') + r.url;
  }
  return radio;
}

// The duplicate rule as first written: every row against every radio row.
QStringList importEveryRowAgainstEveryRow(QStringList radio, const QList<lists::PlaylistRow>& rows) {
  for (const lists::PlaylistRow& r : rows) {
    const QString url = r.url.toLower();
    bool dup = false;
    for (const QString& line : radio)
      if (Rows::fieldOf(line, QChar(';'), 1).toLower() == url) {
        dup = true;
        break;
      }
    if (!dup) radio << r.name + QLatin1Char(';') + r.url;
  }
  if (radio.size() > 1) radio.removeAll(QStringLiteral("No radio"));
  return radio;
}

void mouse(QWidget* viewport, QEvent::Type type, int y) {
  QMouseEvent e(type, QPointF(10, y), viewport->mapToGlobal(QPointF(10, y)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &e);
}

// The window's list commands at scale.
int benchWindow(const QStringList& lines) {
  FakeAudio audio;
  audio.logQueries = false;
  setAudioApi(&audio);
  QTemporaryDir appDir;
  QDir(appDir.path()).mkpath("data");
  const QString app = appDir.path() + "/";

  // 50,000 stations in the radio list; a playlist of 50,000 entries of which
  // a fifth repeat a station's URL (in other letter case) and a tenth repeat
  // an entry of the playlist itself.
  constexpr int kHalf = 50'000;
  QStringList radio;
  for (int i = 0; i < kHalf; ++i) radio << QStringLiteral("Station %1;http://radio%1.example.net:8000/live").arg(i);
  textfile::writeLines(app + "data/alllist.ini", radio);
  QByteArray m3u = "#EXTM3U\r\n";
  for (int i = 0; i < kHalf; ++i) {
    const QByteArray url = (i % 5 == 0)    ? "HTTP://RADIO" + QByteArray::number(i * 7 % kHalf) + ".EXAMPLE.NET:8000/live"
                           : (i % 10 == 1) ? "http://new" + QByteArray::number(i / 2) + ".example.org/stream"
                                           : "http://new" + QByteArray::number(i) + ".example.org/stream";
    m3u += "#EXTINF:-1,Imported " + QByteArray::number(i) + " \xd0\xa0\xd0\xb0\xd0\xb4\xd0\xb8\xd0\xbe\r\n" + url + "\r\n";
  }
  const QString m3uPath = app + "big.m3u";
  {
    QFile f(m3uPath);
    f.open(QIODevice::WriteOnly);
    f.write("\xEF\xBB\xBF" + m3u);
  }

  auto* w = new TZUNO_VORTAK(app);
  w->show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  w->AdvGlassButton7Click();  // the LIST SETTING page, where the progress shows
  QApplication::processEvents();
  w->choosePlaylistFile = [&] { return m3uPath; };
  PaintWatch watch;
  w->AdvSmoothProgressBar1->installEventFilter(&watch);
  watch.clock.start();
  QElapsedTimer t;
  t.start();
  w->AdvSmoothButton19Click();
  while (w->importRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double importMs = t.nsecsElapsed() / 1e6;
  const QStringList imported = w->stationLists().alllist.items();

  // The baseline: what a careful engineer writes without a window or a
  // progress bar: read the playlist, then one hash-set duplicate check per
  // row over the same rows (best of 3).
  lists::PlaylistRead read;
  QStringList expected;
  const double hashSetMs = medianMs(
      [&] {
        read = lists::readPlaylist(m3uPath);
        expected = importWithHashSet(radio, read.rows);
      },
      3);
  // The same rows by the first rule, on 2,000 entries into 2,000 stations.
  const QStringList smallRadio = radio.mid(0, kHalf / 25);
  const QList<lists::PlaylistRow> smallRows = read.rows.mid(0, kHalf / 25);
  QStringList quadratic;
  const double quadraticMs = medianMs([&] { quadratic = importEveryRowAgainstEveryRow(smallRadio, smallRows); }, 1);
  Rows smallList;
  smallList.setItems(smallRadio);
  lists::StationImport smallJob(smallList, smallRows);
  smallJob.run();
  smallJob.finish();
  const bool sameSmall = smallList.items() == quadratic;
  const bool same = imported == expected;
  std::printf("import 50,000-entry .m3u into 50,000 stations (window, with progress): %.1f ms, %d rows added\n",
              importMs, int(imported.size() - radio.size()));
  std::printf("  progress bar painted %d times: %.1f per second, longest gap %.1f ms\n", watch.paints,
              watch.paints / (importMs / 1000.0), watch.longestGapNs / 1e6);
  std::printf("  read + hash-set duplicate check over the same rows, no window: %.1f ms\n", hashSetMs);
  std::printf("  every-row rule, 2,000 into 2,000: %.1f ms; same rows: %s (2,000, against the every-row rule), "
              "%s (full, against the hash-set check)\n",
              quadraticMs, sameSmall ? "yes" : "NO", same ? "yes" : "NO");
  report("import 50k into 50k", importMs, "read + hash-set check", hashSetMs, "< 2000 ms");
  tableRow("import progress repaints", fixed(watch.paints / (importMs / 1000.0), 1, " /s"), "", "", ">= 10 /s");

  // A 100 MB file of noise (no NUL byte): the import reads it, refuses it as
  // not text, and the window keeps painting while it works. The refusal is a
  // message, recorded (from here on) instead of waiting for a click.
  {
    MessageDialog::setRecording(true);
    const QString noisePath = app + "noise.m3u";
    QFile f(noisePath);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    quint32 x = 12345;
    for (int mb = 0; mb < 100; ++mb) {
      for (char& c : block) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 24) | 1);
      }
      f.write(block);
    }
    f.close();
    w->choosePlaylistFile = [&] { return noisePath; };
    PaintWatch noiseWatch;
    w->AdvSmoothProgressBar1->installEventFilter(&noiseWatch);
    noiseWatch.clock.start();
    const int before = w->stationLists().alllist.count();
    QElapsedTimer n;
    n.start();
    w->AdvSmoothButton19Click();
    while (w->importRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double noiseMs = n.nsecsElapsed() / 1e6;
    w->AdvSmoothProgressBar1->removeEventFilter(&noiseWatch);
    std::printf("import of 100 MB of noise (.m3u): %.0f ms, %d rows added, progress painted %d times, longest gap %.0f ms\n",
                noiseMs, w->stationLists().alllist.count() - before, noiseWatch.paints, noiseWatch.longestGapNs / 1e6);
    QFile::remove(noisePath);
    QApplication::processEvents();  // the refusal is told from the event loop
    if (!MessageDialog::recorded().isEmpty())
      std::printf("  told: %s\n", MessageDialog::recorded().last().toLocal8Bit().constData());
    MessageDialog::recorded().clear();
  }

  // 100,000 rows for the other commands.
  QStringList hundred = lines;
  w->LMDSpeedButton13Click();
  w->stationLists().alllist.setItems(hundred);
  w->stationLists().alllist.setSelected(0);
  QApplication::processEvents();

  // Find as you type: a name typed letter by letter; the last letters match
  // nothing, so the whole list is read.
  const QString typed = QStringLiteral("station 99999 — jazz & bluesx");
  std::vector<double> keys;
  for (int n = 1; n <= typed.size(); ++n) {
    QElapsedTimer k;
    k.start();
    w->CurvyEdit1->setText(typed.left(n));
    keys.push_back(k.nsecsElapsed() / 1e6);
    if (getenv("BENCH_DEBUG")) std::printf("  key %d: %.1f ms, selected %d\n", n, keys.back(), w->stationLists().alllist.selected());
  }
  const double worstKey = *std::max_element(keys.begin(), keys.end());
  QStringList names;
  for (const QString& l : hundred) names << Rows::fieldOf(l, ';', 0);
  const double scanBase = medianMs([&] {
    int hits = 0;
    for (const QString& n : names) hits += n.contains(typed.left(13), Qt::CaseInsensitive);
    if (hits) std::abort();
  });
  report("find keystroke, worst (100k)", worstKey, "Qt contains() over the names", scanBase, "< 20 ms");
  const double findOnly = medianMs([&] {
    if (lists::findFirst(w->stationLists().alllist, typed) >= 0) std::abort();
  });
  std::printf("  of which the search of the rows (no match, every row read): %.1f ms\n", findOnly);

  // Sort (with the file written in the background).
  std::vector<double> sorts;
  for (int i = 0; i < 3; ++i) {
    w->stationLists().alllist.setItems(hundred);
    QElapsedTimer k;
    k.start();
    w->AdvSmoothButton22Click();
    QApplication::processEvents();
    sorts.push_back(k.nsecsElapsed() / 1e6);
  }
  std::sort(sorts.begin(), sorts.end());
  const double sortBase = medianMs([&] {
    QStringList copy = hundred;
    std::stable_sort(copy.begin(), copy.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  }, 3);
  report("SORT RADIO LIST (100k)", sorts[1], "stable_sort compare", sortBase, "< 500 ms");
  Rows::waitForBackgroundSaves();

  // DELETE LINE in the middle (both station files written in the background).
  w->stationLists().alllist.setItems(hundred);
  std::vector<double> dels;
  for (int i = 0; i < 9; ++i) {
    w->stationLists().alllist.setSelected(50'000 - i);
    QElapsedTimer k;
    k.start();
    w->LMDSpeedButton17Click();
    const double handlerOnly = k.nsecsElapsed() / 1e6;
    QApplication::processEvents();
    dels.push_back(k.nsecsElapsed() / 1e6);
    if (getenv("BENCH_DEBUG")) std::printf("  delete: handler %.1f ms, with events %.1f ms\n", handlerOnly, dels.back());
    Rows::waitForBackgroundSaves();
  }
  std::sort(dels.begin(), dels.end());
  QStringList plainList = hundred;
  const double delBase = medianMs([&] { plainList.removeAt(50'000); }, 9);
  report("DELETE LINE (100k)", dels[4], "QStringList::removeAt", delBase, "< 20 ms");
  std::vector<double> writes;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer k;
    k.start();
    w->stationLists().alllist.save(app + "data/alllist.ini");
    writes.push_back(k.nsecsElapsed() / 1e6);
  }
  std::sort(writes.begin(), writes.end());
  std::printf("  (the file write it leaves to the background takes %.1f ms)\n", writes[1]);

  // Drag in move mode: press on the first row, then the pointer goes down
  // one row per step while the list scrolls to the middle.
  w->stationLists().alllist.setItems(hundred);
  w->LMDSpeedButton20Click();
  RowsView* view = w->LMDListBox2;
  view->ensureVisible(50'000);
  QApplication::processEvents();
  const int top = view->topRow();
  w->stationLists().alllist.setSelected(top);
  mouse(view->viewport(), QEvent::MouseButtonPress, 5);
  std::vector<double> steps;
  for (int i = 1; i <= 10; ++i) {
    QElapsedTimer k;
    k.start();
    mouse(view->viewport(), QEvent::MouseMove, i * RowsView::kRowHeight + 5);
    QApplication::processEvents();
    steps.push_back(k.nsecsElapsed() / 1e6);
  }
  QElapsedTimer rel;
  rel.start();
  mouse(view->viewport(), QEvent::MouseButtonRelease, 10 * RowsView::kRowHeight + 5);
  const double releaseMs = rel.nsecsElapsed() / 1e6;
  const bool moved = w->stationLists().alllist.text(top + 10) == hundred.at(top);
  std::sort(steps.begin(), steps.end());
  const double moveBase = medianMs([&] { plainList.move(top, top + 1); }, 9);
  report("drag step (100k)", steps[5], "QStringList::move", moveBase, "< 20 ms");
  std::printf("  drag release %.1f ms; row arrived: %s\n", releaseMs, moved ? "yes" : "NO");

  const bool met = importMs < 2000 && watch.paints / (importMs / 1000.0) >= 10 && worstKey < 20 && sorts[1] < 500 &&
                   dels[4] < 20 && steps[5] < 20 && same && sameSmall && moved;
  std::printf("goals import < 2 s at >= 10 repaints/s with the same rows, keystroke < 20 ms, sort < 0.5 s, "
              "delete and drag step < 20 ms: %s\n",
              met ? "met" : "NOT met");
  w->close();
  delete w;
  Rows::waitForBackgroundSaves();
  return met ? 0 : 1;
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
  report("load into Rows", load, "readAll+split", loadBase, "< 1000 ms");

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
  report("save from Rows (atomic)", save, "plain QFile write", saveBase, "< 1000 ms");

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

  std::printf("\nList commands in the window\n");
  benchWindow(lines);
  return 0;
}
