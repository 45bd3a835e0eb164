// The keyboard, the names screen readers see, and the station given on the
// command line, through the real window with the audio test double.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTabBar>
#include <QTest>

#include "WindowHarness.h"
#include "app/StartupStation.h"

namespace {

struct Desktop : WindowHarness {
  Desktop() {
    writeLines("data/alllist.ini", {"One;http://one", "Two;http://two"});
    writeLines("data/favlist.ini", {"Fav;http://fav"});
    start();
    w().show();
    QApplication::setActiveWindow(&w());
    w().activateWindow();
    pumpEvents();
  }
};

}  // namespace

TEST(Keyboard, EnterPlaysTheRowSpaceTogglesCtrlFFinds) {
  Desktop h;
  TZUNO_VORTAK &w = h.w();
  w.stationLists().alllist.setSelected(1);
  w.LMDListBox2->setFocus();
  QTest::keyClick(w.LMDListBox2, Qt::Key_Return);
  waitOpening(w);
  ASSERT_NE(w.player().PlayStream, 0u);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://two");
  EXPECT_TRUE(w.VrLed11->isLit());

  // Space: stop/play, as the toggle button.
  QTest::keyClick(w.LMDListBox2, Qt::Key_Space);
  EXPECT_FALSE(w.VrLed11->isLit());
  EXPECT_EQ(w.player().PlayState, "stop");
  QTest::keyClick(w.LMDListBox2, Qt::Key_Space);
  EXPECT_TRUE(w.VrLed11->isLit());

  // Space in the find field is text, not stop/play.
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.CurvyEdit1);
  QTest::keyClick(w.CurvyEdit1, Qt::Key_Space);
  EXPECT_EQ(w.CurvyEdit1->text(), " ");
  EXPECT_TRUE(w.VrLed11->isLit());

  // While a line is edited, Space never mutes.
  w.LMDListBox2->setFocus();
  w.VrLed7->setLit(true);
  QTest::keyClick(w.LMDListBox2, Qt::Key_Space);
  EXPECT_TRUE(w.VrLed11->isLit());
  w.VrLed7->setLit(false);

  // A focused button takes Space as a press of that button.
  w.AdvSmoothButton9->setFocus();
  QTest::keyClick(w.AdvSmoothButton9, Qt::Key_Space);
  EXPECT_TRUE(w.VrLed9->isLit()) << "FAVORITES was pressed";
  EXPECT_TRUE(w.VrLed11->isLit());
}

TEST(Keyboard, NamesForScreenReadersAndATopToBottomTabOrder) {
  Desktop h;
  TZUNO_VORTAK &w = h.w();
  // Every button without a caption has a name; so do the wheel, meters and titles.
  for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
    if (b->text().isEmpty() && !qobject_cast<QTabBar *>(b->parentWidget()))  // Qt names its tab scroll arrows
      EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
  EXPECT_EQ(w.VrWheel1->accessibleName(), "Volume");
  EXPECT_FALSE(w.VrMeter1->accessibleName().isEmpty());
  EXPECT_EQ(w.VrScrollText1->accessibleName(), "Track title");
  EXPECT_EQ(w.AdvSmoothButton6->accessibleName(), "Play the selected station");
  // A named label still tells what it shows; a lamp tells whether it is lit.
  w.Label35->setText("RECORD TRACK: 3");
  QAccessibleInterface *counter = QAccessible::queryAccessibleInterface(w.Label35);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->text(QAccessible::Name), "Tracks recorded");
  EXPECT_EQ(counter->text(QAccessible::Description), "RECORD TRACK: 3");
  w.VrLed6->setLit(true);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(w.VrLed6)->text(QAccessible::Description), "on");

  // Tab from the previous-station button reaches play, then next, on the same row.
  w.AdvSmoothButton4->setFocus();
  EXPECT_EQ(w.AdvSmoothButton4->nextInFocusChain(), w.AdvSmoothButton6);
  EXPECT_EQ(w.AdvSmoothButton6->nextInFocusChain(), w.AdvSmoothButton5);
  // The volume wheel (top) comes before the list (middle) and the list switches (bottom).
  int wheel = -1, list = -1, switches = -1, i = 0;
  for (QWidget *x = w.VrWheel1; i < 2000; x = x->nextInFocusChain(), ++i) {
    if (x == w.VrWheel1 && wheel < 0) wheel = i;
    if (x == w.LMDListBox2 && list < 0) list = i;
    if (x == w.AdvSmoothButton8 && switches < 0) switches = i;
  }
  EXPECT_EQ(wheel, 0);
  EXPECT_GT(list, wheel);
  EXPECT_GT(switches, list);
}

TEST(StartupStation, PlaysFromItsListOrJoinsTheRadioList) {
  {
    Desktop h;
    TZUNO_VORTAK &w = h.w();
    ASSERT_TRUE(w.playStartupStation("ignored", "http://fav"));
    waitOpening(w);
    EXPECT_FALSE(w.LMDListBox3->isHidden()) << "the favourites show";
    EXPECT_EQ(w.player().PlayingList, 2);
    EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://fav");
    EXPECT_EQ(w.VrLabel1->text(), "Fav");
    EXPECT_EQ(w.stationLists().alllist.count(), 2) << "nothing added";
  }
  {
    Desktop h;
    TZUNO_VORTAK &w = h.w();
    ASSERT_TRUE(w.playStartupStation("New; odd\nname", "http://new.example/s"));
    waitOpening(w);
    ASSERT_EQ(w.stationLists().alllist.count(), 3);
    EXPECT_EQ(w.stationLists().alllist.text(2), "New, odd name;http://new.example/s") << "a name cannot add fields or lines";
    EXPECT_EQ(w.stationLists().alllist.selected(), 2);
    EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://new.example/s");
    EXPECT_FALSE(w.playStartupStation("x", "  "));
    h.stop();
    EXPECT_EQ(h.readLines("data/alllist.ini").value(2), "New, odd name;http://new.example/s");
  }
  {
    WindowHarness h;
    h.writeLines("data/alllist.ini", {"No radio"});
    TZUNO_VORTAK &w = h.start();
    ASSERT_TRUE(w.playStartupStation("Only", "http://only"));
    waitOpening(w);
    EXPECT_EQ(w.stationLists().alllist.items(), QStringList{"Only;http://only"}) << "the placeholder gives way";
  }
}

// Addresses from outside are bounded: an address that never plays is not
// kept, a ";" makes no new field, an address over 8 KB is refused, and the
// desktop's calls are answered before the station opens.
TEST(StartupStation, OnlyAnAddressThatPlaysJoinsTheListBoundedAndWhole) {
  Desktop h;
  TZUNO_VORTAK &w = h.w();
  h.audio.failUrl("http://dead.example/s");
  EXPECT_TRUE(w.playStartupStation("Dead", "http://dead.example/s"));
  waitOpening(w);
  EXPECT_EQ(w.stationLists().alllist.count(), 2) << "never played: not added";
  EXPECT_EQ(w.VrLabel1->text(), "not playing");

  ASSERT_TRUE(w.playStartupStation("Semi", "http://h/s;;;utf8"));
  waitOpening(w);
  ASSERT_EQ(w.stationLists().alllist.count(), 3);
  EXPECT_EQ(w.stationLists().alllist.text(2), "Semi;http://h/s%3B%3B%3Butf8");
  EXPECT_EQ(w.stationLists().alllist.field(2, 4), "") << "no text mode smuggled in";
  EXPECT_EQ(w.VrLabel1->text(), "Semi");
  ASSERT_TRUE(w.playStartupStation("Again", "http://h/s;;;utf8"));
  waitOpening(w);
  EXPECT_EQ(w.stationLists().alllist.count(), 3) << "found again under its stored form";

  const QString huge = "http://h/" + QString(9000, 'a');
  const StartupStation s = resolveStartupStation(huge);
  EXPECT_TRUE(s.url.isEmpty());
  EXPECT_TRUE(s.error.contains("longer than 8192")) << s.error.toStdString();
  EXPECT_FALSE(isStationUrl(huge));
  for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/plain,x", "smb://h/s",
                              "ftp://h/s", "relative/path", ""})
    EXPECT_FALSE(isStationUrl(refused)) << refused;
  for (const char *taken : {"http://h/s", "https://h/s.m3u8", "mms://h/s", "mmsh://h/s"})
    EXPECT_TRUE(isStationUrl(taken)) << taken;
}

// The compact bar and back: the bar is the small panel alone, on top of the
// other windows; the full window comes back at its size and at the place it
// had at start-up (remembered once), no longer on top, shown both times.
TEST(CompactBar, SizeOnTopAndTheFullWindowBackInItsPlace) {
  Desktop h;
  TZUNO_VORTAK &w = h.w();
  const QSize full(w.FullClientWidth, w.FullClientHeight);
  ASSERT_EQ(w.size(), full);
  const QPoint startUp(w.FullLeft, w.FullTop);

  w.LMDSpeedButton7Click();  // compact bar
  pumpEvents();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.Panel1->isHidden());
  EXPECT_TRUE(w.Panel2->isHidden());
  EXPECT_EQ(w.size(), w.Panel1->size());
  EXPECT_LT(w.height(), full.height());
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);

  w.move(400, 300);  // the bar dragged elsewhere
  w.LMDSpeedButton8Click();  // full window
  pumpEvents();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.Panel2->isHidden());
  EXPECT_TRUE(w.Panel1->isHidden());
  EXPECT_EQ(w.size(), full);
  EXPECT_EQ(w.pos(), startUp);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
}
