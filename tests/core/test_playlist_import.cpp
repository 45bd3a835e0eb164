// The playlist import on its own, without a window: what it tells by
// signals, in which order, and that the caller's thread is free while it
// works.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/PlaylistImport.h"
#include "storage/Rows.h"

namespace {

// The path rests on KESTROVA_SOURCE_DIR, given at build time, so the fixtures are found whatever
// the working directory is.
QString fixture(const char *name) { return QStringLiteral(KESTROVA_SOURCE_DIR "/tests/lists/fixtures/") + name; }

}  // namespace

// The list starts with a single placeholder row; after six entries are added the count is six, not
// seven, because the placeholder is dropped.
TEST(PlaylistImport, ReadsAppendsInSlicesAndTellsItsEnd) {
  Rows radio;
  radio.add("No radio");
  core::PlaylistImport import(radio);
  import.setSliceMs(0);  // one row per slice
  QStringList events;
  QObject::connect(&import, &core::PlaylistImport::reading, [&] { events << "reading"; });
  QObject::connect(&import, &core::PlaylistImport::adding, [&](int n) { events << QString("adding %1").arg(n); });
  QObject::connect(&import, &core::PlaylistImport::progress, [&](int handled, const QString &status) {
    events << QString("%1 %2").arg(handled).arg(status);
  });
  QObject::connect(&import, &core::PlaylistImport::finished, [&](int skipped) { events << QString("done %1").arg(skipped); });
  QSignalSpy told(&import, &core::PlaylistImport::message);

  ASSERT_TRUE(import.start(fixture("entries.m3u")));
  EXPECT_TRUE(import.running());
  EXPECT_FALSE(import.start(fixture("stations.pls"))) << "one import at a time";
  // start() only hands the file to the worker: until the caller's thread runs its events again,
  // just the reading signal has arrived.
  EXPECT_EQ(events, QStringList{"reading"}) << "nothing is added before the caller's thread returns to its events";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !import.running(); }, 10000));
  // With a slice time of 0 each entry gets its own slice, so there is one progress signal per
  // added row; the skip total of 4 is known before adding begins and appears in every status and
  // in finished.
  EXPECT_EQ(events, (QStringList{"reading", "adding 6", "0 ADD 1 from 0 TRACK (SKIPPED 4)",
                                 "1 ADD 2 from 1 TRACK (SKIPPED 4)", "2 ADD 3 from 2 TRACK (SKIPPED 4)",
                                 "3 ADD 4 from 3 TRACK (SKIPPED 4)", "4 ADD 5 from 4 TRACK (SKIPPED 4)",
                                 "5 ADD 6 from 5 TRACK (SKIPPED 4)", "done 4"}))
      << events.join(" | ").toStdString();
  EXPECT_EQ(radio.count(), 6) << "the placeholder went";
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0][0].toString().startsWith("4 entries of the playlist were skipped"));
}

TEST(PlaylistImport, RefusedFilesAndCancelLeaveTheListAsItWas) {
  Rows radio;
  radio.add("Keep;http://keep/");
  core::PlaylistImport import(radio);
  QSignalSpy told(&import, &core::PlaylistImport::message);
  QSignalSpy refused(&import, &core::PlaylistImport::refused);
  // A missing file still lets start() succeed; the failure arrives later from the worker as one
  // refused signal and one message.
  ASSERT_TRUE(import.start(fixture("missing.m3u")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !import.running(); }, 10000));
  EXPECT_EQ(refused.size(), 1);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0][0].toString().startsWith("Не удалось прочитать плейлист: "));

  // Cancelled while the worker reads: its result is dropped.
  ASSERT_TRUE(import.start(fixture("stations.pls")));
  import.cancel();
  EXPECT_FALSE(import.running());
  QTest::qWait(200);
  EXPECT_EQ(radio.items(), QStringList{"Keep;http://keep/"});
}
