// Start-up and shut-down of the real window on a temporary application
// folder, with the audio test double.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/StreamRecorder.h"
#include "WindowHarness.h"

namespace {

// Object names every built window must contain, grouped as the compact bar, the full window, the
// settings pages and the eight timers. The first test looks each one up with findChild.
const char *kControls[] = {
    // compact bar
    "Panel1", "VrLabel3", "AdvGlassButton12", "AdvGlassButton13", "AdvGlassButton14", "Label9", "VrLed13",
    "AdvGlassButton15", "VrLed5", "AdvGlassButton16", "VrLed2", "AdvGlassButton17", "AdvTrackBar8", "VrClock2",
    "Image3", "ElClock2", "AdvGlassButton11", "AdvGlassButton9", "AdvGlassButton10", "VrScrollText2", "Label59",
    // full window
    "Panel2", "VrLabel2", "VrClock1", "Image1", "ElClock1", "AdvGlassButton8", "AdvGlassButton7", "AdvGlassButton6",
    "AdvGlassButton5", "VrMeter1", "VrMeter2", "VrWheel1", "Label1", "AdvSmoothButton2", "AdvSmoothButton1",
    "AdvSmoothButton28", "VrLabel1", "VrScrollText1", "Label58", "Label12", "Label37", "VrLed4", "AdvSmoothButton3",
    "AdvSmoothButton4", "AdvSmoothButton5", "AdvSmoothButton6", "VrLed11", "AdvSmoothButton7", "LMDListBox2",
    "LMDListBox3", "LMDListBox6", "panel6", "CurvyEdit1", "AdvGlassButton1", "AdvGlassButton2", "LMDLabel6",
    "CurvyEdit3", "LMDLabel7", "CurvyEdit4", "AdvGlassButton4", "AdvGlassButton18", "VrLed10", "AdvSmoothButton8",
    "VrLed9", "AdvSmoothButton9", "VrLed12", "AdvSmoothButton10", "VrLed6", "AdvSmoothButton11", "VrLed3",
    "AdvSmoothButton12", "VrLed1", "AdvSmoothButton13", "AdvSmoothButton18", "VrLed7", "AdvSmoothButton14", "VrLed8",
    "AdvSmoothButton15", "AdvSmoothButton16", "AdvSmoothButton32", "AdvSmoothButton17", "CheckBox1", "CheckBox2",
    // settings pages
    "AdvSmoothTabPager11", "Label3", "Label4", "Label5", "Label34", "Label35", "Label36", "CheckBox10", "Label57",
    "AdvSmoothButton20", "Label13", "AdvSmoothButton22", "Label14", "AdvSmoothButton19", "Label15",
    "AdvSmoothButton21", "Label16", "AdvSmoothButton24", "AdvSmoothButton25", "AdvSmoothButton26",
    "AdvSmoothButton27", "Panel3", "Label6", "Label7", "AdvSmoothProgressBar1", "AdvSmoothTabPager13", "Label11",
    "LMDRadioButton1", "LMDRadioButton2", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8",
    "CheckBox9", "Label26", "Label27", "Label28", "Label29", "Label33", "Label32", "Label31", "Label30", "Label17",
    "Label38", "CurvyEdit7", "Label39", "Label18", "CheckBox3", "Label2", "cbDirectConnection", "ed_ProxyServer",
    "AdvSmoothTabPager12", "Label41", "CheckBox11", "Label19", "CheckBox14", "Label66", "CheckBox12", "Label60",
    "CheckBox13", "Label61", "Label64", "Label65", "AdvTrackBar3", "Label42", "Label44", "ElRadioButton1",
    "ElRadioButton2", "ElRadioButton3", "ElRadioButton4", "ElRadioButton5", "ElRadioButton6", "ElRadioButton7",
    "ElRadioButton8", "ElRadioButton9", "ElRadioButton10", "ElRadioButton11", "Label46", "Label47", "Label48",
    "Label49", "Label50", "Label51", "Label52", "Label53", "Label54", "Label55", "Label56", "Label43", "Label45",
    "Label62", "Label63", "AdvTrackBar2", "Label8", "CurvyEdit5", "AdvGlassButton3", "Label10", "CurvyEdit6",
    "AdvSmoothTabPage2", "Label40", "AdvTrackBar1", "LMDListBox8", "AdvSmoothButton30", "AdvSmoothButton31",
    "AdvSmoothTabPage1", "Image4", "Image5", "Label20", "Label21", "Label22", "Label23", "Label24", "Label25",
    "AdvSmoothButton23", "AdvSmoothButton29",
    // timers
    "Timer1", "Timer2", "Timer3", "Timer4", "Timer5", "Timer6", "Timer7", "Timer8"};

// VrLed1 to VrLed13, which must all be dark after a first start.
QStringList ledNames() {
  QStringList names;
  for (int i = 1; i <= 13; ++i) names << QStringLiteral("VrLed%1").arg(i);
  return names;
}

}  // namespace

TEST(WindowStartup, FirstStartBuildsEveryControlAndInitialisesAudio) {
  WindowHarness h;
  // No files are written in beforehand, so this is a first start in an empty application folder.
  TZUNO_VORTAK &w = h.start();
  ASSERT_TRUE(w.startedOk());
  EXPECT_EQ(w.objectName(), "ZUNO_VORTAK");
  for (const char *name : kControls) EXPECT_NE(w.findChild<QObject *>(name), nullptr) << name;

  // Design values.
  for (const QString &name : ledNames()) EXPECT_FALSE(w.findChild<Led *>(name)->isLit()) << name.toStdString();
  // Design interval of each timer in milliseconds; each must also start disabled. Some timers
  // belong to the window, others to the helpers reached through trackRecorder(), sleepTimer(),
  // watchdog(), player() and streamRecorder().
  const std::pair<IntervalTimer *, int> timers[] = {
      {w.Timer1, 30},    {w.Timer2, 500},  {w.trackRecorder().Timer3, 4000},  {w.sleepTimer().Timer4, 4000}, {w.watchdog().Timer5, 30000},
      {w.player().Timer6, 4000}, {w.Timer7, 10000}, {w.streamRecorder().Timer8, 1000}};
  for (auto [t, ms] : timers) {
    EXPECT_FALSE(t->isEnabled()) << t->objectName().toStdString();
    EXPECT_EQ(t->interval(), ms) << t->objectName().toStdString();
  }
  // Wheel at 100 and the compact bar's slider at 90. In these tests the slider stays ten below the
  // wheel, as the restart test also shows with 60 and 50.
  EXPECT_EQ(w.VrWheel1->position(), 100);
  EXPECT_EQ(w.AdvTrackBar8->position(), 90);
  EXPECT_FALSE(w.LMDListBox2->isHidden());
  EXPECT_TRUE(w.LMDListBox3->isHidden());
  EXPECT_TRUE(w.LMDListBox6->isHidden());
  EXPECT_TRUE(w.panel6->isHidden());
  EXPECT_EQ(w.panel6->count(), 8);  // the five pages, DIRECTORY, SCHEDULE and DESKTOP
  EXPECT_EQ(w.panel6->tabText(0), "LIST SETTING");
  EXPECT_EQ(w.panel6->tabText(4), "ABOUT");
  EXPECT_EQ(w.panel6->tabText(5), "DIRECTORY");
  EXPECT_EQ(w.panel6->tabText(6), "SCHEDULE");
  EXPECT_EQ(w.panel6->tabText(7), "DESKTOP");
  EXPECT_TRUE(w.ElRadioButton7->isChecked());
  EXPECT_EQ(w.CurvyEdit5->text(), "30");
  EXPECT_EQ(w.CurvyEdit6->text(), "4000");
  EXPECT_EQ(w.CurvyEdit7->text(), "30");
  EXPECT_EQ(w.AdvTrackBar1->position(), 5);
  EXPECT_EQ(w.AdvTrackBar2->position(), 5);
  EXPECT_EQ(w.AdvTrackBar3->position(), 5);
  EXPECT_TRUE(w.LMDRadioButton1->isChecked());
  EXPECT_FALSE(w.CheckBox4->isChecked());
  EXPECT_TRUE(w.Label34->text().isEmpty());
  EXPECT_EQ(w.Label20->text(), QStringLiteral("ZUNO v") + QStringLiteral(KESTROVA_VERSION));
  // Whatever KESTROVA_VERSION holds, the label must read "ZUNO v" followed by four dot-separated
  // numbers.
  EXPECT_TRUE(QRegularExpression("^ZUNO v\\d+\\.\\d+\\.\\d+\\.\\d+$").match(w.Label20->text()).hasMatch());
  EXPECT_EQ(w.AppDir, h.appDir());
  EXPECT_EQ(w.OpenDialog1.InitialDir, h.appDir());
  EXPECT_EQ(w.player().TextMode, "original");
  EXPECT_EQ(w.player().PlayingList, 1);
  // Scroll option clear: the static labels show the title, the scrolling displays are hidden.
  EXPECT_TRUE(w.VrScrollText1->isHidden());
  EXPECT_FALSE(w.Label58->isHidden());
  EXPECT_FALSE(w.Label59->isHidden());

  // The audio library: version, device, plug-ins, network settings.
  const std::vector<std::string> expected = {"GetVersion", "Init -1 44100", "PluginLoad basswma.dll",
                                             "PluginLoad bassenc.dll", "PluginLoad bass_aac.dll",
                                             "PluginLoad bassopus.dll"};
  // The audio double logs every call. The first six entries must start with these texts in this
  // order (rfind(x, 0) == 0 tests "starts with"), so the version is asked before Init and the
  // plug-ins load after it.
  const auto log = h.audio.logCopy();
  ASSERT_GE(log.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(log[i].rfind(expected[i], 0), 0u) << log[i];
  EXPECT_EQ(h.audio.config(BASS_CONFIG_NET_PLAYLIST), 1u);
  EXPECT_EQ(h.audio.config(BASS_CONFIG_NET_TIMEOUT), 5000u);
  EXPECT_EQ(h.audio.config(BASS_CONFIG_NET_BUFFER), 5000u);
  // With no proxy address written in, the proxy is set to an empty text, not left unset.
  EXPECT_EQ(h.audio.proxyText(), std::optional<std::string>(""));  // no proxy written in: direct
  EXPECT_EQ(h.audio.encoderFolder(), h.appDir().toStdString());
  EXPECT_TRUE(h.messages().isEmpty());
}

TEST(WindowStartup, WrongAudioVersionOrFailedDeviceEndsWithItsMessageFirst) {
  struct Case {
    DWORD version;
    bool initOk;
    QString message;
    bool initCalled;
  };
  // The versions below and above 0x02040000 stop start-up before Init is called. 0x02040000 with a
  // failing device does reach Init. In every case its message is the only one shown, and no
  // plug-in or configuration call follows.
  const Case cases[] = {
      {0x02030000, true, "An incorrect version of BASS.DLL was loaded", false},
      {0x02050000, true, "An incorrect version of BASS.DLL was loaded", false},
      {0x02040000, false, "Can't initialize device\r\n(error code: 3)", true},
  };
  for (const Case &c : cases) {
    WindowHarness h;
    // A settings file that would change things, so the order is visible.
    h.writeLines("zuno.ini", {"pos;10;10", "active;alllist", "active;not", "active;not", "vol;60"});
    h.audio.version = c.version;
    h.audio.initOk = c.initOk;
    TZUNO_VORTAK &w = h.start();
    EXPECT_FALSE(w.startedOk());
    ASSERT_EQ(h.messages(), QStringList{c.message});
    EXPECT_EQ(h.audio.logged("Init"), c.initCalled);
    EXPECT_FALSE(h.audio.logged("PluginLoad"));
    EXPECT_FALSE(h.audio.logged("SetConfig"));
    // The bytes are taken before stop and compared after it, so any rewrite of the settings file
    // on shut-down would show.
    const QByteArray before = h.readBytes("zuno.ini");
    h.stop();
    EXPECT_EQ(h.readBytes("zuno.ini"), before) << "a program that never started keeps its files as they were";
  }
}

TEST(WindowShutdown, FirstExitWritesSettingsAndListsAsUtf8WithCrLf) {
  WindowHarness h;
  h.start();
  h.stop();
  const QByteArray ini = h.readBytes("zuno.ini");
  // The settings file opens with the UTF-8 byte order mark.
  ASSERT_TRUE(ini.startsWith("\xEF\xBB\xBF"));
  const QStringList rows = h.readLines("zuno.ini");
  // A first exit writes 28 rows. Row 1 names the all-stations list, row 4 holds the design volume
  // of 100, row 9 the search setting and row 26 a compression level of 5.
  EXPECT_EQ(rows.size(), 28);
  EXPECT_EQ(rows.value(1), "active;alllist");
  EXPECT_EQ(rows.value(4), "vol;100");
  EXPECT_EQ(rows.value(9), "search;1");
  EXPECT_EQ(rows.value(26), "flaccomp;5");
  // 28 CRLF pairs for 28 rows means each row ends with CRLF, the last one too.
  EXPECT_EQ(ini.count("\r\n"), 28);
  EXPECT_FALSE(ini.contains("\n\n"));
  // All four list files are written on exit, although none existed before start.
  for (const char *f : {"data/alllist.ini", "data/favlist.ini", "data/waiting.ini", "data/reklama.ini"})
    EXPECT_TRUE(QFileInfo::exists(h.path(f))) << f;
}

TEST(WindowShutdown, SettingsSurviveARestart) {
  WindowHarness h;
  // Three stations and four favourites, so that row 2 is a valid selection in each list.
  h.writeLines("data/alllist.ini", {"One;http://a", "Two;http://b", "Three;http://c"});
  h.writeLines("data/favlist.ini", {"F1;http://f1", "F2;http://f2", "F3;http://f3", "F4;http://f4"});
  {
    TZUNO_VORTAK &w = h.start();
    w.move(60, 40);
    w.VrWheel1->setPosition(60);
    w.stationLists().alllist.setSelected(2);
    // Switching to favourites is recorded in the active rows. After restart it shows LMDListBox3
    // and lights VrLed9.
    w.LMDSpeedButton14Click();  // favourites
    w.stationLists().favlist.setSelected(2);
    w.LMDRadioButton1->setChecked(false);
    w.CheckBox4->setChecked(true);
    w.CurvyEdit5->setText("45");
    w.CurvyEdit6->setText("2500");
    w.CurvyEdit7->setText("12");
    w.AdvTrackBar1->setPosition(17);
    w.ElRadioButton10->setChecked(true);
    w.CheckBox10->setChecked(true);
    w.CheckBox13->setChecked(true);
    w.AdvTrackBar2->setPosition(8);
    w.AdvTrackBar3->setPosition(2);
    // The counters are set directly. After restart they come back as the statistics labels.
    w.player().PlayCount = 12;
    w.trackRecorder().RecTrackCount = 5;
    w.streamRecorder().RecStreamCount = 3;
    h.stop();
  }
  const QStringList rows = h.readLines("zuno.ini");
  // One row more than a first exit writes.
  ASSERT_EQ(rows.size(), 29);
  // The three active rows now read not, favlist, not.
  EXPECT_EQ(rows.mid(1, 3), (QStringList{"active;not", "active;favlist", "active;not"}));
  EXPECT_EQ(rows[4], "vol;60");
  EXPECT_EQ(rows[6], "posfav;2");
  EXPECT_EQ(rows[26], "recordset;2");

  TZUNO_VORTAK &w = h.start();
  EXPECT_EQ(w.pos(), QPoint(60, 40));
  EXPECT_EQ(w.VrWheel1->position(), 60);
  // The slider follows the wheel ten lower: 60 gives 50.
  EXPECT_EQ(w.AdvTrackBar8->position(), 50);
  EXPECT_TRUE(w.LMDListBox2->isHidden());
  EXPECT_FALSE(w.LMDListBox3->isHidden());
  EXPECT_TRUE(w.VrLed9->isLit());
  EXPECT_FALSE(w.VrLed10->isLit());
  EXPECT_EQ(w.player().PlayingList, 2);
  EXPECT_EQ(w.player().PlayingRow, 2);
  EXPECT_EQ(w.stationLists().alllist.selected(), 2);
  EXPECT_EQ(w.stationLists().favlist.selected(), 2);
  EXPECT_FALSE(w.LMDRadioButton1->isChecked());
  EXPECT_TRUE(w.CheckBox4->isChecked());
  EXPECT_EQ(w.CurvyEdit5->text(), "45");
  // The minutes edit becomes milliseconds: 45 * 60000.
  EXPECT_EQ(w.sleepTimer().Timer4->interval(), 45 * 60000);
  EXPECT_EQ(w.trackRecorder().Timer3->interval(), 2500);
  // The player timer keeps 200 ms above the track timer: 2500 gives 2700.
  EXPECT_EQ(w.player().Timer6->interval(), 2700);
  // The watchdog edit is in seconds: 12 gives 12000 ms.
  EXPECT_EQ(w.watchdog().Timer5->interval(), 12000);
  EXPECT_EQ(w.AdvTrackBar1->position(), 17);
  EXPECT_TRUE(w.ElRadioButton10->isChecked());
  EXPECT_FALSE(w.ElRadioButton7->isChecked());
  EXPECT_TRUE(w.CheckBox10->isChecked());
  // With CheckBox10 checked the scrolling display shows and the static title label hides, the
  // reverse of a first start.
  EXPECT_FALSE(w.VrScrollText1->isHidden());
  EXPECT_TRUE(w.Label58->isHidden());
  EXPECT_TRUE(w.CheckBox13->isChecked());
  EXPECT_EQ(w.AdvTrackBar2->position(), 8);
  EXPECT_EQ(w.Label63->text(), "8");
  EXPECT_EQ(w.AdvTrackBar3->position(), 2);
  EXPECT_EQ(w.Label65->text(), "~96 kbit/s");
  EXPECT_EQ(w.player().PlayCount, 12);
  // PlayCount is read back as a field; the other two counters are checked only through their
  // labels.
  EXPECT_EQ(w.Label34->text(), "PLAY TRACK: 12");
  EXPECT_EQ(w.Label35->text(), "RECORD TRACK: 5");
  EXPECT_EQ(w.Label36->text(), "RECORD STREAM: 3");
}

TEST(WindowStartup, WaitingListSavedAsShownComesBackOverItsStationList) {
  WindowHarness h;
  // "reclist" in the third active row shows the waiting list over the still visible station list,
  // with VrLed12 lit, the other two list lights dark and its search button shown.
  h.writeLines("zuno.ini", {"pos;10;10", "active;alllist", "active;not", "active;reclist"});
  TZUNO_VORTAK &w = h.start();
  EXPECT_FALSE(w.LMDListBox2->isHidden());
  EXPECT_FALSE(w.LMDListBox6->isHidden());
  EXPECT_TRUE(w.VrLed12->isLit());
  EXPECT_FALSE(w.VrLed10->isLit());
  EXPECT_FALSE(w.VrLed9->isLit());
  EXPECT_FALSE(w.AdvGlassButton18->isHidden());
}

TEST(WindowStartup, DamagedSettingsFilesStillStartTheProgram) {
  QByteArray garbage;
  // 4 KiB of non-text bytes made from a fixed formula.
  for (int i = 0; i < 4096; ++i) garbage.append(static_cast<char>((i * 131 + 7) % 256));
  // 10 MiB of separators with no line break.
  QByteArray huge(10 * 1024 * 1024, ';');
  // The cases include an empty file, UTF-16 text with its byte order mark, and mixed or bare line
  // endings with out-of-range and non-numeric values. They also include a volume of 500, and
  // negative or oversized counters followed by 40 unknown rows.
  const QList<QByteArray> files = {
      QByteArray(),
      garbage,
      huge,
      "\xFF\xFE" + QByteArray("p\0o\0s\0;\0x\0", 10),
      "pos;-99999;-99999\r\nactive;favlist\nactive;x\ractive;y\r\nvol;abc\r\nposall;99999\r\n",
      "pos;1;1\r\nactive;alllist\r\nactive;not\r\nactive;not\r\nvol;500\r\nposall;0\r\nposfav;0\r\ntimer1;30\r\n"
      "timerwait;4000\r\n",
      "countplay;-5\r\ncountrec;-7\r\ncountstream;99999999999\r\n" + QByteArray("x;y\r\n").repeated(40),
  };
  for (const QByteArray &content : files) {
    WindowHarness h;
    h.writeBytes("zuno.ini", content);
    TZUNO_VORTAK &w = h.start();
    EXPECT_TRUE(w.startedOk());
    // Whatever the file held, start-up reaches the configuration call logged as "SetConfigPtr 17".
    EXPECT_TRUE(h.audio.logged("SetConfigPtr 17"));
    // The wheel stays within 10 to 110, even for a stored 500 or "abc".
    EXPECT_GE(w.VrWheel1->position(), 10);
    EXPECT_LE(w.VrWheel1->position(), 110);
    EXPECT_GE(w.trackRecorder().RecTrackCount, 0);
    // The window is reachable on some screen whatever the file said.
    EXPECT_GT(w.x() + w.width(), 0);
    EXPECT_GT(w.y() + 40, 0);
    h.stop();
    // Stop rewrites a full settings file of at least the 28 first-exit rows.
    EXPECT_GE(h.readLines("zuno.ini").size(), 28);
  }
}

TEST(WindowShutdown, UnfinishedKeptTrackIsQueuedOnceAndItsFileRemoved) {
  WindowHarness h;
  h.writeLines("data/waiting.ini", {"No waiting"});
  TZUNO_VORTAK &w = h.start();
  // A partial file of a track being kept, with state Not and TrackFileUnfinished set, as if
  // shut-down came mid-track.
  h.writeBytes("record track/Radio/Song A.mp3", "partial");
  w.trackRecorder().TrackTitle = "Song A";
  w.trackRecorder().TrackState = TrackStateKind::Not;
  w.trackRecorder().SavingTrack = true;
  w.trackRecorder().TrackFilePath = h.path("record track/Radio/Song A.mp3");
  w.trackRecorder().TrackFileUnfinished = true;
  w.trackRecorder().RecTrackCount = 5;
  h.stop();
  // Shut-down queues the title in place of the "No waiting" placeholder. It deletes the partial
  // file, prunes the folders this leaves empty, and lowers the counter in row 11 from 5 to 4.
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"Song A"});
  EXPECT_FALSE(QFileInfo::exists(h.path("record track/Radio/Song A.mp3")));
  EXPECT_FALSE(QFileInfo::exists(h.path("record track"))) << "the emptied folders are removed";
  EXPECT_EQ(h.readLines("zuno.ini").value(11), "countrec;4");

  // Already queued (in another letter case): no second row.
  WindowHarness h2;
  // The title is already queued in capitals. Here the match ignores letter case, so "Song A",
  // wanted by group recording instead of SavingTrack, adds no row.
  h2.writeLines("data/waiting.ini", {"SONG A"});
  TZUNO_VORTAK &w2 = h2.start();
  w2.trackRecorder().TrackTitle = "Song A";
  w2.trackRecorder().TrackState = TrackStateKind::Not;
  w2.trackRecorder().setGroupRecording(true);
  h2.stop();
  EXPECT_EQ(h2.readLines("data/waiting.ini"), QStringList{"SONG A"});
}

TEST(WindowShutdown, OldTrackAndFinishedRecordingsAreLeftAlone) {
  WindowHarness h;
  h.writeLines("data/waiting.ini", {"No waiting"});
  TZUNO_VORTAK &w = h.start();
  // Kept.mp3 is not named by the recorder; it keeps the Radio folder from being empty.
  h.writeBytes("record track/Radio/Old.mp3", "done");
  h.writeBytes("record track/Radio/Kept.mp3", "done");
  // An empty branch two levels deep, removed on stop although no track lived there.
  QDir().mkpath(h.path("record track/Empty/Deeper"));
  w.trackRecorder().TrackTitle = "Old";
  // An Old track is neither queued nor deleted, even with SavingTrack and TrackFileUnfinished set.
  w.trackRecorder().TrackState = TrackStateKind::Old;
  w.trackRecorder().SavingTrack = true;
  w.trackRecorder().TrackFilePath = h.path("record track/Radio/Old.mp3");
  w.trackRecorder().TrackFileUnfinished = true;
  w.trackRecorder().RecTrackCount = 5;
  h.stop();
  EXPECT_EQ(h.readLines("data/waiting.ini"), QStringList{"No waiting"});
  EXPECT_TRUE(QFileInfo::exists(h.path("record track/Radio/Old.mp3")));
  EXPECT_FALSE(QFileInfo::exists(h.path("record track/Empty")));

  // A finished recording that TrackFilePath still names is never deleted.
  WindowHarness h2;
  TZUNO_VORTAK &w2 = h2.start();
  h2.writeBytes("record track/Radio/Kept.mp3", "done");
  w2.trackRecorder().TrackTitle = "Next";
  w2.trackRecorder().TrackState = TrackStateKind::Not;
  w2.trackRecorder().TrackFilePath = h2.path("record track/Radio/Kept.mp3");
  // With TrackFileUnfinished false the named file counts as finished, so it survives and the
  // counter stays at 5.
  w2.trackRecorder().TrackFileUnfinished = false;
  w2.trackRecorder().RecTrackCount = 5;
  h2.stop();
  EXPECT_TRUE(QFileInfo::exists(h2.path("record track/Radio/Kept.mp3")));
  EXPECT_EQ(h2.readLines("zuno.ini").value(11), "countrec;5");
}

TEST(WindowShutdown, MissingDataFolderIsCreatedAsAFirstStartNeedsIt) {
  WindowHarness h;
  QDir(h.path("data")).removeRecursively();
  TZUNO_VORTAK &w = h.start();
  // A data folder deleted before start is rebuilt, with its "zuno list" subfolder.
  EXPECT_TRUE(QFileInfo(h.path("data/zuno list")).isDir());
  w.VrWheel1->setPosition(70);
  h.stop();
  EXPECT_EQ(h.readLines("zuno.ini").value(4), "vol;70");
  for (const char *list : {"data/alllist.ini", "data/favlist.ini", "data/waiting.ini", "data/reklama.ini"})
    EXPECT_TRUE(QFileInfo::exists(h.path(list))) << list;
  EXPECT_TRUE(h.messages().isEmpty()) << h.messages().join("|").toStdString();
  // Record folders are only made when something is recorded.
  EXPECT_FALSE(QFileInfo::exists(h.path("record track")));
  EXPECT_FALSE(QFileInfo::exists(h.path("record stream"))) << "nothing the user did not record";
}

TEST(RemoveEmptyFolders, RemovesOnlyBranchesWithoutFiles) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/record track";
  QDir().mkpath(root + "/A/B");
  QDir().mkpath(root + "/C");
  // The result is true: the tree held only empty folders, so the root itself goes.
  EXPECT_TRUE(RemoveEmptyFolders(root));
  EXPECT_FALSE(QFileInfo::exists(root));

  QDir().mkpath(root + "/A/B");
  QDir().mkpath(root + "/C");
  QFile f(root + "/A/B/song.mp3");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The result is false: a file remains, so A/B and the root stay, yet the empty C branch is
  // removed all the same. A missing root also gives false.
  EXPECT_FALSE(RemoveEmptyFolders(root));
  EXPECT_TRUE(QFileInfo::exists(root + "/A/B/song.mp3"));
  EXPECT_FALSE(QFileInfo::exists(root + "/C"));
  EXPECT_FALSE(RemoveEmptyFolders(dir.path() + "/missing"));
}

TEST(SettingsPages, RateButtonsAndFormatBoxesExcludeEachOther) {
  WindowHarness h;
  TZUNO_VORTAK &w = h.start();
  for (int n = 1; n <= 11; ++n) {
    // ElRadioButton is indexed 1 to 11. Clicking any one leaves exactly that one checked.
    w.ElRadioButton[n]->click();
    for (int m = 1; m <= 11; ++m) EXPECT_EQ(w.ElRadioButton[m]->isChecked(), m == n) << n << " " << m;
  }
  QCheckBox *formats[] = {w.CheckBox12, w.CheckBox13, w.CheckBox14};
  // The format boxes exclude each other like radio buttons, but clicking the chosen one clears it.
  for (QCheckBox *chosen : formats) {
    chosen->click();
    for (QCheckBox *other : formats) EXPECT_EQ(other->isChecked(), other == chosen);
  }
  w.CheckBox14->click();  // clearing the chosen box leaves none
  for (QCheckBox *other : formats) EXPECT_FALSE(other->isChecked());

  // NO RECORD: checking stops the recorders, clearing warns.
  w.trackRecorder().Timer3->setEnabled(true);
  w.Timer2->setEnabled(true);
  w.streamRecorder().Timer8->setEnabled(true);
  w.streamRecorder().StreamRecordSeconds = 12;
  w.VrLed1->setLit(true);
  // Checking NO RECORD while all three recording timers run stops them, zeroes the stream seconds
  // and darkens VrLed1, with no message. Clearing it gives one warning.
  w.CheckBox11->click();
  EXPECT_FALSE(w.trackRecorder().Timer3->isEnabled());
  EXPECT_FALSE(w.Timer2->isEnabled());
  EXPECT_FALSE(w.streamRecorder().Timer8->isEnabled());
  EXPECT_EQ(w.streamRecorder().StreamRecordSeconds, 0);
  EXPECT_FALSE(w.VrLed1->isLit());
  EXPECT_TRUE(h.messages().isEmpty());
  w.CheckBox11->click();
  EXPECT_EQ(h.messages(), QStringList{QStringLiteral("В данном режиме возможно закрытие программы\r\n          "
                                                     "из-за нестабильности трансляции")});

  // Setting edits: only values of 1 and more change the timers.
  w.CurvyEdit6->setText("0");
  EXPECT_EQ(w.trackRecorder().Timer3->interval(), 4000);
  // Setting the track timer to 1500 moves the player timer to 1700.
  w.CurvyEdit6->setText("1500");
  EXPECT_EQ(w.trackRecorder().Timer3->interval(), 1500);
  EXPECT_EQ(w.player().Timer6->interval(), 1700);
  w.CurvyEdit5->setText("");
  EXPECT_EQ(w.sleepTimer().Timer4->interval(), 4000);
  // 99999 * 60000 = 5 999 940 000 ms. Its message is the second, after the NO RECORD warning.
  w.CurvyEdit5->setText("99999");  // past a 32-bit interval: refused, with a message
  EXPECT_EQ(w.sleepTimer().Timer4->interval(), 4000);
  EXPECT_EQ(h.messages().size(), 2);

  // The settings button shows the pages with fresh list counters.
  w.AdvGlassButton7->click();
  EXPECT_FALSE(w.panel6->isHidden());
  // No station list was written for this harness, so the counter reads 0.
  EXPECT_EQ(w.Label3->text(), "RADIO LIST: 0 items.");
  // This shows LMDListBox3 and lights VrLed9, as favourites did after the restart above.
  w.AdvSmoothButton9->click();  // a list button hides them again
  EXPECT_TRUE(w.panel6->isHidden());
  EXPECT_FALSE(w.LMDListBox3->isHidden());
  EXPECT_TRUE(w.VrLed9->isLit());
}
