// What the window says when a station does not play: the engine's reason in
// the title line (the station line keeps "not playing"), "Connection lost"
// when a playing station drops, and a silent start without a sound device
// told once in the title line, never in a dialog.
#include <gtest/gtest.h>

#include "WindowHarness.h"

namespace {

struct Stations : WindowHarness {
  Stations() {
    writeLines("data/alllist.ini", {"Radio One;http://one", "Two;http://two"});
    writeLines("data/favlist.ini", {"No favorites"});
    writeLines("data/waiting.ini", {"No waiting"});
    audio.nextMeta = "StreamTitle='Artist - First';";
  }
};

}  // namespace

TEST(StationFailure, ReasonReplacesTheTitleUntilAStationPlays) {
  Stations h;
  TZUNO_VORTAK &w = h.start();
  w.LMDSpeedButton1Click();
  waitOpening(w);
  ASSERT_EQ(w.Label58->text(), "Artist - First");
  EXPECT_TRUE(w.player().StationFailure.isEmpty());

  struct Case {
    int error;
    std::string text;
    QString shown;
  };
  const Case cases[] = {
      {BASS_ERROR_FILEOPEN, "connection refused", "Connection refused"},
      {BASS_ERROR_FILEOPEN, "HTTP 404 Not Found", "HTTP 404 Not Found"},
      {BASS_ERROR_TIMEOUT, "", "Timed out"},  // the words for the code
      {BASS_ERROR_FILEFORM, "", "Unsupported stream kind"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    h.audio.failCreations(1, c.error, c.text);
    w.LMDSpeedButton1Click();
    waitOpening(w);
    EXPECT_EQ(w.VrLabel1->text(), "not playing");
    EXPECT_EQ(w.player().StationFailure, c.shown);
    EXPECT_EQ(w.Label58->text(), c.shown);
    EXPECT_EQ(w.VrScrollText1->lines(), QStringList{c.shown});
    EXPECT_EQ(w.Label59->text(), "(not playing) " + c.shown);
  }
  w.watchdog().Timer5->setEnabled(false);

  // A station that plays clears the reason; one that drops says so.
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_TRUE(w.player().StationFailure.isEmpty());
  EXPECT_EQ(w.Label58->text(), "Artist - First");
  h.audio.endDownload(w.player().PlayStream);
  pumpEvents();
  EXPECT_EQ(w.player().StationFailure, "Connection lost");
  EXPECT_EQ(w.Label58->text(), "Connection lost");
  EXPECT_TRUE(h.messages().isEmpty()) << h.messages().join("|").toStdString();
}

TEST(StationFailure, NoSoundDeviceIsToldInTheTitleLineOnly) {
  for (bool missing : {true, false}) {
    Stations h;
    h.audio.noSoundDevice = missing;
    TZUNO_VORTAK &w = h.start();
    EXPECT_TRUE(w.startedOk());
    EXPECT_EQ(w.Label58->text(), missing ? "No sound device: playing silently" : "");
    EXPECT_TRUE(h.messages().isEmpty()) << h.messages().join("|").toStdString();
    w.LMDSpeedButton1Click();
    waitOpening(w);
    EXPECT_EQ(w.Label58->text(), "Artist - First");
  }
}
