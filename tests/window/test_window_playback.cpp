// Opening a station, the transport and the track change handling, driven
// through the real window with the audio test double.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimer>

#include "core/StreamRecorder.h"
#include "WindowHarness.h"
#include "recording/OutputNames.h"
#include "storage/CodePage.h"
#include "window/DesktopComforts.h"

namespace {

struct Playing : WindowHarness {
  Playing() {
    writeLines("data/alllist.ini", {"Radio: One;http://one", "Two;http://two", "Three;http://three"});
    writeLines("data/favlist.ini", {"No favorites"});
    writeLines("data/waiting.ini", {"No waiting"});
    audio.nextMeta = "StreamTitle='Artist - First';StreamUrl='';";
    start();
  }
  HSTREAM play() { return w().player().PlayStream; }
  HSTREAM rec() { return w().player().RecStream; }
  std::vector<HSTREAM> created() { return audio.streamHandles(); }
};

}  // namespace

TEST(OpenStation, OpensTwoStreamsWaitsForTheBufferAndStartsBoth) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  // Each entry is read by one poll of the buffer wait. With these numbers, entries 0 (50) and 1
  // (75) keep the wait going and entry 2 (76) ends it, so positionIndex stops at 2 and the 90
  // entry is never read.
  h.audio.positionScript = {{100, 50, 0}, {100, 75, 0}, {100, 76, 0}, {100, 90, 0}};
  // The proxy typed here reaches stream creation unchanged, as the proxy check on the play stream
  // shows.
  w.ed_ProxyServer->setText("proxy.local:3128");
  w.LMDSpeedButton1Click();
  waitOpening(w);

  // One opening makes two streams in a fixed order: the audible play stream first, then the record
  // stream. The index checks below depend on that order.
  const auto made = h.created();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(h.play(), made[0]);
  EXPECT_EQ(h.rec(), made[1]);
  // These are copies of the double's records, taken once the opening has finished, so later events
  // cannot change them.
  const FakeStream ps = *h.audio.stream(h.play());
  const FakeStream rs = *h.audio.stream(h.rec());
  EXPECT_EQ(ps.url, "http://one");
  EXPECT_EQ(ps.agent, TZUNO_VORTAK::UserAgent);
  EXPECT_EQ(ps.proxy, std::optional<std::string>("proxy.local:3128"));
  EXPECT_EQ(ps.positionIndex, 2) << "75 keeps waiting, 76 ends the wait";
  EXPECT_TRUE(ps.hasSync(BASS_SYNC_META));
  EXPECT_TRUE(ps.hasSync(BASS_SYNC_DOWNLOAD));
  EXPECT_TRUE(rs.hasSync(BASS_SYNC_META));
  EXPECT_TRUE(ps.playing);
  EXPECT_TRUE(rs.playing);
  // The play stream gets the wheel's default volume while the record stream plays at zero. Only
  // the first one is heard.
  EXPECT_FLOAT_EQ(ps.volume, 0.9f);
  EXPECT_FLOAT_EQ(rs.volume, 0.0f);

  // The entry name "Radio: One" appears as "Radio One", so the colon is removed on the way to the
  // label.
  EXPECT_EQ(w.VrLabel1->text(), "Radio One") << "the station name goes through the title clean-up";
  EXPECT_TRUE(w.VrLed11->isLit());
  EXPECT_TRUE(w.Timer1->isEnabled());
  EXPECT_EQ(w.player().PlayState, "play");
  EXPECT_EQ(w.player().PlayCount, 1);
  // The record side counts the first title but leaves Timer3 off. The title already running when
  // the station was joined is never cut into a track.
  EXPECT_EQ(w.trackRecorder().RecTitleCount, 1);
  EXPECT_EQ(w.Label12->text(), "1");
  EXPECT_EQ(w.VrScrollText1->lines(), QStringList{"Artist - First"});
  EXPECT_EQ(w.Label59->text(), "(Radio One) Artist - First");
  EXPECT_EQ(w.trackRecorder().TrackTitle, "Artist - First");
  EXPECT_EQ(w.trackRecorder().TrackState, TrackStateKind::Not);
  EXPECT_FALSE(w.trackRecorder().Timer3->isEnabled()) << "the title playing when the station was joined is never recorded";
  EXPECT_TRUE(w.player().Timer6->isEnabled());
}

TEST(OpenStation, UnknownEndSkipsTheWaitAndWmaGetsItsOwnSync) {
  Playing h;
  // With QWORD(-1) as the first value, the buffer wait is skipped and positionIndex stays at 0.
  // The WMA tags make the play stream take the WMA meta sync in place of the plain one.
  h.audio.positionScript = {{QWORD(-1), 0, 0}};
  h.audio.nextWmaTags = {"Title=x"};
  h.w().LMDSpeedButton1Click();
  waitOpening(h.w());
  const FakeStream ps = *h.audio.stream(h.play());
  EXPECT_EQ(ps.positionIndex, 0);
  EXPECT_TRUE(ps.hasSync(BASS_SYNC_WMA_META));
  EXPECT_FALSE(ps.hasSync(BASS_SYNC_META));
  // Only the play stream follows the WMA path. The record stream still gets the plain meta sync,
  // yet RecTitleCount stays 0.
  EXPECT_TRUE(h.audio.stream(h.rec())->hasSync(BASS_SYNC_META));
  EXPECT_TRUE(h.w().player().IsWmaStream);
  EXPECT_EQ(h.w().trackRecorder().RecTitleCount, 0) << "WMA stations never arm the track recorder";
}

TEST(OpenStation, FailedCreationShowsNotPlayingAndArmsTheWatchdog) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.player().ResumePlayback = "off";
  // Only the next creation fails. The single StreamCreateURL in the log shows the record stream is
  // not tried after the audible one fails.
  h.audio.failCreations(1);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_EQ(w.player().PlayStream, 0u);
  EXPECT_EQ(h.audio.countLogged("StreamCreateURL"), 1u) << "no silent connection after the audible one failed";
  EXPECT_EQ(w.VrLabel1->text(), "not playing");
  EXPECT_TRUE(w.watchdog().Timer5->isEnabled());
  EXPECT_FALSE(w.Timer1->isEnabled());
  EXPECT_FALSE(w.VrLed11->isLit());
  // The resume flags outlive a failed opening. The next opening that succeeds applies them ("off"
  // means muted) and then empties them.
  EXPECT_EQ(w.player().ResumePlayback, "off") << "a failed opening keeps the resume flags";
  EXPECT_FALSE(h.audio.logged("ChannelSetSync"));
  // The next opening that works applies and empties them: the station comes back muted.
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_EQ(w.player().PlayState, "stop");
  EXPECT_FALSE(w.VrLed11->isLit());
  // The opening succeeds muted: state "stop", LED dark and volume 0, all driven by the leftover
  // "off".
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.0f);
  EXPECT_TRUE(w.player().ResumePlayback.isEmpty());
}

TEST(OpenStation, DownloadEndRecordsWhatRanAndDarkensTheIndicators) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  w.trackRecorder().setGroupRecording(true);
  w.trackRecorder().SavingTrack = true;
  // With fireOnThread the double calls the syncs from another thread. The handler only posts, so
  // the LED is still lit until the events are pumped.
  h.audio.fireOnThread = true;
  h.audio.endDownload(w.player().PlayStream);
  EXPECT_TRUE(w.VrLed11->isLit()) << "the sync only posts; the handler runs on the UI thread";
  pumpEvents();
  // At the drop the flags record what was running: playback and group recording "on", stream
  // recording "off". The next successful opening applies them.
  EXPECT_EQ(w.player().ResumePlayback, "on");
  EXPECT_EQ(w.player().ResumeGroupRecord, "on");
  EXPECT_EQ(w.player().ResumeStreamRecord, "off");
  EXPECT_FALSE(w.trackRecorder().SavingTrack);
  for (Led *l : {w.VrLed1, w.VrLed6, w.VrLed3, w.VrLed11, w.VrLed2, w.VrLed5, w.VrLed13}) EXPECT_FALSE(l->isLit());
  EXPECT_TRUE(w.watchdog().Timer5->isEnabled());
  // The dropped streams are not freed here; the next opening frees them.
  EXPECT_FALSE(h.audio.stream(w.player().PlayStream)->freed) << "the streams stay until the next opening";
}

TEST(OpenStation, ANewPlayDuringAnOpeningSupersedesIt) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  // Each creation takes 150 ms and the timer fires at 60 ms, so the second opening (row 2) starts
  // while the first is still connecting. Four streams are made in all.
  h.audio.createDelay = std::chrono::milliseconds(150);
  // While the first station connects, the user double-clicks the third.
  QTimer::singleShot(60, &w, [&] {
    w.stationLists().alllist.setSelected(2);
    w.LMDSpeedButton1Click();
    waitOpening(w);
  });
  w.LMDSpeedButton1Click();
  waitOpening(w);
  pumpEvents();
  const auto made = h.created();
  ASSERT_EQ(made.size(), 4u);
  int openStreams = 0;
  // The first opening's two streams end freed with no syncs attached. Only the third station's
  // pair stays open, and ChannelPlay is logged once per surviving stream.
  for (HSTREAM s : made) {
    const FakeStream fs = *h.audio.stream(s);
    if (!fs.freed) {
      ++openStreams;
      EXPECT_EQ(fs.url, "http://three");
    } else {
      EXPECT_TRUE(fs.syncs.empty()) << "the superseded opening attached nothing";
    }
  }
  EXPECT_EQ(openStreams, 2);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://three");
  EXPECT_EQ(h.audio.countLogged("ChannelPlay"), 2u);
  EXPECT_EQ(w.VrLabel1->text(), "Three");
}

TEST(OpenStation, StaleEventsOfAFreedStreamAreDropped) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  const HSTREAM oldPlay = w.player().PlayStream;
  h.audio.fireOnThread = true;
  // The title event is queued against oldPlay. The second opening frees oldPlay before the queue
  // drains, so "Late" must never reach the scroller. PlayCount 2 counts only the first title of
  // each opening.
  h.audio.setMeta(oldPlay, "StreamTitle='Late';");  // posted, not yet handled
  w.stationLists().alllist.setSelected(1);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  pumpEvents();
  EXPECT_NE(w.VrScrollText1->lines(), QStringList{"Late"});
  EXPECT_EQ(w.player().PlayCount, 2);
}

TEST(Transport, MuteUnmuteVolumeAndMeters) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  const HSTREAM ps = w.player().PlayStream;
  // Muting sets the state to "stop", volume 0 and stops Timer1, which drives the meters.
  w.LMDSpeedButton2Click();  // mute
  EXPECT_EQ(w.player().PlayState, "stop");
  EXPECT_FALSE(w.VrLed11->isLit());
  EXPECT_FALSE(w.Timer1->isEnabled());
  EXPECT_FLOAT_EQ(h.audio.stream(ps)->volume, 0.0f);
  // While muted the wheel only moves the track bar, which reads wheel minus 10 (60 gives 50). The
  // stream volume stays at 0.
  w.VrWheel1->setPosition(60);  // moving the wheel while muted changes no volume
  EXPECT_FLOAT_EQ(h.audio.stream(ps)->volume, 0.0f);
  EXPECT_EQ(w.AdvTrackBar8->position(), 50);
  w.LMDSpeedButton2Click();  // unmute with the new position
  // Unmuting applies the wheel's current value: wheel 60, bar 50, volume 0.5.
  EXPECT_FLOAT_EQ(h.audio.stream(ps)->volume, 0.5f);
  EXPECT_TRUE(w.Timer1->isEnabled());

  // The wheel is clamped to 10..110, the bar is the wheel minus 10, and the volume is the bar over
  // 100. For example, 5 clamps to 10, giving bar 0 and volume 0; 120 clamps to 110, giving 100 and
  // 1.0; 35 gives 25 and 0.25.
  struct WheelCase {
    int set, shown;
    float volume;
  };
  for (WheelCase c : {WheelCase{0, 10, 0.0f}, WheelCase{5, 10, 0.0f}, WheelCase{110, 110, 1.0f},
                      WheelCase{120, 110, 1.0f}, WheelCase{35, 35, 0.25f}}) {
    w.VrWheel1->setPosition(c.set);
    EXPECT_EQ(w.VrWheel1->position(), c.shown);
    EXPECT_EQ(w.AdvTrackBar8->position(), c.shown - 10);
    EXPECT_FLOAT_EQ(h.audio.stream(ps)->volume, c.volume);
  }
  // The link also runs backwards: bar 70 sets the wheel to 80.
  w.AdvTrackBar8->setPosition(70);
  EXPECT_EQ(w.VrWheel1->position(), 80);

  // The level packs the left meter in the low word and the right in the high word, so 0x40001000
  // gives left 0x1000 and right 0x4000. The all-ones value shows 32768 on both meters.
  for (auto [level, left, right] : {std::tuple{DWORD(0x40001000), 0x1000, 0x4000}, std::tuple{DWORD(-1), 32768, 32768}}) {
    h.audio.setLevel(ps, level);
    w.Timer1->trigger();
    EXPECT_EQ(w.VrMeter1->value(), left);
    EXPECT_EQ(w.VrMeter2->value(), right);
  }
}

TEST(Transport, PreviousNextWithoutWrapAndRefusalWhileAKeptTrackRecords) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  // Previous on row 0 and next on the last row open nothing, so there is no wrap. Four streams
  // means exactly the two openings, for rows 1 and 2.
  w.LMDSpeedButton10Click();  // previous on the first row: nothing
  waitOpening(w);
  EXPECT_TRUE(h.created().empty());
  w.LMDSpeedButton11Click();
  waitOpening(w);
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);
  EXPECT_EQ(h.audio.stream(w.player().PlayStream)->url, "http://two");
  w.LMDSpeedButton11Click();
  waitOpening(w);
  w.LMDSpeedButton11Click();  // last row: nothing
  waitOpening(w);
  EXPECT_EQ(w.stationLists().alllist.selected(), 2);
  EXPECT_EQ(h.created().size(), 4u);

  // While a kept track records, play, previous and next each refuse with the same message. That
  // gives three messages, no new stream and an unchanged selection.
  w.trackRecorder().SavingTrack = true;
  for (auto handler : {&TZUNO_VORTAK::LMDSpeedButton1Click, &TZUNO_VORTAK::LMDSpeedButton10Click,
                       &TZUNO_VORTAK::LMDSpeedButton11Click})
    (w.*handler)();
  EXPECT_EQ(h.messages(), QStringList(3, "Идет запись трека. Пожалуйста дождитесь окончания трека."));
  EXPECT_EQ(h.created().size(), 4u);
  EXPECT_EQ(w.stationLists().alllist.selected(), 2);

  // Move mode: the selection still moves, nothing opens.
  w.trackRecorder().SavingTrack = false;
  // In move mode, previous still moves the selection from 2 to 1, but no stream is created.
  w.CheckBox1->setChecked(true);
  w.LMDSpeedButton10Click();
  waitOpening(w);
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);
  EXPECT_EQ(h.created().size(), 4u);
}

TEST(Transport, DelayedVolumeFollowsTheAdvertListOnlyWhilePlaying) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  // The advert entry is matched against "ADVERT JINGLE" ignoring case. Bar 7 gives the advert
  // volume 0.07, which Timer6 applies once and then stops.
  w.stationLists().reklamalist.setItems({"Advert Jingle"});
  w.AdvTrackBar1->setPosition(7);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='ADVERT JINGLE';");
  pumpEvents();
  EXPECT_TRUE(w.player().AdvertPlaying);
  w.player().Timer6->trigger();
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.07f);
  EXPECT_FALSE(w.player().Timer6->isEnabled());
  w.LMDSpeedButton2Click();  // mute
  // The first press mutes and the second unmutes with the wheel volume (default 0.9), not the
  // advert volume.
  w.LMDSpeedButton2Click();  // unmute: the wheel volume, not the advert volume
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.9f);
  // A third press mutes again. A Timer6 firing while muted leaves the volume at 0.
  w.LMDSpeedButton2Click();  // muted: the delayed volume does nothing
  w.player().Timer6->trigger();
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.0f);
}

TEST(TrackChange, TitlesCountShowAndArmTheRecorderOnce) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  // Both streams get the second title. The play side counts it (PlayCount 2), and the record side
  // counts it and arms Timer3, since this title started after joining.
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Artist - Second';StreamUrl='';");
  h.audio.setMeta(w.player().RecStream, "StreamTitle='Artist - Second';StreamUrl='';");
  pumpEvents();
  EXPECT_EQ(w.player().PlayCount, 2);
  EXPECT_EQ(w.Label34->text(), "PLAY TRACK: 2");
  EXPECT_EQ(w.Label58->text(), "Artist - Second");
  EXPECT_EQ(w.trackRecorder().RecTitleCount, 2);
  EXPECT_TRUE(w.trackRecorder().Timer3->isEnabled());

  // The same tag again: the record side ignores it, the play side counts it.
  h.audio.setMeta(w.player().RecStream, "StreamTitle='Artist - Second';StreamUrl='';");
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Artist - Second';StreamUrl='';");
  pumpEvents();
  EXPECT_EQ(w.trackRecorder().RecTitleCount, 2);
  EXPECT_EQ(w.player().PlayCount, 3);

  // Alignment of the static labels.
  const QString longTitle(39, 'x');
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='" + longTitle.toStdString() + "';");
  pumpEvents();
  EXPECT_TRUE(w.Label58->alignment() & Qt::AlignLeft);
  EXPECT_TRUE(w.Label59->alignment() & Qt::AlignHCenter) << "(Radio One) + 39 characters fits 65";
}

TEST(TrackChange, OldWaitingAndUntitledTracks) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  // Recorded before, as FLAC only.
  h.writeBytes(trackRelativePath("Radio One", "Done Song", RecordFormat::Flac), "x");
  h.audio.setMeta(w.player().RecStream, "StreamTitle='Done Song';");
  pumpEvents();
  EXPECT_EQ(w.trackRecorder().TrackState, TrackStateKind::Old);
  EXPECT_TRUE(w.VrLed6->isLit());
  EXPECT_EQ(w.VrLed6->litColor(), QColor(0, 255, 0));
  EXPECT_EQ(w.Label37->text(), "OLD TRACK");
  EXPECT_FALSE(w.Label37->isHidden());

  // Wanted from the waiting list, matched ignoring case.
  w.stationLists().waitlist.setItems({"WANTED song"});
  h.audio.setMeta(w.player().RecStream, "StreamTitle='Wanted Song';");
  pumpEvents();
  EXPECT_EQ(w.trackRecorder().TrackState, TrackStateKind::Wait);
  EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"WANTED song"}) << "it leaves the list once its recording is kept";
  EXPECT_FALSE(w.VrLed6->isLit());
  EXPECT_TRUE(w.Label37->isHidden());

  // No title: a date-time name.
  h.audio.setMeta(w.player().RecStream, "StreamTitle='-';");
  pumpEvents();
  EXPECT_TRUE(QRegularExpression("^\\d{8}-\\d{6}$").match(w.trackRecorder().TrackTitle).hasMatch()) << w.trackRecorder().TrackTitle.toStdString();

  // NO RECORD: state still follows, the recorder is not armed.
  w.trackRecorder().Timer3->setEnabled(false);
  w.CheckBox11->setChecked(true);
  h.audio.setMeta(w.player().RecStream, "StreamTitle='Another';");
  pumpEvents();
  EXPECT_EQ(w.trackRecorder().TrackTitle, "Another");
  EXPECT_FALSE(w.trackRecorder().Timer3->isEnabled());
}

TEST(TrackChange, CueEntryWhileAStreamRecordingRuns) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  // The folder must exist for the cue sheet. The name, track number, seconds and running Timer8
  // mimic a stream recording in progress.
  QDir().mkpath(h.path("record stream/Radio One"));
  w.streamRecorder().StreamRecordName = "Radio One/20150305-140307-Radio One";
  w.streamRecorder().CueTrackNumber = 1;
  w.streamRecorder().StreamRecordSeconds = 271;
  w.streamRecorder().Timer8->setEnabled(true);
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Song B';");
  pumpEvents();
  EXPECT_EQ(w.streamRecorder().CueTrackNumber, 2);
  EXPECT_EQ(w.streamRecorder().LMDListBox9.items(), (QStringList{"  TRACK 02 AUDIO", "    TITLE \"Song B\"", "    PERFORMER \"ZUNO RIP\"",
                                                "    INDEX 01 004:35:00"}));
  // The sheet is written on the recorder's job thread, so the file is read only after waitIdle.
  w.recorderJobs().waitIdle();  // the sheet is written off the UI thread
  EXPECT_EQ(h.readLines("record stream/Radio One/20150305-140307-Radio One.cue").size(), 4);
  // A repeat of the same title adds no track entry and keeps CueTrackNumber at 2.
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Song B';");  // same title: no new entry
  pumpEvents();
  EXPECT_EQ(w.streamRecorder().CueTrackNumber, 2);
  w.streamRecorder().Timer8->setEnabled(false);
}

TEST(TitleCode, CodeButtonSwitchesTheStationBetweenOriginalAndUtf8) {
  // The code page is set before the harness opens the window, so the 8-bit reading uses it from
  // the start.
  codepage::setCurrentForTests(codepage::Page::Windows1252);
  Playing h;
  TZUNO_VORTAK &w = h.w();
  // With the UTF-8 detection off, titles read exactly as the text mode says.
  w.desktopComforts->detectUtf8Box->setChecked(false);
  // The server sends UTF-8 bytes; read in the 8-bit code page they look garbled.
  h.audio.nextMeta = std::string("StreamTitle='") + "Кино - Группа крови" + "';";
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_NE(w.VrScrollText1->lines().value(0), QString::fromUtf8("Кино - Группа крови"));
  // CODE with no stated mode switches the station to "utf8": it re-reads the shown title, writes
  // field 4 of the entry and saves alllist.ini.
  w.LMDSpeedButton27Click();
  EXPECT_EQ(w.VrScrollText1->lines().value(0), QString::fromUtf8("Кино - Группа крови"));
  EXPECT_EQ(w.player().TextMode, "utf8");
  EXPECT_EQ(w.stationLists().alllist.text(0), "Radio: One;http://one;;;utf8");
  EXPECT_EQ(h.readLines("data/alllist.ini").value(0), "Radio: One;http://one;;;utf8");
  // The next title is decoded in the stored mode.
  h.audio.setMeta(w.player().PlayStream, std::string("StreamTitle='") + "Ария - Штиль" + "';");
  pumpEvents();
  EXPECT_EQ(w.Label58->text(), QString::fromUtf8("Ария - Штиль"));
  EXPECT_EQ(w.Label1->text(), "utf8");
  // A second press switches the same station to "original".
  w.LMDSpeedButton27Click();
  EXPECT_EQ(w.stationLists().alllist.text(0), "Radio: One;http://one;;;original");
  EXPECT_EQ(w.player().TextMode, "original");
  // An unknown mode: CODE does nothing.
  w.stationLists().alllist.setField(0, 4, "UTF8");
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='x';");
  pumpEvents();
  w.LMDSpeedButton27Click();
  EXPECT_EQ(w.stationLists().alllist.field(0, 4), "UTF8");
}

// A station without a text mode shows UTF-8 titles right without CODE, and
// still reads 8-bit titles in the code page; a stated mode is obeyed; the
// setting turns the detection off and is kept in kestrova.ini.
TEST(TitleCode, StationsWithoutModeDetectUtf8Titles) {
  // This code page governs the 8-bit reading of titles that are not UTF-8.
  codepage::setCurrentForTests(codepage::Page::Windows1251);
  Playing h;
  TZUNO_VORTAK &w = h.w();
  EXPECT_TRUE(w.desktopComforts->detectUtf8Box->isChecked()) << "on by default";
  const QString kino = QString::fromUtf8("Кино - Группа крови");
  const std::string utf8 = std::string("StreamTitle='") + "Кино - Группа крови" + "';";
  const std::string cp1251 = "StreamTitle='\xCA\xE8\xED\xEE - \xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8';";
  h.audio.nextMeta = utf8;
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_EQ(w.Label58->text(), kino);
  EXPECT_EQ(w.VrScrollText1->lines().value(0), kino);
  EXPECT_EQ(w.Label59->text(), "(Radio One) " + kino);
  EXPECT_EQ(w.trackRecorder().TrackTitle, kino);
  EXPECT_EQ(w.trackRecorder().TrackTagTitle, kino);
  EXPECT_EQ(w.player().TextMode, "");
  // Detection only affects how a title is read; TextMode stays empty and the entry is not
  // rewritten.
  EXPECT_EQ(w.stationLists().alllist.text(0), "Radio: One;http://one") << "the entry is not changed";

  // Each step sets the station's mode and the detection box, sends one title and checks both the
  // label and the recorder title.
  struct Step {
    const char *mode;  // field 4 of the station
    bool detect;
    std::string sent;
    QString shown;
  };
  const QString garbled = QString::fromUtf8("РљРёРЅРѕ - Р“СЂСѓРїРїР° РєСЂРѕРІРё");
  // A stated mode overrides detection: "original" and "ansi" read UTF-8 bytes the 8-bit way.
  // Uppercase "UTF8" is not a known mode, so it does too.
  const Step steps[] = {
      {"", true, cp1251, kino},         // 8-bit titles still read in the code page
      {"original", true, utf8, garbled},
      {"ansi", true, utf8, garbled},
      {"utf8", true, utf8, kino},
      {"UTF8", true, utf8, garbled},
      {"", false, utf8, garbled},       // detection off: the 8-bit reading
      {"", false, cp1251, kino},
      {"", true, utf8, kino},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(std::string(s.mode) + (s.detect ? " detect" : " off") + " " + s.sent);
    w.stationLists().alllist.setField(0, 4, s.mode);
    w.desktopComforts->detectUtf8Box->setChecked(s.detect);
    // A "-" title between steps makes the next title a change on both streams. The record side
    // ignores a repeated tag.
    h.audio.setMeta(h.play(), "StreamTitle='-';");
    h.audio.setMeta(h.rec(), "StreamTitle='-';");
    pumpEvents();
    h.audio.setMeta(h.play(), s.sent);
    h.audio.setMeta(h.rec(), s.sent);
    pumpEvents();
    EXPECT_EQ(w.Label58->text(), s.shown);
    EXPECT_EQ(w.trackRecorder().TrackTitle, s.shown);
  }

  // On stop the detection setting is written to kestrova.ini as 0. The restart reads it back
  // unchecked.
  w.desktopComforts->detectUtf8Box->setChecked(false);
  h.stop();
  EXPECT_TRUE(h.readLines("kestrova.ini").contains("detectUtf8Titles=0")) << h.readLines("kestrova.ini").join("|").toStdString();
  h.start();
  EXPECT_FALSE(h.w().desktopComforts->detectUtf8Box->isChecked());
}

TEST(TrackChange, HostileTitlesStayInsideTheRecordingFolder) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  // The titles cover parent-folder steps, quotes, a 4000-character name, control characters, a tag
  // without StreamTitle, and an empty tag.
  const std::string titles[] = {"StreamTitle='../../../etc/passwd';", "StreamTitle='a\"b\" c';",
                                std::string("StreamTitle='") + std::string(4000, 'z') + "';",
                                "StreamTitle='\x01\t\r\nx';", "no marker at all", ""};
  const QString root = QDir::cleanPath(h.path("record track"));
  for (const std::string &t : titles) {
    h.audio.setMeta(w.player().RecStream, t);
    pumpEvents();
    // For each of the three formats, the built path must stay under "record track/Radio One/",
    // keep the file name within 255 UTF-8 bytes and contain no quote.
    for (int f = 0; f < 3; ++f) {
      const QString p = QDir::cleanPath(w.trackFilePath(w.trackRecorder().TrackTitle, f));
      EXPECT_TRUE(p.startsWith(root + "/Radio One/")) << p.toStdString();
      EXPECT_LE(QFileInfo(p).fileName().toUtf8().size(), 255);
      EXPECT_FALSE(p.contains('"'));
    }
  }
}

TEST(OpenStation, OddUrlsFailCleanly) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  // The rows are an empty address, a row without a separator, a file address, and an address with
  // spaces and Cyrillic letters.
  w.stationLists().alllist.setItems({"Empty;", "Placeholder", "File;file:///etc/passwd", "Spaces;http://host/a b/Радио"});
  for (int row = 0; row < 4; ++row) {
    w.stationLists().alllist.setSelected(row);
    w.LMDSpeedButton1Click();
    waitOpening(w);
  }
  const auto made = h.created();
  // Eight streams means two creations per row, so each odd address is still passed to creation.
  // made[6] is the fourth row's play stream, whose address arrives percent-encoded.
  ASSERT_EQ(made.size(), 8u);
  EXPECT_EQ(h.audio.stream(made[6])->url, "http://host/a%20b/%D0%A0%D0%B0%D0%B4%D0%B8%D0%BE");
}

TEST(OpenStation, ClosingTheWindowWhileConnectingEndsCleanly) {
  Playing h;
  TZUNO_VORTAK &w = h.w();
  // Creation takes 200 ms and the close comes at 50 ms, while connecting. Every stream made must
  // end freed, and nothing may start playing.
  h.audio.createDelay = std::chrono::milliseconds(200);
  QTimer::singleShot(50, &w, [&] { w.close(); });
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_TRUE(h.audio.logged("Free"));
  for (HSTREAM s : h.created()) EXPECT_TRUE(h.audio.stream(s)->freed);
  EXPECT_FALSE(h.audio.logged("ChannelPlay"));
  // The shut-down after the close writes zuno.ini with 28 lines.
  EXPECT_EQ(h.readLines("zuno.ini").size(), 28) << "settings were written by the shut-down";
}
