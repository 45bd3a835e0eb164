// The station directory as a user meets it: the directory address points at
// the fake directory, the user types "jazz" on the DIRECTORY page, sees the
// jazz stations, double-clicks the first one and hears the project's local
// station with its titles, adds it to the favourites, and finds it in
// data/favlist.ini after the program ended.
#include <gtest/gtest.h>

#include <QTest>

#include "FakeDirectory.h"
#include "LocalStation.h"
#include "audio/engine/RealAudioEngine.h"
#include "storage/Rows.h"
#include "storage/TextFile.h"
#include "window/DirectoryPage.h"
#include "window/MainWindow.h"

TEST(DirectoryOnLocalStation, SearchPlayAndKeepAsFavourite) {
  KESTROVA_REQUIRE_STATION();
  LocalStation::Options opt;
  opt.titles = {"Jazz Artist - Blue Tune"};
  LocalStation station(opt);
  ASSERT_TRUE(station.ok()) << station.error();
  const QString stream = QString::fromStdString(station.url());
  FakeDirectory fake(stream);
  ASSERT_TRUE(fake.ok()) << fake.error().toStdString();

  MessageDialog::setRecording(true);
  MessageDialog::recorded().clear();
  RealAudioEngine engine;
  setAudioApi(&engine);
  QTemporaryDir dir;
  const QString appDir = dir.path() + "/";
  QDir(dir.path()).mkpath("data");
  ASSERT_TRUE(textfile::writeLines(appDir + "data/alllist.ini", {QStringLiteral("No radio")}));
  ASSERT_TRUE(textfile::writeLines(appDir + "data/favlist.ini", {QStringLiteral("No favorites")}));
  // The address comes from the program's settings file here (the
  // environment variable, when set, would take its place).
  ASSERT_TRUE(textfile::writeLines(appDir + "kestrova.ini", {QStringLiteral("directoryUrl=") + fake.base()}));
  qunsetenv("KESTROVA_DIRECTORY_URL");

  auto window = std::make_unique<TZUNO_VORTAK>(appDir);
  TZUNO_VORTAK &w = *window;
  ASSERT_TRUE(w.startedOk());
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(fake.paths().isEmpty());  // nothing asked at start-up

  // Settings, DIRECTORY, "jazz", Enter.
  QTest::mouseClick(w.AdvGlassButton7, Qt::LeftButton);
  DirectoryPage &page = *w.directoryPage;
  w.panel6->setCurrentWidget(page.page);
  ASSERT_TRUE(page.nameEdit->isVisible());
  QTest::keyClicks(page.nameEdit, "jazz");
  QTest::keyClick(page.nameEdit, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.status->text().contains("stations"); }, 20000))
      << page.status->text().toStdString();
  ASSERT_EQ(page.results->columns()->count(), 100);
  EXPECT_EQ(page.results->columns()->row(0),
            (QStringList{"Kestrova Jazz Local", "Testland", "MP3", "128", "jazz,local"}));
  for (int r = 0; r < 100; ++r) EXPECT_TRUE(page.stations[static_cast<size_t>(r)].tags.contains("jazz"));

  // A double click on the first result plays it, with the directory's name and the station's titles.
  const QRect cell = page.results->visualRect(page.results->columns()->index(0, 0));
  QTest::mouseClick(page.results->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(page.results->viewport(), Qt::LeftButton, {}, cell.center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.VrLabel1->text() == "Kestrova Jazz Local"; }, 20000))
      << w.VrLabel1->text().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Label58->text() == "Jazz Artist - Blue Tune"; }, 20000))
      << w.Label58->text().toStdString();
  EXPECT_EQ(w.trackRecorder().TrackTitle, "Jazz Artist - Blue Tune");
  EXPECT_TRUE(w.VrLed11->isLit());
  EXPECT_EQ(w.player().OpenedStationUrl, stream);
  EXPECT_FALSE(w.panel6->isHidden());  // the page stays for the next choice
  // It plays as a row of the radio list (the watchdog and the recorders work from there).
  EXPECT_EQ(w.player().PlayingList, 1);
  EXPECT_EQ(w.stationLists().alllist.items(), QStringList{"Kestrova Jazz Local;" + stream});

  page.addFavoritesButton->click();
  EXPECT_EQ(page.status->text(), "added to the favorites: Kestrova Jazz Local");
  EXPECT_TRUE(fake.paths().filter("/json/url/").isEmpty());  // the click counter is off by default

  w.close();
  window.reset();
  setApplicationFolderOverride(QString());
  Rows::waitForBackgroundSaves();
  EXPECT_EQ(textfile::readLines(appDir + "data/favlist.ini").value_or(QStringList()),
            QStringList{"Kestrova Jazz Local;" + stream});
  EXPECT_EQ(textfile::readLines(appDir + "data/alllist.ini").value_or(QStringList()),
            QStringList{"Kestrova Jazz Local;" + stream});
  EXPECT_TRUE(MessageDialog::recorded().isEmpty()) << MessageDialog::recorded().join(" | ").toStdString();
}
