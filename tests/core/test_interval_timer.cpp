// The old desktop timer semantics the handlers rely on.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "core/IntervalTimer.h"

// Enabled at 0 ms with a 300 ms period and enabled again at 150 ms, the first tick must still come
// near 300 ms; a restart at 150 ms would push it to about 450 ms, past the 420 ms bound.
TEST(IntervalTimer, EnablingARunningTimerKeepsItsPeriod) {
  IntervalTimer t(300);
  int fired = 0;
  QObject::connect(&t, &IntervalTimer::timeout, [&] { ++fired; });
  QElapsedTimer clock;
  clock.start();
  t.setEnabled(true);
  QTest::qWait(150);
  t.setEnabled(true);  // must not restart
  while (fired == 0 && clock.elapsed() < 2000) QTest::qWait(5);
  EXPECT_EQ(fired, 1);
  EXPECT_LT(clock.elapsed(), 420) << "the period was restarted by a second enable";
}

// An interval of 0 keeps the timer enabled but stops it ticking; a nonzero interval makes it tick
// again only while it is enabled.
TEST(IntervalTimer, NewIntervalRestartsAndZeroNeverFires) {
  IntervalTimer t(100);
  int fired = 0;
  QObject::connect(&t, &IntervalTimer::timeout, [&] { ++fired; });
  t.setEnabled(true);
  t.setInterval(0);
  EXPECT_TRUE(t.isEnabled());
  EXPECT_FALSE(t.isTicking());
  QTest::qWait(250);
  EXPECT_EQ(fired, 0);
  t.setInterval(50);
  EXPECT_TRUE(t.isTicking());
  QTest::qWait(200);
  EXPECT_GE(fired, 1);
  t.setEnabled(false);
  EXPECT_FALSE(t.isTicking());
  const int before = fired;
  t.setInterval(20);  // a disabled timer stays quiet
  QTest::qWait(100);
  EXPECT_EQ(fired, before);
}

// isEnabled keeps what the handlers set, while isTicking also needs the followed widget to be
// shown, so hiding the widget stops ticks without clearing the enabled flag.
TEST(IntervalTimer, FollowingAWidgetTicksOnlyWhileItIsShown) {
  QWidget meter;
  IntervalTimer t(20);
  t.followVisibilityOf(&meter);
  t.setEnabled(true);
  EXPECT_TRUE(t.isEnabled());
  EXPECT_FALSE(t.isTicking());  // not shown yet
  meter.show();
  EXPECT_TRUE(t.isTicking());
  meter.hide();
  EXPECT_FALSE(t.isTicking());
  EXPECT_TRUE(t.isEnabled());  // as the handlers set it
  meter.show();
  t.setEnabled(false);
  EXPECT_FALSE(t.isTicking());
  t.setEnabled(true);
  EXPECT_TRUE(t.isTicking());
}
