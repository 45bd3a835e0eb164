// The DIRECTORY page: searching the station directory, the results list with
// its status line, and playing or keeping the selected station. The client
// (src/directory) does the network work in the background; these handlers
// only start it and show what it found, so the window never waits for it.
#include <QRegularExpressionValidator>
#include <QTabBar>

#include "directory/DirectoryClient.h"
#include "window/DirectoryPage.h"
#include "window/MainWindow.h"

namespace {

QLineEdit *searchEdit(QWidget *p, const char *name, const QString &hint, const QRect &r) {
  auto *e = new QLineEdit(p);
  e->setObjectName(QString::fromLatin1(name));
  e->setGeometry(r);
  e->setPlaceholderText(hint);
  e->setAccessibleName(QStringLiteral("Directory ") + hint);
  e->setMaxLength(100);
  return e;
}

SmoothButton *pageButton(QWidget *p, const char *name, const QString &caption, const QRect &r) {
  auto *b = new SmoothButton(caption, p);
  b->setObjectName(QString::fromLatin1(name));
  b->setGeometry(r);
  return b;
}

// The results view's columns of one station.
QStringList columnsOf(const DirectoryStation &s) {
  return {s.name, s.country.isEmpty() ? s.countryCode : s.country, s.codec,
          s.bitrate > 0 ? QString::number(s.bitrate) : QString(), s.tags};
}

// Appends a station to a station list (1 radio, 2 favourites) unless a row
// has its URL; the counters are refreshed. The row it is in afterwards.
int addToStationList(TZUNO_VORTAK *w, int number, const DirectoryStation &s, bool *added) {
  const int row = w->stationLists().addStationUnlessListed(number, s.listRow(), s.url, added);
  if (*added) w->refreshListCounters();
  return row;
}

}  // namespace

void TZUNO_VORTAK::buildDirectoryPage() {
  auto *d = new DirectoryPage(this);
  directoryPage = d;
  d->page = new QWidget;
  d->page->setObjectName(QStringLiteral("DirectoryPage"));
  QWidget *p = d->page;

  d->nameEdit = searchEdit(p, "DirectoryName", QStringLiteral("name"), QRect(10, 4, 150, 24));
  d->tagEdit = searchEdit(p, "DirectoryTag", QStringLiteral("tag"), QRect(164, 4, 110, 24));
  d->searchButton = pageButton(p, "DirectorySearch", QStringLiteral("SEARCH"), QRect(278, 4, 118, 24));
  d->countryEdit = searchEdit(p, "DirectoryCountry", QStringLiteral("country code"), QRect(10, 32, 44, 22));
  d->countryEdit->setPlaceholderText(QStringLiteral("CC"));
  d->countryEdit->setToolTip(QStringLiteral("Two-letter country code"));
  d->countryEdit->setMaxLength(2);
  d->languageEdit = searchEdit(p, "DirectoryLanguage", QStringLiteral("language"), QRect(58, 32, 80, 22));
  d->codecEdit = searchEdit(p, "DirectoryCodec", QStringLiteral("codec"), QRect(142, 32, 54, 22));
  d->bitrateEdit = searchEdit(p, "DirectoryBitrate", QStringLiteral("kbps"), QRect(200, 32, 62, 22));
  d->bitrateEdit->setAccessibleName(QStringLiteral("Directory minimum bit rate"));
  d->bitrateEdit->setToolTip(QStringLiteral("Minimum bit rate in kbit/s"));
  d->bitrateEdit->setMaxLength(4);
  d->bitrateEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), d->bitrateEdit));
  d->orderBox = new QComboBox(p);
  d->orderBox->setObjectName(QStringLiteral("DirectoryOrder"));
  d->orderBox->setGeometry(266, 32, 76, 22);
  d->orderBox->addItems({QStringLiteral("VOTES"), QStringLiteral("CLICKS"), QStringLiteral("NAME"), QStringLiteral("BITRATE")});
  d->orderBox->setAccessibleName(QStringLiteral("Directory order"));
  d->reverseBox = new QCheckBox(QStringLiteral("DESC"), p);
  d->reverseBox->setObjectName(QStringLiteral("DirectoryReverse"));
  d->reverseBox->setGeometry(346, 32, 54, 22);
  d->reverseBox->setChecked(true);
  d->reverseBox->setToolTip(QStringLiteral("Highest first (reverse order)"));

  d->results = new ColumnsView({QStringLiteral("NAME"), QStringLiteral("COUNTRY"), QStringLiteral("CODEC"),
                                QStringLiteral("KBPS"), QStringLiteral("TAGS")},
                               {140, 74, 50, 40}, p);
  d->results->setObjectName(QStringLiteral("DirectoryResults"));
  d->results->setGeometry(10, 60, 386, 150);
  d->results->setAccessibleName(QStringLiteral("Directory results"));

  d->status = new QLabel(p);
  d->status->setObjectName(QStringLiteral("DirectoryStatus"));
  d->status->setTextFormat(Qt::PlainText);
  d->status->setGeometry(10, 213, 386, 18);
  d->status->setProperty("role", "status");
  d->status->setAccessibleName(QStringLiteral("Directory status"));
  d->status->setText(QStringLiteral("type a name or a tag and press SEARCH"));

  d->playButton = pageButton(p, "DirectoryPlay", QStringLiteral("PLAY"), QRect(10, 234, 58, 28));
  d->addRadioButton = pageButton(p, "DirectoryAddRadio", QStringLiteral("ADD TO RADIO LIST"), QRect(72, 234, 132, 28));
  d->addFavoritesButton = pageButton(p, "DirectoryAddFavorites", QStringLiteral("ADD TO FAVORITES"), QRect(208, 234, 126, 28));
  d->moreButton = pageButton(p, "DirectoryMore", QStringLiteral("MORE"), QRect(338, 234, 58, 28));
  d->moreButton->setEnabled(false);
  d->moreButton->setToolTip(QStringLiteral("The next 100 stations of this search"));

  d->clicksBox = new QCheckBox(p);
  d->clicksBox->setObjectName(QStringLiteral("DirectoryClicks"));
  d->clicksBox->setGeometry(10, 268, 20, 18);
  d->clicksLabel = new QLabel(QStringLiteral("TELL THE DIRECTORY WHICH STATION I PLAY"), p);
  d->clicksLabel->setObjectName(QStringLiteral("DirectoryClicksLabel"));
  d->clicksLabel->setTextFormat(Qt::PlainText);
  d->clicksLabel->setGeometry(32, 268, 364, 18);
  d->clicksLabel->setProperty("role", "small");
  d->clicksBox->setAccessibleName(d->clicksLabel->text());

  d->client = new DirectoryClient(d);
  panel6->addTab(p, QStringLiteral("DIRECTORY"));
  // Six captions share the pager's width: a slightly smaller type lets all
  // of them show without scroll arrows.
  panel6->setStyleSheet(QStringLiteral("QTabBar::tab { font-size: 9px; padding: 4px 2px; margin-right: 0; }"));
  // The page's header and order box in the face's dark look.
  p->setStyleSheet(QStringLiteral(
      "QHeaderView::section { color: #9aa1a9; background: #1a1d21; border: none; border-right: 1px solid #2c3138;"
      " border-bottom: 1px solid #2c3138; padding-left: 4px; font-size: 10px; }"
      "QComboBox { color: #e6e9ec; background: #0c0d0f; border: 1px solid #363c44; border-radius: 8px; padding: 1px 6px; }"
      "QComboBox:focus { border-color: #4f8f5a; }"
      "QComboBox::drop-down { border: none; width: 14px; }"
      "QComboBox QAbstractItemView { color: #e6e9ec; background: #0c0d0f; selection-background-color: #1d5f28; }"
      "QTableView::item:selected { background: #1d5f28; color: #ffffff; }"));

  // Wiring: Enter in any search field searches, a double click or Enter on a
  // result plays it.
  for (QLineEdit *e : {d->nameEdit, d->tagEdit, d->countryEdit, d->languageEdit, d->codecEdit, d->bitrateEdit})
    connect(e, &QLineEdit::returnPressed, this, [this] { directorySearch(); });
  connect(d->searchButton, &QAbstractButton::clicked, this, [this] { directorySearch(); });
  connect(d->moreButton, &QAbstractButton::clicked, this, [this] { directoryMore(); });
  connect(d->playButton, &QAbstractButton::clicked, this, [this] { directoryPlay(); });
  connect(d->addRadioButton, &QAbstractButton::clicked, this, [this] { directoryAddToRadioList(); });
  connect(d->addFavoritesButton, &QAbstractButton::clicked, this, [this] { directoryAddToFavorites(); });
  connect(d->results, &ColumnsView::rowChosen, this, [this] { directoryPlay(); });
  connect(d->clicksBox, &QCheckBox::toggled, this, [this] { directoryClicksToggled(); });
  // The box shows the setting, whoever changed it.
  connect(&settings(), &core::Settings::changed, d->clicksBox, [this] {
    if (directoryPage->clicksBox->isChecked() != settings().directoryClicks())
      directoryPage->clicksBox->setChecked(settings().directoryClicks());
  });
  connect(d->client, &DirectoryClient::finished, this, [this](const DirectoryResult &r) {
    DirectoryPage *d = directoryPage;
    d->searchButton->setEnabled(true);
    if (r.outcome == DirectoryResult::Outcome::Offline) {
      // What was shown stays as it was.
      d->status->setText(QStringLiteral("offline: no directory server answers (%1)").arg(r.detail));
      d->moreButton->setEnabled(d->more);
      return;
    }
    if (r.outcome == DirectoryResult::Outcome::ServerError) {
      d->status->setText(QStringLiteral("server error: %1").arg(r.detail));
      d->moreButton->setEnabled(d->more);
      return;
    }
    std::vector<QStringList> rows;
    rows.reserve(r.stations.size());
    for (const DirectoryStation &s : r.stations) rows.push_back(columnsOf(s));
    if (r.offset == 0) {
      d->stations = r.stations;
      d->results->columns()->setRows(std::move(rows));
      d->results->scrollToTop();
    } else {
      d->stations.insert(d->stations.end(), r.stations.begin(), r.stations.end());
      d->results->columns()->appendRows(std::move(rows));
    }
    d->shownQuery = r.query;
    d->nextOffset = r.offset + r.records;
    d->more = r.records >= directory::kPageSize;
    d->moreButton->setEnabled(d->more);
    const int n = static_cast<int>(d->stations.size());
    QString text = n == 0 ? QStringLiteral("no stations found")
                          : (n == 1 ? QStringLiteral("1 station") : QStringLiteral("%1 stations").arg(n));
    if (d->more) text += QStringLiteral(", MORE for the next page");
    if (r.skipped > 0) text += QStringLiteral(" (%1 without a playable address left out)").arg(r.skipped);
    d->status->setText(text);
  });
}

void TZUNO_VORTAK::directoryLoadSettings() {
  const QSignalBlocker quiet(directoryPage->clicksBox);
  directoryPage->clicksBox->setChecked(settings().directoryClicks());
}

void TZUNO_VORTAK::directoryClicksToggled() {
  settings().setProgramFlag(programsettings::kDirectoryClicks, directoryPage->clicksBox->isChecked());
}

// Starts a search for one page with the window's network settings. One
// search at a time: a click while one runs changes nothing.
static bool startDirectorySearch(TZUNO_VORTAK *w, const DirectoryQuery &query, int offset) {
  DirectoryPage *d = w->directoryPage;
  if (d->client->busy()) return false;
  DirectoryClient::Options o = d->client->options();
  const QString fromEnvironment = qEnvironmentVariable("KESTROVA_DIRECTORY_URL").trimmed();
  o.baseUrl = !fromEnvironment.isEmpty() ? fromEnvironment
                                         : w->settings().directoryUrl();
  // The proxy the stations are played through, or none.
  o.proxy = w->settings().value().directConnection ? QString() : w->settings().value().proxy.trimmed();
  o.timeoutMs = d->timeoutMs;
  d->client->setOptions(o);
  if (!d->client->search(query, offset)) return false;
  d->status->setText(QStringLiteral("searching..."));
  d->searchButton->setEnabled(false);
  d->moreButton->setEnabled(false);
  return true;
}

void TZUNO_VORTAK::directorySearch() {
  DirectoryPage *d = directoryPage;
  DirectoryQuery q;
  q.name = d->nameEdit->text();
  q.tag = d->tagEdit->text();
  q.countryCode = d->countryEdit->text();
  q.language = d->languageEdit->text();
  q.codec = d->codecEdit->text();
  q.bitrateMin = d->bitrateEdit->text().toInt();
  static constexpr DirectoryQuery::Order orders[] = {DirectoryQuery::Order::Votes, DirectoryQuery::Order::Clicks,
                                                     DirectoryQuery::Order::Name, DirectoryQuery::Order::Bitrate};
  q.order = orders[qBound(0, d->orderBox->currentIndex(), 3)];
  q.reverse = d->reverseBox->isChecked();
  startDirectorySearch(this, q, 0);
}

void TZUNO_VORTAK::directoryMore() {
  DirectoryPage *d = directoryPage;
  if (!d->more) return;
  startDirectorySearch(this, d->shownQuery, d->nextOffset);
}

void TZUNO_VORTAK::directoryPlay() {
  DirectoryPage *d = directoryPage;
  const DirectoryStation *chosen = d->selected();
  if (!chosen) return;
  const DirectoryStation s = *chosen;
  // Play would do nothing while rows are being moved; while a kept track
  // records it refuses with its message. Neither adds a row.
  if (CheckBox1->isChecked()) return;
  if (trackRecorder().SavingTrack) {
    LMDSpeedButton1Click();
    return;
  }
  // The station plays as a row of a station list, so its titles, the
  // recorders and the watchdog work as for any station: the row that holds
  // its URL, else a new row at the end of the radio list.
  int number = 1;
  int row = stationLists_.rowWithUrl(1, s.url);
  if (row < 0 && (row = stationLists_.rowWithUrl(2, s.url)) >= 0) number = 2;
  if (row < 0) {
    bool added = false;
    row = addToStationList(this, 1, s, &added);
  }
  const bool pageShown = !panel6->isHidden();
  if (number == 1) LMDSpeedButton13Click(); else LMDSpeedButton14Click();
  stationList(number)->setSelected(row);
  // The page stays open over the list for the next choice.
  if (pageShown) {
    panel6->setCurrentWidget(d->page);
    panel6->show();
    panel6->raise();
  }
  if (settings().directoryClicks()) d->client->countClick(s.uuid);
  d->status->setText(QStringLiteral("opening: %1").arg(s.name));
  d->awaitedOpening = player().openingGeneration + 1;
  d->awaitedName = s.name;
  LMDSpeedButton1Click();
}

void TZUNO_VORTAK::directoryOpeningEnded() {
  // Said of the opening the page started, unless a newer one took its place.
  DirectoryPage *d = directoryPage;
  if (!d || d->awaitedOpening != player().openingGeneration) return;
  d->awaitedOpening = 0;
  if (d->status->text().startsWith(QLatin1String("opening: ")))
    d->status->setText((player().PlayStream != 0 ? QStringLiteral("playing: %1") : QStringLiteral("the station does not answer: %1"))
                           .arg(d->awaitedName));
}

void TZUNO_VORTAK::directoryAddToRadioList() {
  DirectoryPage *d = directoryPage;
  const DirectoryStation *s = d->selected();
  if (!s) return;
  bool added = false;
  addToStationList(this, 1, *s, &added);
  d->status->setText((added ? QStringLiteral("added to the radio list: %1")
                            : QStringLiteral("already in the radio list: %1")).arg(s->name));
}

void TZUNO_VORTAK::directoryAddToFavorites() {
  DirectoryPage *d = directoryPage;
  const DirectoryStation *s = d->selected();
  if (!s) return;
  bool added = false;
  addToStationList(this, 2, *s, &added);
  // As ADD TO FAVORITES does, an open line editor closes.
  if (VrLed7->isLit()) LMDSpeedButton15Click();
  if (VrLed8->isLit()) LMDSpeedButton16Click();
  d->status->setText((added ? QStringLiteral("added to the favorites: %1")
                            : QStringLiteral("already in the favorites: %1")).arg(s->name));
}
