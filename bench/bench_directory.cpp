// The station directory's answer: reading a 10,000-station JSON answer into
// station records and filling the DIRECTORY page's results view with them
// (offscreen, one paint of the view included), against Qt's JSON reader
// alone (QJsonDocument::fromJson of the same bytes) in the same run. The
// goal is under 100 ms for reading and filling together.
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "directory/DirectoryStation.h"
#include "ui/widgets/ColumnsView.h"

namespace {

// Each run checks this count twice: the baseline document must hold this many array entries, and
// the station records read in the last run must match it.
constexpr int kStations = 10000;
// An odd run count, so median() picks a real middle value: with 7 sorted timings it returns index
// 7 / 2 = 3, the fourth.
constexpr int kRuns = 7;

// An answer shaped like the public directory's, every field of a station.
QByteArray answer() {
  QJsonArray a;
  for (int i = 0; i < kStations; ++i) {
    QJsonObject o;
    // The number is zero-padded to 12 digits, so station 42 ends in "000000000042" and every uuid
    // has the same length.
    o["changeuuid"] = QStringLiteral("c0ffee00-0000-4000-8000-%1").arg(i, 12, 10, QChar('0'));
    o["stationuuid"] = QStringLiteral("5a1e0000-0000-4000-8000-%1").arg(i, 12, 10, QChar('0'));
    o["serveruuid"] = QJsonValue::Null;
    o["name"] = QStringLiteral("Station %1 &amp; Friends \u2013 Радио %1").arg(i);
    o["url"] = QStringLiteral("http://stream%1.example.org:8000/live.pls").arg(i);
    o["url_resolved"] = QStringLiteral("http://stream%1.example.org:8000/live").arg(i);
    o["homepage"] = QStringLiteral("https://www.station%1.example.org/").arg(i);
    o["favicon"] = QStringLiteral("https://www.station%1.example.org/favicon.ico").arg(i);
    // The last tag takes i % 50, so the tag strings repeat every 50 stations.
    o["tags"] = QStringLiteral("jazz,smooth jazz,lounge,chill,%1").arg(i % 50);
    o["country"] = QStringLiteral("Germany");
    o["countrycode"] = QStringLiteral("DE");
    o["iso_3166_2"] = QJsonValue::Null;
    o["state"] = QStringLiteral("Berlin");
    o["language"] = QStringLiteral("german,english");
    o["languagecodes"] = QStringLiteral("de,en");
    // The votes run 1000, 999, … 1 and then start again at 1000 for i = 1000.
    o["votes"] = 1000 - i % 1000;
    o["lastchangetime"] = QStringLiteral("2024-01-01 12:00:00");
    o["lastchangetime_iso8601"] = QStringLiteral("2024-01-01T12:00:00Z");
    // A non-zero remainder picks MP3, so stations 0, 3, 6 … get AAC+ and the other two of every
    // three get MP3.
    o["codec"] = i % 3 ? QStringLiteral("MP3") : QStringLiteral("AAC+");
    o["bitrate"] = i % 2 ? 128 : 64;
    o["hls"] = 0;
    o["lastcheckok"] = 1;
    o["lastchecktime"] = QStringLiteral("2024-01-02 12:00:00");
    o["lastcheckoktime"] = QStringLiteral("2024-01-02 12:00:00");
    o["lastlocalchecktime"] = QStringLiteral("2024-01-02 12:00:00");
    o["clicktimestamp"] = QStringLiteral("2024-01-03 12:00:00");
    o["clickcount"] = i;
    o["clicktrend"] = 0;
    o["ssl_error"] = 0;
    o["geo_lat"] = 52.52;
    o["geo_long"] = 13.4;
    o["has_extended_info"] = false;
    a.append(o);
  }
  // The compact form has no whitespace, so the printed size is the bytes that are actually read.
  return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// The vector is taken by value, so sorting it leaves the caller's timings in run order.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Appends a line only when KESTROVA_BENCH_TABLE is set. The ratio is written as 0 when the
// baseline is not positive, so it never divides by zero.
void tableRow(const char *measure, double ms, double baseMs, const char *goal) {
  const char *table = std::getenv("KESTROVA_BENCH_TABLE");
  if (!table) return;
  if (FILE *f = std::fopen(table, "a")) {
    std::fprintf(f, "%s\t%.1f ms\t%.1f ms (QJsonDocument alone)\t%.3g\t%s\n", measure, ms, baseMs,
                 baseMs > 0 ? ms / baseMs : 0.0, goal);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QByteArray json = answer();
  std::printf("%d stations, answer %.1f MB, median of %d runs\n", kStations, json.size() / 1e6, kRuns);

  // The view gets one column per field pushed for each row below: name, country, codec, bitrate
  // and tags.
  ColumnsView view({"NAME", "COUNTRY", "CODEC", "KBPS", "TAGS"}, {140, 74, 50, 40});
  view.resize(386, 150);
  view.show();
  std::vector<double> baseline, parse, fill;
  size_t kept = 0;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer t;
    t.start();
    {
      // Read and freed, as the reading below reads and frees it.
      const QJsonDocument doc = QJsonDocument::fromJson(json);
      if (doc.array().size() != kStations) return 1;
    }
    baseline.push_back(t.nsecsElapsed() / 1e6);

    // Emptying the view and letting its events run before the timer restarts keeps the clearing
    // out of the timed read and fill.
    view.columns()->setRows({});
    QApplication::processEvents();
    t.restart();
    directory::ParsedStations p = directory::parseStations(json);
    // The timer is not restarted after this point, so each fill figure includes the read: it times
    // reading and filling together, as the goal requires.
    parse.push_back(t.nsecsElapsed() / 1e6);
    std::vector<QStringList> rows;
    rows.reserve(p.stations.size());
    for (const DirectoryStation &s : p.stations)
      rows.push_back({s.name, s.country, s.codec, QString::number(s.bitrate), s.tags});
    view.columns()->setRows(std::move(rows));
    // repaint() paints at once rather than scheduling a paint, so one paint of the view falls
    // inside the timed fill.
    view.viewport()->repaint();
    fill.push_back(t.nsecsElapsed() / 1e6);
    // Only the last run's count is kept; it is checked once after the loop.
    kept = p.stations.size();
  }
  if (kept != static_cast<size_t>(kStations)) {
    std::fprintf(stderr, "read %zu stations of %d\n", kept, kStations);
    return 1;
  }
  const double b = median(baseline), p = median(parse), f = median(fill);
  std::printf("%-44s %8.1f ms\n", "QJsonDocument::fromJson alone (baseline)", b);
  std::printf("%-44s %8.1f ms   ratio %5.2f\n", "read into station records", p, p / b);
  std::printf("%-44s %8.1f ms   ratio %5.2f   goal < 100 ms: %s\n", "read and fill the results view", f, f / b,
              f < 100 ? "met" : "NOT met");
  tableRow("directory: 10,000 stations read + shown", f, b, "< 100 ms");
  return 0;
}
