// The DESKTOP settings page and its comforts through the real window with
// the audio test double: title notifications to a notification service on
// a private session bus, the tray icon, Ctrl+Q and Ctrl+F on every page
// with a list. Each comfort is off by default and kept in kestrova.ini.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

#include "WindowHarness.h"
#include "window/DesktopComforts.h"

namespace {

// A notification service of our own on a private bus: records every Notify.
class Notifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    QString app;
    uint replaces;
    QString summary, body;
    QVariantMap hints;
  };
  QList<Call> calls;
 public slots:
  Q_SCRIPTABLE uint Notify(const QString &app, uint replaces, const QString &, const QString &summary,
                           const QString &body, const QStringList &, const QVariantMap &hints, int) {
    calls.append({app, replaces, summary, body, hints});
    return 41;
  }
};

struct Comforts : WindowHarness {
  Comforts() {
    writeLines("data/alllist.ini", {"Radio One;http://one", "Two;http://two"});
    writeLines("data/favlist.ini", {"No favorites"});
    writeLines("data/waiting.ini", {"No waiting"});
    writeLines("data/reklama.ini", {"Jingle - Radio One", "Advert - Shop", "Promo - Shop Sale"});
    audio.nextMeta = "StreamTitle='Artist - First';";
  }
  void activate() {
    w().show();
    QApplication::setActiveWindow(&w());
    w().activateWindow();
    pumpEvents();
  }
};

}  // namespace

// One private session bus for this test program, set before Qt first
// connects to the session bus.
class PrivateSessionBus : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted(5000)) return;
    QDeadlineTimer t(10000);
    QString address;
    while (address.isEmpty() && !t.hasExpired()) {
      daemon_.waitForReadyRead(200);
      address = QString::fromUtf8(daemon_.readAllStandardOutput()).trimmed().section('\n', 0, 0);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
  }
  void TearDown() override {
    daemon_.terminate();
    daemon_.waitForFinished(3000);
  }

 private:
  QProcess daemon_;
};
static ::testing::Environment *const kBus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

TEST(DesktopComforts, NotificationsForEachNewTitleReplaceTheLastOne) {
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "dbus-daemon is not installed";
  // The service on a connection of its own, as a desktop would run it.
  QDBusConnection service = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "notifier");
  ASSERT_TRUE(service.isConnected());
  Notifications notifications;
  ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &notifications, QDBusConnection::ExportScriptableSlots));
  ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));

  Comforts h;
  TZUNO_VORTAK &w = h.start();
  DesktopComforts &d = *w.desktopComforts;
  EXPECT_FALSE(d.notifyBox->isChecked()) << "off by default";
  w.LMDSpeedButton1Click();
  waitOpening(w);
  QTest::qWait(300);
  EXPECT_TRUE(notifications.calls.isEmpty());

  d.notifyBox->setChecked(true);
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Artist - Second';");
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.calls.size() == 1; }, 5000));
  const Notifications::Call first = notifications.calls[0];
  EXPECT_EQ(first.app, "Kestrova");
  EXPECT_EQ(first.replaces, 0u);
  EXPECT_EQ(first.summary, "Artist - Second");
  EXPECT_EQ(first.body, "Radio One");
  EXPECT_EQ(first.hints.value("suppress-sound").toBool(), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.notificationId() == 41; }, 5000));

  // The same title again is no news; a new one replaces the shown one.
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Artist - Second';");
  pumpEvents();
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Artist - Third';");
  ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.calls.size() == 2; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(notifications.calls.size(), 2);
  EXPECT_EQ(notifications.calls[1].summary, "Artist - Third");
  EXPECT_EQ(notifications.calls[1].replaces, 41u);

  h.stop();
  EXPECT_TRUE(h.readLines("kestrova.ini").contains("titleNotifications=1"));
  service.unregisterService("org.freedesktop.Notifications");
  QDBusConnection::disconnectFromBus("notifier");
}

TEST(DesktopComforts, TrayIconShowsTheTitleAndDrivesTheWindow) {
  Comforts h;
  TZUNO_VORTAK &w = h.start();
  h.activate();
  DesktopComforts &d = *w.desktopComforts;
  EXPECT_FALSE(d.trayBox->isChecked()) << "off by default";
  EXPECT_EQ(d.tray(), nullptr);

  d.trayBox->setChecked(true);
  ASSERT_NE(d.tray(), nullptr);
  ASSERT_NE(d.tray()->contextMenu(), nullptr);
  QStringList captions;
  for (QAction *a : d.tray()->contextMenu()->actions())
    if (!a->isSeparator()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"Play / stop", "RECORD TRACK", "Compact bar", "Quit"}));

  // Play / stop opens the selected station, then toggles; the tip is the title.
  d.trayPlayStop->trigger();
  waitOpening(w);
  EXPECT_NE(w.player().PlayStream, 0u);
  EXPECT_EQ(d.tray()->toolTip(), "Artist - First");
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Artist - Second';");
  h.audio.setMeta(w.player().RecStream, "StreamTitle='Artist - Second';");
  pumpEvents();
  EXPECT_EQ(d.tray()->toolTip(), "Artist - Second");
  d.trayPlayStop->trigger();
  waitOpening(w);
  EXPECT_FALSE(w.VrLed11->isLit()) << "muted";
  d.trayPlayStop->trigger();
  waitOpening(w);
  EXPECT_TRUE(w.VrLed11->isLit());

  // RECORD TRACK as its button; the compact bar and back.
  d.trayRecordTrack->trigger();
  EXPECT_TRUE(w.trackRecorder().SavingTrack) << "RECORD TRACK was pressed";
  d.trayCompact->trigger();
  EXPECT_TRUE(w.Panel2->isHidden()) << "the compact bar";
  d.trayCompact->trigger();
  EXPECT_FALSE(w.Panel2->isHidden()) << "the full window";

  // A click hides the window and shows it again.
  d.trayClicked();
  EXPECT_FALSE(w.isVisible());
  d.trayClicked();
  EXPECT_TRUE(w.isVisible());

  // Off: the icon goes, and a hidden window comes back.
  d.trayClicked();
  d.trayBox->setChecked(false);
  EXPECT_EQ(d.tray(), nullptr);
  EXPECT_TRUE(w.isVisible());
  d.trayBox->setChecked(true);
  h.stop();
  EXPECT_TRUE(h.readLines("kestrova.ini").contains("trayIcon=1"));
  h.start();
  EXPECT_TRUE(h.w().desktopComforts->trayBox->isChecked());
  EXPECT_NE(h.w().desktopComforts->tray(), nullptr);
}

TEST(DesktopComforts, TrayQuitAndCtrlQCloseAsCloseDoes) {
  for (bool byKey : {true, false}) {
    Comforts h;
    TZUNO_VORTAK &w = h.start();
    h.activate();
    w.LMDSpeedButton1Click();
    waitOpening(w);
    if (byKey) {
      QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    } else {
      w.desktopComforts->trayBox->setChecked(true);
      w.hide();
      w.desktopComforts->trayQuit->trigger();
    }
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(h.audio.logged("Free")) << "the shut-down ran";
    EXPECT_TRUE(QFile::exists(h.path("zuno.ini")));
  }
}

TEST(DesktopComforts, CtrlFFindsInTheListThePageShows) {
  Comforts h;
  TZUNO_VORTAK &w = h.start();
  h.activate();
  // The station list: its find field.
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.CurvyEdit1);
  // The waiting list shares the find field.
  w.showWaitingView();
  w.LMDListBox6->setFocus();
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(QApplication::focusWidget(), w.CurvyEdit1);
  w.showStationListView(true);

  // A settings page without a list: the covered find field is left alone.
  w.AdvGlassButton7Click();  // the settings
  ASSERT_FALSE(w.panel6->isHidden());
  w.panel6->setCurrentWidget(w.AdvSmoothTabPager13);
  w.LMDListBox2->setFocus();
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  EXPECT_NE(QApplication::focusWidget(), w.CurvyEdit1);

  // REKLAMA: the advert list's own find field.
  w.panel6->setCurrentWidget(w.AdvSmoothTabPage2);
  pumpEvents();
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  QLineEdit *find = w.desktopComforts->advertFind;
  EXPECT_TRUE(find->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), find);
  QTest::keyClicks(find, "shop");
  EXPECT_EQ(w.stationLists().reklamalist.selected(), 1);
  QTest::keyClick(find, Qt::Key_Return);
  EXPECT_EQ(w.stationLists().reklamalist.selected(), 2);
  QTest::keyClick(find, Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible());
}

#include "test_window_comforts.moc"
