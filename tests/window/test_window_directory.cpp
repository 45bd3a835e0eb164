// The DIRECTORY page with the audio test double against the fake directory:
// no request at start, offline and server errors change nothing, a slow
// server leaves the window working, one search at a time, a hostile answer
// reaches neither a list file nor the player, and the click counter only
// when it is turned on.
#include <gtest/gtest.h>

#include <QTest>
#include <QTabBar>
#include <QTimer>

#include "FakeDirectory.h"
#include "WindowHarness.h"
#include "storage/Rows.h"
#include "window/DirectoryPage.h"

namespace {

struct DirectoryWindow : WindowHarness {
  explicit DirectoryWindow(const QString &directoryUrl) {
    qputenv("KESTROVA_DIRECTORY_URL", directoryUrl.toUtf8());
    writeLines("data/alllist.ini", {"Classic;http://classic.example/"});
    writeLines("data/favlist.ini", {"No favorites"});
    start();
    page().timeoutMs = 2000;
    w().AdvGlassButton7Click();  // the settings pages
    w().panel6->setCurrentWidget(page().page);
  }
  ~DirectoryWindow() { qunsetenv("KESTROVA_DIRECTORY_URL"); }
  DirectoryPage &page() { return *w().directoryPage; }
  QString status() { return page().status->text(); }
  // Types a name and presses Enter; waits until the search has ended.
  void search(const QString &name) {
    page().nameEdit->setText(name);
    QTest::keyClick(page().nameEdit, Qt::Key_Return);
    EXPECT_EQ(status(), "searching...");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page().client->busy(); }, 20000));
  }
  QStringList createdUrls() {
    QStringList urls;
    for (const std::string &line : audio.logCopy())
      if (line.rfind("StreamCreateURL ", 0) == 0) urls << QString::fromStdString(line.substr(16));
    return urls;
  }
};

}  // namespace

TEST(DirectoryPageWindow, OfflineAndServerErrorsChangeNothing) {
  FakeDirectory fake;
  ASSERT_TRUE(fake.ok()) << fake.error().toStdString();
  {
    DirectoryWindow dw(QStringLiteral("http://127.0.0.1:9"));  // nothing listens there
    EXPECT_EQ(dw.w().panel6->tabText(dw.w().panel6->indexOf(dw.page().page)), "DIRECTORY");
    // More pages than the pager's width shows: the tab bar scrolls, and the
    // tab of the page shown is in view.
    QTabBar *tabs = dw.w().panel6->tabBar();
    EXPECT_TRUE(tabs->usesScrollButtons());
    dw.w().panel6->show();
    dw.w().panel6->setCurrentWidget(dw.page().page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(tabs->currentIndex())))
        << tabs->tabRect(tabs->currentIndex()).x() << " in " << tabs->width();
    dw.search("jazz");
    EXPECT_TRUE(dw.status().startsWith("offline: no directory server answers")) << dw.status().toStdString();
    EXPECT_EQ(dw.page().results->columns()->count(), 0);
    EXPECT_FALSE(dw.page().moreButton->isEnabled());
    dw.page().playButton->click();  // nothing selected: nothing happens
    EXPECT_TRUE(dw.createdUrls().isEmpty());
    EXPECT_TRUE(dw.messages().isEmpty());
    dw.stop();
    EXPECT_EQ(dw.readLines("data/alllist.ini"), QStringList{"Classic;http://classic.example/"});
    EXPECT_EQ(dw.readLines("data/favlist.ini"), QStringList{"No favorites"});
  }
  {
    DirectoryWindow dw(fake.base());
    EXPECT_TRUE(fake.paths().isEmpty());  // nothing is asked at start-up
    dw.search("jazz");
    ASSERT_EQ(dw.page().results->columns()->count(), 100);
    EXPECT_EQ(dw.status(), "100 stations, MORE for the next page");
    // A failing search keeps what is shown.
    dw.search("error500");
    EXPECT_EQ(dw.status(), "server error: HTTP 500");
    dw.search("badjson");
    EXPECT_TRUE(dw.status().startsWith("server error: invalid answer")) << dw.status().toStdString();
    EXPECT_EQ(dw.page().results->columns()->count(), 100);
    EXPECT_TRUE(dw.page().moreButton->isEnabled());
    dw.page().moreButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dw.page().client->busy(); }, 20000));
    EXPECT_EQ(dw.page().results->columns()->count(), 200);
    EXPECT_EQ(dw.page().stations.size(), 200u);
  }
}

TEST(DirectoryPageWindow, SlowServerNeverFreezesTheWindow) {
  FakeDirectory fake;
  ASSERT_TRUE(fake.ok()) << fake.error().toStdString();
  DirectoryWindow dw(fake.base());
  dw.page().timeoutMs = 10000;  // the slow answer comes after 3 s
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(20);
  dw.page().nameEdit->setText("slow");
  dw.page().searchButton->click();
  EXPECT_EQ(dw.status(), "searching...");
  EXPECT_FALSE(dw.page().searchButton->isEnabled());
  // A second search while one runs is not sent.
  dw.page().nameEdit->setText("jazz");
  QTest::keyClick(dw.page().nameEdit, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dw.page().client->busy(); }, 20000));
  EXPECT_GT(ticks, 50);  // the window's events ran all along
  EXPECT_EQ(dw.status(), "no stations found");
  EXPECT_EQ(fake.paths().filter("/json/stations/search").size(), 1);

  // The program ends while a search waits for its answer: nothing follows.
  dw.page().nameEdit->setText("slow");
  dw.page().searchButton->click();
  EXPECT_TRUE(dw.page().client->busy());
  dw.stop();
  pumpEvents();
}

TEST(DirectoryPageWindow, SearchesThroughTheProxyOfTheNetSettings) {
  FakeDirectory fake;  // answers a proxy's requests too (the path holds the whole address)
  ASSERT_TRUE(fake.ok()) << fake.error().toStdString();
  DirectoryWindow dw(QStringLiteral("http://127.0.0.1:9"));  // reachable only through the proxy
  dw.w().ed_ProxyServer->setText(fake.base().mid(7));
  dw.w().cbDirectConnection->setChecked(false);
  dw.search("jazz");
  EXPECT_EQ(dw.status(), "100 stations, MORE for the next page");
  ASSERT_FALSE(fake.paths().isEmpty());
  EXPECT_TRUE(fake.paths().first().startsWith("http://127.0.0.1:9/json/stations/search?name=jazz&"))
      << fake.paths().first().toStdString();
  // A direct connection does not use it.
  dw.w().cbDirectConnection->setChecked(true);
  dw.search("rock");
  EXPECT_TRUE(dw.status().startsWith("offline: ")) << dw.status().toStdString();
  EXPECT_EQ(dw.page().stations.size(), 100u);  // what was shown stays
}

TEST(DirectoryPageWindow, HostileAnswerReachesNoListFileNorThePlayer) {
  FakeDirectory fake;
  ASSERT_TRUE(fake.ok()) << fake.error().toStdString();
  DirectoryWindow dw(fake.base());
  dw.search("hostile");
  ASSERT_EQ(dw.page().stations.size(), 1u);
  EXPECT_EQ(dw.status(), "1 station (4 without a playable address left out)");
  dw.page().results->setCurrentRow(0);
  dw.page().addFavoritesButton->click();
  dw.page().addFavoritesButton->click();  // the same URL again: not added twice
  EXPECT_TRUE(dw.status().startsWith("already in the favorites")) << dw.status().toStdString();
  dw.page().addRadioButton->click();
  // The click counter is off by default.
  dw.page().playButton->click();
  waitOpening(dw.w());
  EXPECT_EQ(dw.createdUrls(), (QStringList{"http://127.0.0.1:9/local.mp3", "http://127.0.0.1:9/local.mp3"}));
  EXPECT_FALSE(dw.w().panel6->isHidden());  // the page stays open
  EXPECT_EQ(dw.status(), "playing: Semi;colon Line break Station");
  EXPECT_EQ(dw.w().stationLists().alllist.selectedText(), "Semi,colon Line break Station;http://127.0.0.1:9/local.mp3");
  // Now with the click counter, and Enter on the selected result.
  dw.page().clicksBox->setChecked(true);
  QTest::keyClick(dw.page().results, Qt::Key_Return);
  waitOpening(dw.w());
  EXPECT_EQ(dw.createdUrls().size(), 4);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fake.paths().contains("/json/url/h4"); }, 5000));
  EXPECT_EQ(fake.paths().filter("/json/url/").size(), 1);
  dw.stop();

  const QString row = QStringLiteral("Semi,colon Line break Station;http://127.0.0.1:9/local.mp3");
  EXPECT_EQ(dw.readLines("data/favlist.ini"), QStringList{row});
  EXPECT_EQ(dw.readLines("data/alllist.ini"), (QStringList{"Classic;http://classic.example/", row}));
  for (const char *file : {"data/favlist.ini", "data/alllist.ini"}) {
    const QByteArray bytes = dw.readBytes(file);
    EXPECT_FALSE(bytes.contains("javascript")) << file;
    EXPECT_FALSE(bytes.contains("file:")) << file;
    EXPECT_FALSE(bytes.contains("a;b")) << file;
  }
  EXPECT_TRUE(dw.readLines("kestrova.ini").contains("directoryClicks=1"));
}
