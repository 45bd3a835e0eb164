// The list views driven through the real window offscreen: find, the line
// editor, delete, favourites, waiting, move and drag, clear and sort, the
// counters, playlist import and the advert list, with the list files they
// write.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "WindowHarness.h"
#include "storage/Rows.h"

namespace {

QString fixture(const char *name) { return QStringLiteral(KESTROVA_SOURCE_DIR "/tests/lists/fixtures/") + name; }

struct Lists : WindowHarness {
  explicit Lists(const QStringList &radio = {"Jazz FM;http://jazz/;;;utf8", "Радио Рок;http://rock/", "Classic;http://classic/"},
                 const QStringList &fav = {"No favorites"}, const QStringList &waiting = {"No waiting"},
                 const QStringList &reklama = {"No reklama"}) {
    writeLines("data/alllist.ini", radio);
    writeLines("data/favlist.ini", fav);
    writeLines("data/waiting.ini", waiting);
    writeLines("data/reklama.ini", reklama);
    start();
  }
  // A list file as it stands once the background writes are done.
  QStringList file(const char *rel) {
    Rows::waitForBackgroundSaves();
    return readLines(QString::fromLatin1(rel));
  }
  // Files are compared by content; a write is seen by a change of the bytes.
  void forget(const char *rel) {
    Rows::waitForBackgroundSaves();
    writeLines(QString::fromLatin1(rel), {"(stale)"});
  }
  bool written(const char *rel) { return file(rel) != QStringList{"(stale)"}; }
  QStringList radio() { return w().stationLists().alllist.items(); }
};

// Types text key by key, as a keyboard would (any letters, Cyrillic too).
void typeText(QWidget *edit, const QString &text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &release);
  }
}

void mouseOnRow(QWidget *viewport, QEvent::Type type, int y) {
  QMouseEvent e(type, QPointF(10, y), viewport->mapToGlobal(QPointF(10, y)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &e);
}

// Press on row `from`, move the pointer to the rows listed, release.
void drag(RowsView *view, int from, std::initializer_list<int> through) {
  QWidget *vp = view->viewport();
  mouseOnRow(vp, QEvent::MouseButtonPress, from * RowsView::kRowHeight + 5);
  for (int row : through) mouseOnRow(vp, QEvent::MouseMove, row * RowsView::kRowHeight + 5);
  mouseOnRow(vp, QEvent::MouseButtonRelease, through.size() ? *(through.end() - 1) * RowsView::kRowHeight + 5 : 5);
}

// The import works between the window's events: the test waits for its end.
void importEnds(TZUNO_VORTAK &w) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.importRunning(); }, 20000)) << "the import never ended";
  pumpEvents();  // what it tells the user is queued
}

}  // namespace

TEST(WindowLists, FindByTypingNextAndPreviousOnTheShownList) {
  Lists h({"Jazz FM;u", "Радио Рок;u", "Rock Antenne;u", "Classic;u", "РОКОТ;u"}, {"No favorites"},
          {"rock one", "pop", "Rock two"});
  TZUNO_VORTAK &w = h.w();
  w.stationLists().alllist.setSelected(3);
  typeText(w.CurvyEdit1, "РОК");
  EXPECT_EQ(w.CurvyEdit1->text(), "рок") << "the find edit takes lower case";
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);
  w.AdvGlassButton1Click();
  EXPECT_EQ(w.stationLists().alllist.selected(), 4);
  w.AdvGlassButton1Click();
  EXPECT_EQ(w.stationLists().alllist.selected(), 4) << "no wrap-around";
  w.AdvGlassButton2Click();
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);
  w.AdvGlassButton2Click();
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);
  w.CurvyEdit1->setText("nothing");
  EXPECT_EQ(w.stationLists().alllist.selected(), 1) << "without a match the selection stays";

  // The waiting view, when shown, is the list searched.
  w.AdvSmoothButton10Click();
  w.CurvyEdit1->setText("rock");
  EXPECT_EQ(w.stationLists().waitlist.selected(), 0);
  w.AdvGlassButton1Click();
  EXPECT_EQ(w.stationLists().waitlist.selected(), 2);
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);

  // A list of one row is never searched.
  w.LMDSpeedButton14Click();
  w.CurvyEdit1->setText("no");
  EXPECT_EQ(w.stationLists().favlist.selected(), 0);
  w.stationLists().favlist.setSelected(-1);
  w.CurvyEdit1->setText("no f");
  EXPECT_EQ(w.stationLists().favlist.selected(), -1);
}

TEST(WindowLists, EditLineNewLineAndSave) {
  Lists h;
  TZUNO_VORTAK &w = h.w();
  w.stationLists().alllist.setSelected(0);

  // EDIT LINE loads the selected row; pressing it again closes the panel.
  w.LMDSpeedButton15Click();
  EXPECT_TRUE(w.VrLed7->isLit());
  EXPECT_FALSE(w.CurvyEdit3->isHidden());
  EXPECT_TRUE(w.CurvyEdit1->isHidden());
  EXPECT_EQ(w.CurvyEdit3->text(), "Jazz FM");
  EXPECT_EQ(w.CurvyEdit4->text(), "http://jazz/");
  // NEW LINE while editing switches to adding with empty edits.
  w.LMDSpeedButton16Click();
  EXPECT_TRUE(w.VrLed8->isLit());
  EXPECT_FALSE(w.VrLed7->isLit());
  EXPECT_EQ(w.CurvyEdit3->text(), "");
  w.LMDSpeedButton16Click();
  EXPECT_FALSE(w.VrLed8->isLit());
  EXPECT_TRUE(w.CurvyEdit3->isHidden());
  EXPECT_FALSE(w.CurvyEdit1->isHidden());

  // Editing drops the text mode of the old row.
  h.forget("data/favlist.ini");
  w.LMDSpeedButton15Click();
  w.CurvyEdit3->setText("Smooth Jazz");
  w.CurvyEdit4->setText("http://smooth/");
  w.AdvGlassButton4Click();
  EXPECT_EQ(w.stationLists().alllist.text(0), "Smooth Jazz;http://smooth/");
  EXPECT_FALSE(w.VrLed7->isLit());
  EXPECT_TRUE(w.AdvGlassButton4->isHidden());
  EXPECT_EQ(h.file("data/alllist.ini")[0], "Smooth Jazz;http://smooth/");
  EXPECT_TRUE(h.written("data/favlist.ini")) << "both station files are written";
  EXPECT_EQ(w.Label3->text(), "RADIO LIST: 3 items.");

  // A typed ";" or line break cannot split the entry.
  w.LMDSpeedButton16Click();
  w.CurvyEdit3->setText("Rock;Pop\nNews");
  w.CurvyEdit4->setText("http://h:8000/;");
  w.AdvGlassButton4Click();
  EXPECT_EQ(w.stationLists().alllist.text(3), "Rock,Pop News;http://h:8000/%3B");
  EXPECT_EQ(h.file("data/alllist.ini").size(), 4);

  // Empty edits give ";"; editing with no row selected appends.
  w.LMDSpeedButton16Click();
  w.AdvGlassButton4Click();
  EXPECT_EQ(w.stationLists().alllist.text(4), ";");
  w.stationLists().alllist.setSelected(-1);
  w.LMDSpeedButton15Click();
  EXPECT_EQ(w.CurvyEdit3->text(), "") << "the edits keep their text";
  w.CurvyEdit3->setText("Appended");
  w.AdvGlassButton4Click();
  EXPECT_EQ(w.stationLists().alllist.text(5), "Appended;");

  // Nothing opens over the waiting view or the settings pages; a list button closes the panel.
  w.AdvSmoothButton10Click();
  w.LMDSpeedButton15Click();
  w.LMDSpeedButton16Click();
  EXPECT_FALSE(w.VrLed7->isLit() || w.VrLed8->isLit());
  w.LMDSpeedButton13Click();
  w.AdvGlassButton7Click();
  w.LMDSpeedButton15Click();
  EXPECT_FALSE(w.VrLed7->isLit());
  w.LMDSpeedButton14Click();
  EXPECT_TRUE(w.panel6->isHidden());
  w.LMDSpeedButton16Click();
  EXPECT_TRUE(w.VrLed8->isLit());
  w.CurvyEdit3->setText("Fav");
  w.CurvyEdit4->setText("http://fav/");
  w.AdvGlassButton4Click();
  EXPECT_EQ(w.stationLists().favlist.items(), QStringList({"No favorites", "Fav;http://fav/"})) << "the current station list gets it";
  w.LMDSpeedButton16Click();
  w.LMDSpeedButton13Click();
  EXPECT_FALSE(w.VrLed8->isLit());
  EXPECT_TRUE(w.CurvyEdit3->isHidden());
}

TEST(WindowLists, DeleteLineWithPlaceholdersOnEachList) {
  Lists h({"a;u1", "b;u2", "c;u3"}, {"f;u"}, {"t1", "t2"});
  TZUNO_VORTAK &w = h.w();
  w.stationLists().alllist.setSelected(1);
  w.LMDSpeedButton17Click();
  EXPECT_EQ(h.radio(), QStringList({"a;u1", "c;u3"}));
  EXPECT_EQ(w.stationLists().alllist.selected(), 1);
  w.LMDSpeedButton17Click();
  EXPECT_EQ(w.stationLists().alllist.selected(), 0) << "the new last row";
  w.LMDSpeedButton17Click();
  EXPECT_EQ(h.radio(), QStringList{"No radio"});
  EXPECT_EQ(w.stationLists().alllist.selected(), 0);
  EXPECT_EQ(h.file("data/alllist.ini"), QStringList{"No radio"});
  EXPECT_EQ(w.Label3->text(), "RADIO LIST: 1 items.");

  // The favourites when current; the waiting list when its view is shown.
  w.LMDSpeedButton14Click();
  w.stationLists().favlist.setSelected(0);
  w.LMDSpeedButton17Click();
  EXPECT_EQ(h.file("data/favlist.ini"), QStringList{"No favorites"});
  w.AdvSmoothButton10Click();
  w.stationLists().waitlist.setSelected(1);
  w.LMDSpeedButton17Click();
  EXPECT_EQ(h.file("data/waiting.ini"), QStringList{"t1"});
  EXPECT_EQ(w.Label5->text(), "WAITING: 1 items.");
  EXPECT_EQ(w.stationLists().favlist.items(), QStringList{"No favorites"});

  // No selection, or the settings pages shown: nothing.
  w.stationLists().waitlist.setSelected(-1);
  w.LMDSpeedButton17Click();
  w.stationLists().waitlist.setSelected(0);
  w.AdvGlassButton7Click();
  w.LMDSpeedButton17Click();
  EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"t1"});
}

TEST(WindowLists, FavoritesAndWaiting) {
  Lists h;
  TZUNO_VORTAK &w = h.w();
  w.stationLists().alllist.setSelected(0);
  w.AdvSmoothButton10Click();  // the waiting view over the radio list: the radio row is used all the same
  w.LMDSpeedButton6Click();
  EXPECT_EQ(w.stationLists().favlist.items(), QStringList{"Jazz FM;http://jazz/;;;utf8"});
  EXPECT_EQ(h.file("data/favlist.ini"), QStringList{"Jazz FM;http://jazz/;;;utf8"});
  EXPECT_EQ(w.Label4->text(), "FAVORITES: 1 items.");
  w.stationLists().alllist.setText(0, "JAZZ FM;HTTP://JAZZ/;;;UTF8");
  w.LMDSpeedButton6Click();
  EXPECT_EQ(w.stationLists().favlist.count(), 1) << "the same line in other letter case";
  // Not from the favourites.
  w.LMDSpeedButton14Click();
  w.stationLists().alllist.setSelected(1);
  w.LMDSpeedButton6Click();
  EXPECT_EQ(w.stationLists().favlist.count(), 1);

  // ADD TO WAITING needs a title.
  w.AdvSmoothButton32Click();
  EXPECT_EQ(h.messages(), QStringList{"Отсутствует название трека"});
  w.player().setTitleLine("-");
  w.AdvSmoothButton32Click();
  EXPECT_EQ(h.messages().size(), 2);
  w.player().setTitleLine("Artist - Song");
  w.AdvSmoothButton32Click();
  EXPECT_EQ(w.stationLists().waitlist.items(), QStringList{"Artist - Song"});
  EXPECT_EQ(h.file("data/waiting.ini"), QStringList{"Artist - Song"});
  EXPECT_EQ(w.Label5->text(), "WAITING: 1 items.");
  h.forget("data/waiting.ini");
  w.player().setTitleLine("ARTIST - SONG");
  w.AdvSmoothButton32Click();
  EXPECT_EQ(w.stationLists().waitlist.count(), 1);
  EXPECT_TRUE(h.written("data/waiting.ini")) << "written also when nothing was added";
}

TEST(WindowLists, ClearSortAndCounters) {
  Lists h({"b;u", "No radio", "A;u", "c;u"}, {"z;u", "Y;u"}, {"w2", "W1"});
  TZUNO_VORTAK &w = h.w();
  w.AdvSmoothButton22Click();
  EXPECT_EQ(h.radio(), QStringList({"A;u", "b;u", "c;u", "No radio"}));
  EXPECT_EQ(h.file("data/alllist.ini"), h.radio());
  w.AdvSmoothButton25Click();
  EXPECT_EQ(h.file("data/favlist.ini"), QStringList({"Y;u", "z;u"}));
  w.AdvSmoothButton27Click();
  EXPECT_EQ(h.file("data/waiting.ini"), QStringList({"W1", "w2"}));

  w.AdvSmoothButton20Click();
  EXPECT_EQ(h.file("data/alllist.ini"), QStringList{"No radio"});
  EXPECT_EQ(w.Label3->text(), "RADIO LIST: 1 items.");
  w.AdvSmoothButton24Click();
  EXPECT_EQ(h.file("data/favlist.ini"), QStringList{"No favorites"});
  w.AdvSmoothButton26Click();
  EXPECT_EQ(h.file("data/waiting.ini"), QStringList{"No waiting"});
  EXPECT_EQ(w.Label4->text(), "FAVORITES: 1 items.");
  EXPECT_EQ(w.Label5->text(), "WAITING: 1 items.");
}

TEST(WindowLists, MoveModeDragsRowsAndWritesOnRelease) {
  Lists h({"r0;u", "r1;u", "r2;u", "r3;u"}, {"No favorites"}, {"w0", "w1", "w2"}, {"ad0", "ad1", "ad2"});
  TZUNO_VORTAK &w = h.w();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  // Move mode off: a drag moves nothing.
  drag(w.LMDListBox2, 0, {2});
  EXPECT_EQ(h.radio(), QStringList({"r0;u", "r1;u", "r2;u", "r3;u"}));

  w.LMDSpeedButton20Click();
  EXPECT_TRUE(w.CheckBox1->isChecked());
  EXPECT_TRUE(w.VrLed4->isLit());
  h.forget("data/alllist.ini");
  drag(w.LMDListBox2, 0, {1, 3, 7});
  EXPECT_EQ(h.radio(), QStringList({"r1;u", "r2;u", "r3;u", "r0;u"})) << "below the rows: nothing more";
  EXPECT_EQ(w.stationLists().alllist.selected(), 3);
  EXPECT_EQ(w.LMDListBox2->Tag, -1);
  EXPECT_EQ(h.file("data/alllist.ini"), h.radio());

  // Play does nothing in move mode.
  w.LMDSpeedButton1Click();
  waitOpening(w);
  EXPECT_EQ(w.player().PlayStream, 0u);

  // The advert list reorders itself and writes its own file.
  w.AdvGlassButton7Click();
  w.panel6->setCurrentWidget(w.AdvSmoothTabPage2);
  QApplication::processEvents();
  h.forget("data/waiting.ini");
  drag(w.LMDListBox8, 2, {0});
  EXPECT_EQ(w.stationLists().reklamalist.items(), QStringList({"ad2", "ad0", "ad1"}));
  EXPECT_EQ(h.file("data/reklama.ini"), w.stationLists().reklamalist.items());
  EXPECT_EQ(w.stationLists().waitlist.items(), QStringList({"w0", "w1", "w2"}));
  EXPECT_FALSE(h.written("data/waiting.ini"));

  // The waiting view.
  w.AdvSmoothButton10Click();
  QApplication::processEvents();
  drag(w.LMDListBox6, 2, {1});
  EXPECT_EQ(h.file("data/waiting.ini"), QStringList({"w0", "w2", "w1"}));

  w.LMDSpeedButton20Click();
  EXPECT_FALSE(w.CheckBox1->isChecked());
  EXPECT_FALSE(w.VrLed4->isLit());
}

TEST(WindowLists, AdvertListButtonsAndTheMatchAgree) {
  Lists h({"Radio;http://one"});
  TZUNO_VORTAK &w = h.w();
  w.AdvSmoothButton28Click();
  EXPECT_EQ(h.messages(), QStringList{"Отсутствует название трека"});

  // Play a station whose first title is an advert to be.
  h.audio.nextMeta = "StreamTitle='Jingle';";
  w.stationLists().alllist.setSelected(0);
  w.LMDSpeedButton1Click();
  waitOpening(w);
  pumpEvents();
  ASSERT_NE(w.player().PlayStream, 0u);
  ASSERT_EQ(w.Label58->text(), "Jingle");
  w.AdvTrackBar1->setPosition(20);
  w.AdvSmoothButton28Click();
  EXPECT_EQ(w.stationLists().reklamalist.items(), QStringList{"Jingle"});
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.2f) << "turned down at once";
  EXPECT_FALSE(w.player().AdvertPlaying) << "left to the next title";
  EXPECT_EQ(h.file("data/reklama.ini"), QStringList{"No reklama"}) << "REKLAMA writes no file";
  w.player().setTitleLine("JINGLE");
  w.AdvSmoothButton28Click();
  EXPECT_EQ(w.stationLists().reklamalist.count(), 1);

  // The same title later: matched, turned down when the delayed volume runs.
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='Song';");
  pumpEvents();
  w.Timer6Timer();
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.9f);
  h.audio.setMeta(w.player().PlayStream, "StreamTitle='jingle';");
  pumpEvents();
  EXPECT_TRUE(w.player().AdvertPlaying);
  w.Timer6Timer();
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.2f);

  // Stopped: the list still grows, no volume is set.
  w.LMDSpeedButton2Click();
  ASSERT_EQ(w.player().PlayState, "stop");
  w.player().setTitleLine("Second advert");
  w.AdvSmoothButton28Click();
  EXPECT_EQ(w.stationLists().reklamalist.items(), QStringList({"Jingle", "Second advert"}));
  EXPECT_FLOAT_EQ(h.audio.stream(w.player().PlayStream)->volume, 0.0f);

  // DELETE: fewer than two rows left gets "No reklama".
  w.stationLists().reklamalist.setSelected(-1);
  w.AdvSmoothButton31Click();
  EXPECT_EQ(w.stationLists().reklamalist.count(), 2);
  w.stationLists().reklamalist.setSelected(0);
  w.AdvSmoothButton31Click();
  EXPECT_EQ(h.file("data/reklama.ini"), QStringList({"Second advert", "No reklama"}));
  EXPECT_EQ(w.stationLists().reklamalist.selected(), 0);
  w.AdvSmoothButton31Click();
  EXPECT_EQ(h.file("data/reklama.ini"), QStringList({"No reklama", "No reklama"}));
  w.player().setTitleLine("Third");
  w.AdvSmoothButton28Click();
  EXPECT_EQ(w.stationLists().reklamalist.items(), QStringList{"Third"});
  w.AdvSmoothButton30Click();
  EXPECT_EQ(h.file("data/reklama.ini"), QStringList{"No reklama"});
}

// ---- Import ------------------------------------------------------------

TEST(WindowImport, ImportsThroughTheDialogPathShowsProgressAndKeepsTheRowsAfterShutDown) {
  Lists h({"No radio"});
  TZUNO_VORTAK &w = h.w();
  QString startedIn;
  w.choosePlaylistFile = [&] {
    startedIn = w.OpenDialog1.InitialDir;
    return fixture("entries.m3u");
  };
  w.ImportYieldMs = 0;
  QStringList statuses;
  bool panelShown = false;
  QObject::connect(w.AdvSmoothProgressBar1, &QProgressBar::valueChanged, [&] {
    statuses << w.Label7->text();
    panelShown = panelShown || !w.Panel3->isHidden();
  });
  w.AdvSmoothButton19->click();
  importEnds(w);
  EXPECT_EQ(startedIn, h.appDir() + "data/zuno list/");
  EXPECT_TRUE(QDir(h.path("data/zuno list")).isEmpty()) << "the import creates nothing there";
  EXPECT_TRUE(panelShown);
  EXPECT_TRUE(w.Panel3->isHidden());
  ASSERT_FALSE(statuses.isEmpty());
  EXPECT_EQ(statuses.last(), "ADD 6 from 5 TRACK (SKIPPED 4)");
  EXPECT_EQ(w.AdvSmoothProgressBar1->value(), 5);
  const QStringList expected = {"Radio One;http://one.example/stream",
                                "Radio Two, the second;http://two.example/live%3Bstream.mp3",
                                "http://bare.example/x;http://bare.example/x",
                                "https://secure.example/y;https://secure.example/y",
                                "mms://media.example/z;mms://media.example/z",
                                "http://lower.example/;http://lower.example/"};
  // Rows without a station address are skipped and counted; "No radio" goes.
  EXPECT_EQ(h.radio(), expected);
  EXPECT_EQ(w.Label3->text(), "RADIO LIST: 6 items.");
  pumpEvents();
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages()[0].startsWith("4 entries of the playlist were skipped")) << h.messages()[0].toStdString();

  // Nothing is written by the import; shut-down keeps the rows.
  EXPECT_EQ(h.file("data/alllist.ini"), QStringList{"No radio"});
  h.stop();
  EXPECT_EQ(h.readLines("data/alllist.ini"), expected);
}

TEST(WindowImport, CancelUnknownUnreadableAndRepeatedImports) {
  Lists h({"Old;http://one.example/stream"});
  TZUNO_VORTAK &w = h.w();
  QString choice;
  w.choosePlaylistFile = [&] { return choice; };
  w.AdvSmoothButton19Click();  // cancelled
  importEnds(w);
  EXPECT_EQ(h.radio(), QStringList{"Old;http://one.example/stream"});

  choice = fixture("list.zuno") + ".txt";  // unknown extension: nothing, without a message
  w.AdvSmoothButton19Click();
  importEnds(w);
  EXPECT_EQ(h.radio().size(), 1);
  EXPECT_TRUE(h.messages().isEmpty());
  EXPECT_TRUE(w.Panel3->isHidden());

  h.writeBytes("data/zuno list/folder.pls/x", "");  // a folder named like a playlist
  choice = h.path("data/zuno list/folder.pls");
  w.AdvSmoothButton19Click();
  importEnds(w);
  ASSERT_EQ(h.messages().size(), 1);
  EXPECT_TRUE(h.messages()[0].startsWith("Не удалось прочитать плейлист"));
  EXPECT_EQ(h.radio().size(), 1);
  EXPECT_TRUE(w.Panel3->isHidden());

  choice = fixture("stations.pls");
  w.AdvSmoothButton19Click();
  importEnds(w);
  const QStringList once = h.radio();
  EXPECT_EQ(once.size(), 5) << "NumberOfEntries is no station";
  EXPECT_EQ(once[1], "Alpha = Beta;http://a.example/listen?id=5&x=1");
  w.AdvSmoothButton19Click();
  importEnds(w);
  EXPECT_EQ(h.radio(), once) << "the same file twice adds nothing";
}

// Commands keep working while an import works; a second import waits for
// none and is ignored.
TEST(WindowImport, OtherCommandsRunSafelyWhileItWorks) {
  Lists h({"Keep;http://keep/", "Gone;http://one.example/stream"});
  TZUNO_VORTAK &w = h.w();
  int asked = 0;
  w.choosePlaylistFile = [&] {
    ++asked;
    return fixture("entries.m3u");
  };
  w.ImportYieldMs = 0;
  int step = 0;
  QObject::connect(w.AdvSmoothProgressBar1, &QProgressBar::valueChanged, [&] {
    if (++step != 2) return;
    w.AdvSmoothButton19->click();  // ignored
    w.stationLists().alllist.setSelected(1);      // delete the station whose URL the playlist holds
    w.LMDSpeedButton17Click();
  });
  w.AdvSmoothButton19->click();
  importEnds(w);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(w.importRunning());
  const QStringList rows = h.radio();
  EXPECT_EQ(rows[0], "Keep;http://keep/");
  EXPECT_EQ(rows.count("Radio One;http://one.example/stream"), 0) << "handled before the deletion: a duplicate then";
  EXPECT_EQ(rows.filter("http://lower.example/").size(), 1);
  EXPECT_EQ(rows.filter("#EXTINF:-1 no comma;").size(), 0) << "rows without a station address are skipped";
  EXPECT_EQ(rows.filter("Last line entry;").size(), 0);
  EXPECT_EQ(h.file("data/alllist.ini")[0], "Keep;http://keep/");
}

// The whole way a user builds a list from nothing, across a restart.
TEST(WindowLists, BuildAListFromNothingAndFindItAfterARestart) {
  auto h = std::make_unique<Lists>(QStringList{"No radio"});
  {
    TZUNO_VORTAK &w = h->w();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.choosePlaylistFile = [] { return fixture("stations.pls"); };
    w.AdvSmoothButton19->click();
    importEnds(w);
    ASSERT_EQ(h->radio().size(), 4);

    typeText(w.CurvyEdit1, "BrA");
    ASSERT_EQ(w.stationLists().alllist.selectedText(), "Bravo;http://b.example/");
    w.AdvSmoothButton14->click();
    w.CurvyEdit3->setText("Bravo Radio");
    w.CurvyEdit4->setText("http://bravo.example/");
    w.AdvGlassButton4->click();

    w.AdvSmoothButton3->click();
    drag(w.LMDListBox2, 1, {0});
    w.AdvSmoothButton3->click();
    ASSERT_EQ(w.stationLists().alllist.text(0), "Bravo Radio;http://bravo.example/");
    w.AdvSmoothButton17->click();

    w.stationLists().alllist.setSelected(2);  // "http://c.example/;http://c.example/"
    w.AdvSmoothButton16->click();
  }
  const QStringList radio = h->radio();
  h->stop();
  const QString appDir = h->appDir();
  Rows::waitForBackgroundSaves();
  EXPECT_EQ(h->readLines("data/alllist.ini"), radio);

  // Restart on the same folder.
  TZUNO_VORTAK again(appDir);
  EXPECT_EQ(again.stationLists().alllist.items(), radio);
  EXPECT_EQ(again.stationLists().alllist.text(0), "Bravo Radio;http://bravo.example/");
  EXPECT_EQ(again.stationLists().alllist.items().filter("NumberOfEntries").size(), 0);
  EXPECT_EQ(again.stationLists().favlist.items(), QStringList{"Bravo Radio;http://bravo.example/"});
  again.close();
}

// Closing the window while an import works: the import stops, the rows it
// has appended so far are in the file, and nothing runs on afterwards.
TEST(WindowImport, ClosingTheWindowStopsTheImport) {
  Lists h({"Keep;http://keep/"});
  TZUNO_VORTAK &w = h.w();
  w.choosePlaylistFile = [] { return fixture("entries.m3u"); };
  w.ImportYieldMs = 0;
  QStringList atClose;
  QObject::connect(w.AdvSmoothProgressBar1, &QProgressBar::valueChanged, [&] {
    if (w.AdvSmoothProgressBar1->value() != 3 || !atClose.isEmpty()) return;
    atClose = w.stationLists().alllist.items();
    w.close();
  });
  w.AdvSmoothButton19->click();
  importEnds(w);
  ASSERT_EQ(atClose.size(), 5);  // Keep and the four rows handled
  EXPECT_EQ(w.stationLists().alllist.items(), atClose);
  EXPECT_FALSE(w.importRunning());
  EXPECT_EQ(h.file("data/alllist.ini"), atClose);
}
