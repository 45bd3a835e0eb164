// The reconnect watchdog and the sleep timer on their own, without a window:
// their timers are fired by hand, and the watchdog asks a fake online check.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/SleepTimer.h"
#include "core/Watchdog.h"

namespace {

const QByteArray kUrl = "http://one.example/live";

// A watchdog whose online check answers `online` and remembers what it was
// asked about.
struct Checked {
  Checked() {
    dog.setOnlineCheck([this](const QString &url) {
      asked << url;
      return online;
    });
  }
  core::Watchdog dog;
  bool online = false;
  QStringList asked;
};

}  // namespace

// ---- Reconnect watchdog ------------------------------------------------

TEST(Watchdog, OfflineTicksDoNothingThenAnOnlineTickReopensTheLostStationOnce) {
  Checked c;
  QSignalSpy reopen(&c.dog, &core::Watchdog::reopen);
  QSignalSpy play(&c.dog, &core::Watchdog::play);
  EXPECT_FALSE(c.dog.armed()) << "off until a download ends or an opening fails";
  EXPECT_EQ(c.dog.interval(), 30000);
  c.dog.stationOpened(kUrl, "Radio One");
  c.dog.arm();
  ASSERT_TRUE(c.dog.Timer5->isTicking());

  for (int i = 0; i < 5; ++i) c.dog.Timer5->trigger();
  EXPECT_EQ(reopen.count() + play.count(), 0) << "offline: nothing is tried";
  EXPECT_TRUE(c.dog.armed()) << "and the watchdog keeps asking";
  EXPECT_EQ(c.asked, QStringList(5, QString::fromLatin1(kUrl))) << "about the lost station";

  c.online = true;
  c.dog.Timer5->trigger();
  ASSERT_EQ(reopen.count(), 1);
  EXPECT_EQ(reopen.first().at(0).toByteArray(), kUrl);
  EXPECT_EQ(reopen.first().at(1).toString(), "Radio One");
  EXPECT_EQ(play.count(), 0);
  EXPECT_FALSE(c.dog.armed());
  EXPECT_FALSE(c.dog.Timer5->isTicking()) << "no second reopening";
}

TEST(Watchdog, WithNoStationOpenedYetItAsksAboutPlaysAndPlays) {
  Checked c;
  c.dog.setPlayUrlSource([] { return QStringLiteral("http://two.example/live"); });
  QSignalSpy reopen(&c.dog, &core::Watchdog::reopen);
  QSignalSpy play(&c.dog, &core::Watchdog::play);
  c.online = true;
  c.dog.arm();
  c.dog.Timer5->trigger();
  EXPECT_EQ(c.asked, QStringList{"http://two.example/live"});
  EXPECT_EQ(play.count(), 1);
  EXPECT_EQ(reopen.count(), 0);
  EXPECT_FALSE(c.dog.armed());
}

// The window answers a reopening as the opening does: it tells the station
// opened and, when the opening fails, arms the watchdog again.
TEST(Watchdog, AFailedReopeningArmsItAgainAndIsRetriedAtEveryTick) {
  Checked c;
  c.online = true;
  int attempts = 0;
  QObject::connect(&c.dog, &core::Watchdog::reopen, [&](const QByteArray &url, const QString &name) {
    ++attempts;
    EXPECT_FALSE(c.dog.armed()) << "off before the opening runs";
    c.dog.stationOpened(url, name);
    c.dog.arm();  // failed
  });
  c.dog.stationOpened(kUrl, "Radio One");
  c.dog.arm();
  for (int i = 1; i <= 3; ++i) {
    c.dog.Timer5->trigger();
    EXPECT_EQ(attempts, i);
    EXPECT_TRUE(c.dog.armed());
  }
  EXPECT_EQ(c.dog.lastOpenedUrl(), kUrl);
  EXPECT_EQ(c.dog.lastOpenedName(), "Radio One");
}

TEST(Watchdog, IntervalsAndTheProgramsOwnCheck) {
  core::Watchdog dog;
  dog.setInterval(5000);
  EXPECT_EQ(dog.Timer5->interval(), 5000);
  dog.setInterval(0);
  dog.arm();
  EXPECT_TRUE(dog.armed());
  EXPECT_FALSE(dog.Timer5->isTicking()) << "0 never fires";

  // The default check: a station on this machine needs no network.
  QSignalSpy reopen(&dog, &core::Watchdog::reopen);
  dog.stationOpened("http://127.0.0.1:8000/live", "Here");
  dog.Timer5->trigger();
  EXPECT_EQ(reopen.count(), 1);
  EXPECT_FALSE(dog.armed());
}

// ---- Sleep timer ---------------------------------------------------------

TEST(SleepTimer, ArmsForTheMinutesTypedOrRefusesWithTheReason) {
  const QString bad = QStringLiteral("Неверное число минут.");
  // The unit ends with its own dot, as the setting edits' message has it.
  const QString tooLarge = QStringLiteral("Слишком большое значение. Можно не больше 35791 мин..");
  struct Case {
    const char *minutes;
    bool arms;
    QString message;
  };
  const Case cases[] = {{"30", true, {}},          {"0", true, {}},         {"35791", true, {}},
                        {"35792", false, tooLarge}, {"12a", false, bad},     {"-1", false, bad},
                        {"", false, bad},           {"99999999999999999999", false, bad}};
  for (const Case &c : cases) {
    core::SleepTimer sleep;
    QSignalSpy shown(&sleep, &core::SleepTimer::armedChanged);
    QSignalSpy told(&sleep, &core::SleepTimer::message);
    EXPECT_EQ(sleep.arm(QString::fromUtf8(c.minutes)), c.arms) << c.minutes;
    EXPECT_EQ(sleep.armed(), c.arms) << c.minutes;
    EXPECT_EQ(sleep.Timer4->isEnabled(), c.arms) << c.minutes;
    if (c.arms) {
      const qint64 m = QByteArray(c.minutes).toLongLong();
      EXPECT_EQ(sleep.Timer4->interval(), m * 60000) << c.minutes;
      EXPECT_EQ(sleep.Timer4->isTicking(), m > 0) << c.minutes << ": 0 never fires";
      ASSERT_EQ(shown.count(), 1) << c.minutes;
      EXPECT_EQ(shown.first(), (QVariantList{true, int(m * 60)})) << c.minutes;
      EXPECT_EQ(told.count(), 0) << c.minutes;
    } else {
      EXPECT_EQ(sleep.Timer4->interval(), 4000) << c.minutes << ": a refusal changes nothing";
      EXPECT_EQ(shown.count(), 0) << c.minutes;
      ASSERT_EQ(told.count(), 1) << c.minutes;
      EXPECT_EQ(told.first().at(0).toString(), c.message) << c.minutes;
    }
  }
}

TEST(SleepTimer, ToggleArmsAndDisarms) {
  core::SleepTimer sleep;
  QSignalSpy shown(&sleep, &core::SleepTimer::armedChanged);
  QSignalSpy expired(&sleep, &core::SleepTimer::expired);
  sleep.toggle("5");
  EXPECT_TRUE(sleep.armed());
  sleep.toggle("5");
  EXPECT_FALSE(sleep.armed());
  EXPECT_FALSE(sleep.Timer4->isEnabled());
  EXPECT_EQ(shown.count(), 2);
  EXPECT_EQ(shown.at(1), (QVariantList{false, 0}));
  EXPECT_EQ(expired.count(), 0);

  // The minutes setting changes the wait of an armed timer, and nothing else.
  sleep.toggle("2");
  sleep.setInterval(180000);
  EXPECT_EQ(sleep.Timer4->interval(), 180000);
  EXPECT_TRUE(sleep.Timer4->isTicking());
  EXPECT_TRUE(sleep.armed());
  EXPECT_EQ(shown.count(), 3);
}

// The action runs once, while still armed, with the timer already off (a
// tick that comes while it runs the event loop cannot act again); then the
// sleep timer disarms.
TEST(SleepTimer, ExpiresOnceThenDisarms) {
  core::SleepTimer sleep;
  QSignalSpy shown(&sleep, &core::SleepTimer::armedChanged);
  int actions = 0;
  QObject::connect(&sleep, &core::SleepTimer::expired, [&] {
    ++actions;
    EXPECT_TRUE(sleep.armed());
    EXPECT_FALSE(sleep.Timer4->isEnabled()) << "off first";
  });
  ASSERT_TRUE(sleep.arm("1"));
  sleep.Timer4->trigger();
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(sleep.armed());
  EXPECT_FALSE(sleep.Timer4->isTicking());
  ASSERT_EQ(shown.count(), 2);
  EXPECT_EQ(shown.last(), (QVariantList{false, 0}));
}
