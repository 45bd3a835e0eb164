// The reconnect watchdog, the sleep timer, EXTREME RELOAD, the setting edits
// that time them, and the web search and links, through the real window
// with the audio test double and a recording desktop opener.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "core/StreamRecorder.h"
#include "WindowHarness.h"
#include "app/AppServices.h"
#include "titles/SearchUrl.h"

namespace {

// Harness whose network state the test sets through the state field, which the network source
// reads. Row 0 is "Radio: One", shown on the label as "Radio One", and row 1 is Two.
struct Window : WindowHarness {
  explicit Window(NetworkState net = NetworkState::Online) {
    state = net;
    setNetworkStateSource([this] { return state; });
    writeLines("data/alllist.ini", {"Radio: One;http://one.example/live", "Two;http://two.example/live"});
    writeLines("data/favlist.ini", {"No favorites"});
    writeLines("data/waiting.ini", {"No waiting"});
    audio.nextMeta = "StreamTitle='Artist - First';StreamUrl='';";
    start();
  }
  // The source captures this, so it is cleared before the object goes and no later harness reaches
  // a destroyed one.
  ~Window() { setNetworkStateSource({}); }
  // Counts stream creations the double logged. An opening that succeeds adds two, an audible and a
  // silent stream. One that fails adds one.
  size_t creations() const { return audio.countLogged("StreamCreateURL"); }
  NetworkState state;
};

// Visibility as set on the widget itself, whether or not the window is on screen.
bool shown(const QWidget *w) { return !w->isHidden(); }

}  // namespace

// ---- Reconnect watchdog ------------------------------------------------

TEST(Watchdog, OfflineTicksWaitThenAnOnlineTickPlaysTheSelectedStation) {
  Window h(NetworkState::Offline);
  TZUNO_VORTAK &w = h.w();
  // Plays row 0. Ending its download then turns the watchdog on.
  w.LMDSpeedButton1Click();
  waitOpening(w);
  h.audio.endDownload(w.player().PlayStream);
  pumpEvents();
  ASSERT_TRUE(w.watchdog().Timer5->isEnabled());
  const size_t before = h.creations();
  // Five offline ticks create no stream and leave the watchdog enabled.
  for (int i = 0; i < 5; ++i) w.watchdog().Timer5->trigger();
  EXPECT_EQ(h.creations(), before) << "offline: nothing is tried";
  EXPECT_TRUE(w.watchdog().Timer5->isEnabled()) << "and the watchdog keeps asking";

  // One online tick reopens One with two creations and turns the watchdog off.
  h.state = NetworkState::Online;
  w.watchdog().Timer5->trigger();
  waitOpening(w);
  EXPECT_EQ(h.creations(), before + 2);
  EXPECT_FALSE(w.watchdog().Timer5->isEnabled());
  EXPECT_EQ(w.VrLabel1->text(), "Radio One");
  EXPECT_TRUE(w.VrLed11->isLit());
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://one.example/live");
}

TEST(Watchdog, RetriesAFailingStationAtEveryTickWithoutLimit) {
  Window h(NetworkState::Unknown);  // the system cannot tell: retry
  TZUNO_VORTAK &w = h.w();
  h.audio.failUrl("http://one.example/live");
  w.LMDSpeedButton1Click();
  waitOpening(w);
  ASSERT_TRUE(w.watchdog().Timer5->isEnabled());
  // Each of 25 ticks makes one failed attempt. With the first press that gives 26 creations, never
  // a second stream, no message, and a watchdog that never gives up.
  for (int i = 1; i <= 25; ++i) {
    w.watchdog().Timer5->trigger();
    waitOpening(w);
    ASSERT_TRUE(w.watchdog().Timer5->isEnabled()) << "tick " << i;
    EXPECT_EQ(w.VrLabel1->text(), "not playing");
  }
  EXPECT_EQ(h.creations(), 26u) << "one attempt per opening: the silent connection waits for the audible one";
  EXPECT_TRUE(h.messages().isEmpty());
}

TEST(Watchdog, StationOnThisMachineIsRetriedWhileTheSystemReportsNoNetwork) {
  Window h(NetworkState::Offline);
  TZUNO_VORTAK &w = h.w();
  // A loopback address is tried even while the system reports offline. The first creation fails
  // and the retry succeeds.
  w.stationLists().alllist.setItems({"Here;http://127.0.0.1:8000/live"});
  w.stationLists().alllist.setSelected(0);
  h.audio.failCreations(1);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  ASSERT_TRUE(w.watchdog().Timer5->isEnabled());
  w.watchdog().Timer5->trigger();
  waitOpening(w);
  EXPECT_FALSE(w.watchdog().Timer5->isEnabled());
  EXPECT_EQ(w.VrLabel1->text(), "Here");
}

// The station that was lost is reopened, also when no row is selected any
// more; the watchdog is then off until the opening fails again.
TEST(Watchdog, TheLostStationIsReopenedWithoutASelection) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  h.audio.failCreations(1);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  ASSERT_TRUE(w.watchdog().Timer5->isEnabled());
  // Deselecting does not stop the retry. The watchdog reopens One, the station it lost, and turns
  // off after the success.
  w.stationLists().alllist.setSelected(-1);
  const size_t before = h.creations();
  w.watchdog().Timer5->trigger();
  waitOpening(w);
  EXPECT_FALSE(w.watchdog().Timer5->isEnabled());
  EXPECT_EQ(h.creations(), before + 2);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://one.example/live");
  EXPECT_EQ(w.VrLabel1->text(), "Radio One");
}

// ---- Sleep timer ---------------------------------------------------------

TEST(SleepTimer, ArmsWithTheDefaultWhenEmptyShowsClocksAndDisarms) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // Empty minutes fall back to 30: the edit is refilled, the timer gets 30 * 60000 ms and the
  // clocks count 1800 seconds.
  w.CurvyEdit5->setText("");
  w.AdvGlassButton8Click();
  EXPECT_EQ(w.CurvyEdit5->text(), "30");
  EXPECT_TRUE(shown(w.Image1) && shown(w.Image3));
  EXPECT_TRUE(shown(w.ElClock1) && shown(w.ElClock2));
  EXPECT_EQ(w.sleepTimer().Timer4->interval(), 30 * 60000);
  EXPECT_TRUE(w.sleepTimer().Timer4->isTicking());
  EXPECT_TRUE(w.Timer7->isEnabled());
  EXPECT_EQ(w.ElClock1->remainingSeconds(), 1800);
  EXPECT_TRUE(w.ElClock2->running());

  // The clocks hide after a while; a click on an indicator shows them again.
  w.Timer7->trigger();
  EXPECT_FALSE(shown(w.ElClock1) || shown(w.ElClock2));
  EXPECT_FALSE(w.Timer7->isEnabled());
  emit w.Image3->clicked();
  EXPECT_TRUE(shown(w.ElClock1) && shown(w.ElClock2));
  EXPECT_TRUE(w.Timer7->isEnabled());

  // The compact bar's button disarms it.
  w.AdvGlassButton11->click();
  // Disarming hides both indicators and both clocks, stops the two timers and halts the clock
  // counts.
  EXPECT_FALSE(shown(w.Image1) || shown(w.Image3) || shown(w.ElClock1) || shown(w.ElClock2));
  EXPECT_FALSE(w.sleepTimer().Timer4->isEnabled());
  EXPECT_FALSE(w.Timer7->isEnabled());
  EXPECT_FALSE(w.ElClock1->running() || w.ElClock2->running());
  w.Image1Click();
  EXPECT_FALSE(shown(w.ElClock1)) << "a hidden indicator shows nothing";
}

TEST(SleepTimer, ZeroMinutesStaysArmedAndNeverFires) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // Zero minutes leaves the timer armed and enabled but not ticking, with the clock at 00:00.
  w.CurvyEdit5->setText("0");
  w.AdvGlassButton8Click();
  EXPECT_TRUE(w.sleepTimer().armed());
  EXPECT_TRUE(w.sleepTimer().Timer4->isEnabled());
  EXPECT_FALSE(w.sleepTimer().Timer4->isTicking());
  EXPECT_EQ(w.ElClock1->text(), "00:00");
}

TEST(SleepTimer, UnusableMinutesAreRefusedBeforeAnythingShows) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  const int interval = w.sleepTimer().Timer4->interval();
  // 35792 * 60000 = 2 147 520 000, past the largest int interval 2 147 483 647. The 20-digit value
  // overflows, and "12a" is no number. Each is refused with a message before anything shows, and
  // the interval stays unchanged.
  for (const char *text : {"35792", "99999999999999999999", "12a"}) {
    // Cleared so that each case checks only its own message.
    MessageDialog::recorded().clear();
    w.CurvyEdit5->setText(text);  // a settings file may hold anything
    w.AdvGlassButton8Click();
    EXPECT_FALSE(w.sleepTimer().armed()) << text;
    EXPECT_FALSE(w.sleepTimer().Timer4->isEnabled()) << text;
    EXPECT_EQ(w.sleepTimer().Timer4->interval(), interval) << text;
    EXPECT_FALSE(h.messages().isEmpty()) << text;
  }
  // 35791 * 60000 = 2 147 460 000 fits, so this one arms.
  w.CurvyEdit5->setText("35791");
  w.AdvGlassButton8Click();
  EXPECT_TRUE(w.sleepTimer().armed());
  EXPECT_EQ(w.sleepTimer().Timer4->interval(), 35791 * 60000);
}

TEST(SleepTimer, FiresOnceUnmutingAMutedStation) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  // Muting sets PlayState to "stop" while the stream stays open.
  w.LMDSpeedButton2Click();  // muted
  ASSERT_EQ(w.player().PlayState, "stop");
  w.CurvyEdit5->setText("1");
  w.AdvGlassButton8Click();
  // Firing toggles: the muted station plays again, then the timer disarms itself and hides its
  // indicator and clocks.
  w.sleepTimer().Timer4->trigger();
  waitOpening(w);
  EXPECT_EQ(w.player().PlayState, "play");
  EXPECT_TRUE(w.VrLed11->isLit());
  EXPECT_FALSE(w.sleepTimer().armed());
  EXPECT_FALSE(shown(w.Image3) || shown(w.ElClock1) || shown(w.ElClock2));
  EXPECT_FALSE(w.sleepTimer().Timer4->isEnabled() || w.Timer7->isEnabled());

  // Armed again, it mutes the audible station.
  w.AdvGlassButton8Click();
  w.sleepTimer().Timer4->trigger();
  waitOpening(w);
  EXPECT_EQ(w.player().PlayState, "stop");
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.0f);
}

TEST(SleepTimer, FiresWithNoStreamAndOpensTheSelectedStation) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // With no stream, firing opens the selected row 1.
  w.stationLists().alllist.setSelected(1);
  w.CurvyEdit5->setText("1");
  w.AdvGlassButton8Click();
  w.sleepTimer().Timer4->trigger();
  waitOpening(w);
  ASSERT_NE(w.player().PlayStream, 0u);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://two.example/live");
  EXPECT_EQ(w.VrLabel1->text(), "Two");
  EXPECT_FALSE(w.sleepTimer().armed());
}

TEST(SettingEdits, ValuesThatDoNotFitATimerChangeNothingAndSayWhy) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // 5 seconds gives 5000 ms. 2147484 seconds would be 2 147 484 000 ms, past the int limit, so it
  // is refused. The message names 2147483, the most seconds that fit.
  w.CurvyEdit7->setText("5");
  EXPECT_EQ(w.watchdog().Timer5->interval(), 5000);
  w.CurvyEdit7->setText("2147484");
  EXPECT_EQ(w.watchdog().Timer5->interval(), 5000);
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages().first().contains("2147483")) << h.messages().first().toStdString();

  // The player timer is set 200 ms above the track timer. 2147483447 + 200 = 2147483647 just fits,
  // so 2147483448 is refused outright and the track timer keeps its old value.
  w.CurvyEdit6->setText("2147483447");
  EXPECT_EQ(w.trackRecorder().Timer3->interval(), 2147483447);
  EXPECT_EQ(w.player().Timer6->interval(), 2147483647);
  w.CurvyEdit6->setText("2147483448");
  EXPECT_EQ(w.trackRecorder().Timer3->interval(), 2147483447);
  EXPECT_EQ(h.messages().size(), 2);

  // A changed sleep time restarts an armed sleep timer's wait.
  w.CurvyEdit5->setText("2");
  w.AdvGlassButton8Click();
  w.CurvyEdit5->setText("3");
  EXPECT_EQ(w.sleepTimer().Timer4->interval(), 180000);
  EXPECT_TRUE(w.sleepTimer().Timer4->isTicking());
  w.CurvyEdit5->setText("0");
  EXPECT_EQ(w.sleepTimer().Timer4->interval(), 180000) << "0 and empty leave the interval as it is";
}

// ---- EXTREME RELOAD --------------------------------------------------------

namespace {

// A station playing with a new track being recorded to be kept.
struct Recording : Window {
  // Plays One, then sets up an unfinished "New - Title" being kept, with its partial file under
  // "record track/Radio One". It also lights the recording LEDs, shows SAVE WAITING, turns on
  // group recording, and starts all three recording timers with 75 stream seconds and a meter
  // level. A reload then has all of this to undo.
  Recording() {
    TZUNO_VORTAK &win = w();
    win.LMDSpeedButton1Click();
    waitOpening(win);
    writeBytes("record track/Radio One/New - Title.mp3", "partial");
    win.trackRecorder().TrackTitle = "New - Title";
    win.trackRecorder().TrackState = TrackStateKind::Not;
    win.trackRecorder().SavingTrack = true;
    win.trackRecorder().TrackFilePath = path("record track/Radio One/New - Title.mp3");
    win.trackRecorder().TrackFileUnfinished = true;
    for (Led *l : {win.VrLed1, win.VrLed2, win.VrLed3, win.VrLed5, win.VrLed6, win.VrLed13}) l->setLit(true);
    win.Label37->setText("SAVE WAITING");
    win.Label37->show();
    win.trackRecorder().setGroupRecording(true);
    for (IntervalTimer *t : {win.Timer2, win.trackRecorder().Timer3, win.streamRecorder().Timer8}) t->setEnabled(true);
    win.streamRecorder().StreamRecordSeconds = 75;
    win.VrMeter1->setValue(900);
  }
};

}  // namespace

TEST(ExtremeReload, TearsDownQueuesTheCutOffTrackOnceAndPlaysAfresh) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  const HSTREAM oldPlay = w.player().PlayStream, oldRec = w.player().RecStream;
  // Cleared so the positions found below come only from the reload.
  h.audio.clearLog();
  w.AdvSmoothButton18Click();
  waitOpening(w);

  const std::vector<std::string> log = h.audio.logCopy();
  // Index of an entry in the log, or log.size() when it is absent. That is why the assertion below
  // also proves the last free happened.
  auto at = [&](const std::string &entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  const auto stopPlay = at("EncodeStop " + std::to_string(oldPlay)), stopRec = at("EncodeStop " + std::to_string(oldRec));
  const auto freePlay = at("StreamFree " + std::to_string(oldPlay)), freeRec = at("StreamFree " + std::to_string(oldRec));
  ASSERT_LT(freeRec, static_cast<long>(log.size())) << "both streams are freed";
  // Both encoders stop before either stream is freed, and the play stream goes first each time.
  EXPECT_TRUE(stopPlay < stopRec && stopRec < freePlay && freePlay < freeRec) << "encoders end before the streams go";
  EXPECT_TRUE(h.audio.stream(oldPlay)->freed);
  EXPECT_TRUE(h.audio.stream(oldRec)->freed);

  // The title replaces the placeholder, the list is saved and the partial file is deleted.
  EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"New - Title"}) << "queued, the placeholder gone";
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"New - Title"});
  EXPECT_FALSE(QFileInfo::exists(h.path("record track/Radio One/New - Title.mp3")));

  // Every recorder is stopped, the stream seconds are zeroed, the group box is cleared and the
  // lights go out.
  EXPECT_FALSE(w.Timer2->isEnabled() || w.trackRecorder().Timer3->isEnabled() || w.streamRecorder().Timer8->isEnabled());
  EXPECT_EQ(w.streamRecorder().StreamRecordSeconds, 0);
  EXPECT_FALSE(w.trackRecorder().SavingTrack);
  EXPECT_FALSE(w.CheckBox2->isChecked());
  for (Led *l : {w.VrLed1, w.VrLed2, w.VrLed3, w.VrLed5, w.VrLed6, w.VrLed13}) EXPECT_FALSE(l->isLit());
  EXPECT_TRUE(w.Label37->isHidden());

  // Play opened the selected station again.
  EXPECT_NE(w.player().PlayStream, oldPlay);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://one.example/live");
  EXPECT_TRUE(w.VrLed11->isLit());
  EXPECT_TRUE(w.Timer1->isEnabled());

  // The same title cut off again: no second row.
  w.trackRecorder().TrackTitle = "New - Title";
  w.trackRecorder().TrackState = TrackStateKind::Wait;
  w.trackRecorder().SavingTrack = true;
  w.AdvSmoothButton18Click();
  waitOpening(w);
  EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"New - Title"});

  // The comparison is exact: the title in other letter case is queued too.
  w.trackRecorder().TrackTitle = "NEW - TITLE";
  w.trackRecorder().TrackState = TrackStateKind::Not;
  w.trackRecorder().SavingTrack = true;
  w.AdvSmoothButton18Click();
  waitOpening(w);
  EXPECT_EQ(w.stationLists().waitlist.items(), (QStringList{"New - Title", "NEW - TITLE"}));
}

TEST(ExtremeReload, GroupRecordingQueuesAndNothingKeptQueuesNothing) {
  {
    Recording h;
    TZUNO_VORTAK &w = h.w();
    w.trackRecorder().SavingTrack = false;  // only the group recording wants it
    w.AdvSmoothButton18Click();
    waitOpening(w);
    EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"New - Title"});
  }
  {
    Recording h;
    TZUNO_VORTAK &w = h.w();
    // Neither saving nor group recording wants it, so the placeholder stays, but the partial file
    // is still deleted.
    w.trackRecorder().SavingTrack = false;
    w.trackRecorder().setGroupRecording(false);
    w.AdvSmoothButton18Click();
    waitOpening(w);
    EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"No waiting"});
    EXPECT_FALSE(QFileInfo::exists(h.path("record track/Radio One/New - Title.mp3")))
        << "a recording nobody keeps goes all the same";
  }
  {
    Recording h;  // a title-less track is not queued
    TZUNO_VORTAK &w = h.w();
    w.trackRecorder().TrackTitle = "";
    w.AdvSmoothButton18Click();
    waitOpening(w);
    EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"No waiting"});
  }
}

TEST(ExtremeReload, AnOldTrackLeavesTheWaitingListAndEveryFileAlone) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  // A waiting file as another program wrote it: unchanged bytes show it was not saved.
  const QByteArray waiting = "Queued - Song\n";
  // The window did not write these bytes, so keeping them shows the list was not saved. An Old
  // track also keeps its partial file, though SavingTrack is cleared and a new stream plays.
  h.writeBytes("data/waiting.ini", waiting);
  w.trackRecorder().TrackState = TrackStateKind::Old;
  w.AdvSmoothButton18Click();
  waitOpening(w);
  EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"No waiting"});
  EXPECT_EQ(h.readBytes("data/waiting.ini"), waiting);
  EXPECT_TRUE(QFileInfo::exists(h.path("record track/Radio One/New - Title.mp3")));
  EXPECT_FALSE(w.trackRecorder().SavingTrack);
  EXPECT_NE(w.player().PlayStream, 0u);
}

TEST(ExtremeReload, WithNothingSelectedEverythingStopsAndNoStreamIsLeft) {
  Recording h;
  TZUNO_VORTAK &w = h.w();
  // With no row selected, no stream is created after teardown and PlayStream stays 0. The sleep
  // timer later opens row 0 with two creations instead of acting on a freed handle.
  w.stationLists().alllist.setSelected(-1);
  const size_t before = h.creations();
  w.AdvSmoothButton18Click();
  waitOpening(w);
  EXPECT_EQ(h.creations(), before);
  EXPECT_EQ(w.player().PlayStream, 0u);
  // The sleep timer then opens a station instead of toggling a freed one.
  w.stationLists().alllist.setSelected(0);
  w.CurvyEdit5->setText("1");
  w.AdvGlassButton8Click();
  w.sleepTimer().Timer4->trigger();
  waitOpening(w);
  EXPECT_EQ(h.creations(), before + 2);
}

TEST(ExtremeReload, DuringAnOpeningStopsItQuietly) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // Each creation takes 150 ms, so the single shot at 60 ms lands mid-opening.
  h.audio.createDelay = std::chrono::milliseconds(150);
  // While the station connects, the user deselects it and presses EXTREME RELOAD.
  QTimer::singleShot(60, &w, [&] {
    w.stationLists().alllist.setSelected(-1);
    w.AdvSmoothButton18Click();
    waitOpening(w);
  });
  w.LMDSpeedButton1Click();
  waitOpening(w);
  pumpEvents();
  // The opening that finishes after the reload neither plays nor sets a sync. Each stream it
  // created is freed, and the play light and Timer1 stay off.
  EXPECT_EQ(w.player().PlayStream, 0u);
  EXPECT_FALSE(h.audio.logged("ChannelPlay"));
  EXPECT_FALSE(h.audio.logged("ChannelSetSync"));
  for (HSTREAM s : h.audio.streamHandles()) EXPECT_TRUE(h.audio.stream(s)->freed);
  EXPECT_FALSE(w.VrLed11->isLit());
  EXPECT_FALSE(w.Timer1->isEnabled());
}

// ---- Web search and links ---------------------------------------------------

namespace {

// Opened URLs in encoded form, as the desktop opener double recorded them.
QStringList opened(const WindowHarness &h) {
  QStringList urls;
  for (const QUrl &u : h.shell.opened) urls << QString::fromLatin1(u.toEncoded());
  return urls;
}

// The URL searchUrl builds for one site and title, passing wholeText of that title alone.
QString expectedUrl(int site, const QString &title) {
  return QString::fromLatin1(searchUrl(searchSite(site), title, wholeText({title})).toEncoded());
}

}  // namespace

TEST(WebSearch, SearchesTheCurrentTitleOnTheCheckedSitesInPageOrder) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // With no title displayed, the button opens nothing.
  w.AdvSmoothButton2Click();
  EXPECT_TRUE(h.shell.opened.isEmpty()) << "no title: nothing";

  w.VrScrollText1->setLines({"Artist - Song"});
  // Site 1 puts the title in query_search with spaces as '+'.
  w.AdvSmoothButton2Click();  // a fresh window checks site 1 only
  EXPECT_EQ(opened(h), QStringList{"http://" + QString::fromLatin1(searchSite(1).host) +
                                   "/search.html?query_search=Artist+-+Song"});

  h.shell.opened.clear();
  // URLs open in page order 1, 2, 4, 3, 5–8, not by number. Site 2 encodes spaces as %20 in a q
  // parameter.
  for (int n = 1; n <= 8; ++n) w.searchSiteBox(n)->setChecked(true);
  w.AdvSmoothButton2Click();
  QStringList expected;
  for (int n : {1, 2, 4, 3, 5, 6, 7, 8}) expected << expectedUrl(n, "Artist - Song");
  EXPECT_EQ(opened(h), expected);
  EXPECT_TRUE(opened(h).at(1).endsWith("/?q=Artist%20-%20Song"));

  h.shell.opened.clear();
  for (int n = 1; n <= 8; ++n) w.searchSiteBox(n)->setChecked(false);
  w.AdvSmoothButton2Click();
  EXPECT_TRUE(h.shell.opened.isEmpty()) << "no site checked";
  EXPECT_TRUE(h.messages().isEmpty());
}

TEST(WebSearch, AFailedOpeningShowsWhyAndSkipsTheRestOfThePress) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  w.VrScrollText1->setLines({"Simon & Garfunkel - #1?"});
  // Site 1 (checked from start), 2, 4 and 3 run in page order. Site 4's URL fails, so its message
  // is shown and site 3 is never tried. The &, # and ? in the title go through searchUrl as the
  // window does.
  for (int n : {2, 4, 3}) w.searchSiteBox(n)->setChecked(true);
  h.shell.failing.insert(searchUrl(searchSite(4), "Simon & Garfunkel - #1?", wholeText({"Simon & Garfunkel - #1?"})).toString());
  w.AdvSmoothButton2Click();
  EXPECT_EQ(opened(h).size(), 3) << "sites 1, 2 and the failing 4; site 3 is skipped";
  EXPECT_EQ(h.messages(), QStringList{h.shell.failText});
}

TEST(WebSearch, WaitingViewSearchesTheSelectedRowEvenThePlaceholder) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  w.AdvSmoothButton10Click();  // WAITING
  // With no row selected nothing opens. Row 0, even the "No waiting" placeholder, is then searched
  // on sites 1 and 2.
  w.stationLists().waitlist.setSelected(-1);
  emit w.AdvGlassButton18->clicked();
  EXPECT_TRUE(h.shell.opened.isEmpty());
  w.stationLists().waitlist.setSelected(0);
  w.LMDRadioButton2->setChecked(true);
  emit w.AdvGlassButton18->clicked();
  EXPECT_EQ(opened(h).size(), 2);
  EXPECT_TRUE(opened(h).at(0).endsWith("query_search=No+waiting"));
  EXPECT_TRUE(opened(h).at(1).endsWith("/?q=No%20waiting"));
}

TEST(WebSearch, RecordFoldersSiteAndTutorial) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // Nothing recorded: said so, and no folder is made.
  w.AdvSmoothButton21Click();
  EXPECT_TRUE(h.shell.opened.isEmpty());
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages().first().startsWith("Nothing has been recorded yet")) << h.messages().first().toStdString();
  EXPECT_FALSE(QFileInfo::exists(h.path("record stream")) || QFileInfo::exists(h.path("record track")));
  // Tracks only: their folder opens, the missing one is not made.
  QDir().mkpath(h.path("record track"));
  w.AdvSmoothButton21Click();
  EXPECT_EQ(h.shell.opened, QList<QUrl>{QUrl::fromLocalFile(h.path("record track/"))});
  EXPECT_FALSE(QFileInfo::exists(h.path("record stream")));
  EXPECT_EQ(h.messages().size(), 1);

  h.shell.opened.clear();
  QDir().mkpath(h.path("record stream"));
  // With both folders present, the stream folder opens before the track folder. Each is a
  // local-file URL ending in a slash.
  w.AdvSmoothButton21Click();
  EXPECT_EQ(h.shell.opened, (QList<QUrl>{QUrl::fromLocalFile(h.path("record stream/")),
                                         QUrl::fromLocalFile(h.path("record track/"))}));

  // OPEN SITE and OPEN TUTORIAL open the guide shipped with the program; a
  // test program has none beside it, which is said.
  h.shell.opened.clear();
  MessageDialog::recorded().clear();
  // No user guide stands beside the test binary, so both buttons report it missing and open
  // nothing.
  ASSERT_TRUE(userGuideFile(QCoreApplication::applicationDirPath()).isEmpty());
  w.AdvSmoothButton23Click();
  w.AdvSmoothButton29Click();
  EXPECT_TRUE(h.shell.opened.isEmpty());
  EXPECT_EQ(h.messages(), QStringList({"The user guide is not installed.", "The user guide is not installed."}));
}

TEST(WebSearch, SiteBoxesStandInPageOrderWithTheirNames) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // Left column: 1, 2, 4, 3 from the top; right column: 5 to 8.
  const QCheckBox *left[] = {w.LMDRadioButton1, w.LMDRadioButton2, w.CheckBox5, w.CheckBox4};
  const QCheckBox *right[] = {w.CheckBox6, w.CheckBox7, w.CheckBox8, w.CheckBox9};
  // Each box lies below the one before it at the same x, and the right column starts further
  // right.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(left[i]->x(), left[0]->x());
    EXPECT_GT(left[i]->y(), left[i - 1]->y()) << left[i]->objectName().toStdString();
    EXPECT_EQ(right[i]->x(), right[0]->x());
    EXPECT_GT(right[i]->y(), right[i - 1]->y());
  }
  EXPECT_GT(right[0]->x(), left[0]->x());
  const QLabel *labels[] = {w.Label26, w.Label27, w.Label28, w.Label29, w.Label33, w.Label32, w.Label31, w.Label30};
  // labels is in site order: the n-th label carries site n's caption and shares its box's y.
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(labels[n - 1]->text(), QString::fromLatin1(searchSite(n).caption));
    EXPECT_EQ(labels[n - 1]->y(), w.searchSiteBox(n)->y()) << "the name stands beside its box";
  }
  // A fresh window checks site 1 only.
  EXPECT_TRUE(w.LMDRadioButton1->isChecked());
  for (int n = 2; n <= 8; ++n) EXPECT_FALSE(w.searchSiteBox(n)->isChecked());
}

TEST(Watchdog, ItsRetryUsesTheProxyChoiceOfTheMoment) {
  Window h;
  TZUNO_VORTAK &w = h.w();
  // With a proxy typed in, the first opening fails and the watchdog is armed. Switching to direct
  // before the tick makes the retry open without a proxy. After a second loss, clearing direct and
  // editing the address makes the next retry use the new address.
  w.ed_ProxyServer->setText("proxy.local:3128");
  h.audio.failCreations(1);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  ASSERT_TRUE(w.watchdog().Timer5->isEnabled());
  w.cbDirectConnection->setChecked(true);  // direct, without the proxy
  w.watchdog().Timer5->trigger();
  waitOpening(w);
  ASSERT_NE(w.player().PlayStream, 0u);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->proxy, std::nullopt);

  h.audio.endDownload(w.player().PlayStream);
  pumpEvents();
  w.cbDirectConnection->setChecked(false);
  w.ed_ProxyServer->setText("other.local:8080");  // an edited address counts at the next opening
  w.watchdog().Timer5->trigger();
  waitOpening(w);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->proxy, std::optional<std::string>("other.local:8080"));
}
