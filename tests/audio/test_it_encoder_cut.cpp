// Handing a stream's recording from one set of encoders to the next at one
// decoded frame (EncodeCut and BASS_ENCODE_FROM_CUT), on the local station
// through the real engine and flac: the pieces joined are the stream.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

#include "DecodedPcm.h"
#include "EngineFixture.h"
#include "LocalStation.h"

using namespace enginetest;

namespace {

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

TEST_F(EngineTest, PiecesStartedFromCutsJoinIntoTheWholeStream) {
  KESTROVA_REQUIRE_STATION();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  const HSTREAM h = openMuted(station.url(), folder.path().toStdString());
  ASSERT_NE(h, 0u);
  auto start = [&](const std::string &name, DWORD flags) {
    const std::u16string line = u16("flac.exe -s --ignore-chunk-sizes -5 - -o " + name);
    return BASS_Encode_Start(h, line.c_str(), BASS_UNICODE | flags, nullptr, nullptr);
  };
  ASSERT_NE(start("whole.flac", BASS_ENCODE_UNCUT), 0u);
  pause(0.5);
  const HENCODE first = start("1.flac", 0);
  ASSERT_NE(first, 0u);
  pause(1.5);
  const QWORD cut1 = BASS_Encode_Cut(h, QWORD(-1));
  ASSERT_NE(cut1, QWORD(-1));
  EXPECT_EQ(BASS_Encode_IsActive(first), BASS_ACTIVE_STOPPED) << "the first piece's encoder ended at the cut";
  pause(1.2);  // the stream decodes on meanwhile: the next piece still begins at the cut
  ASSERT_NE(start("2.flac", BASS_ENCODE_FROM_CUT), 0u);
  pause(1.5);
  const QWORD cut2 = BASS_Encode_Cut(h, QWORD(-1));
  ASSERT_GT(cut2, cut1);
  pause(0.3);
  ASSERT_NE(start("3.flac", BASS_ENCODE_FROM_CUT), 0u);
  pause(1.0);
  ASSERT_TRUE(BASS_Encode_Stop(h));
  EXPECT_EQ(BASS_Encode_Cut(12345, QWORD(-1)), QWORD(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

  QByteArray joined;
  std::vector<qsizetype> frames;
  for (const char *piece : {"1.flac", "2.flac", "3.flac"}) {
    const QByteArray pcm = decodedPcm(folder.filePath(piece));
    EXPECT_GT(pcm.size(), 44100 * 4 / 2) << piece;
    frames.push_back(pcm.size() / 4);
    joined += pcm;
  }
  EXPECT_EQ(QWORD(frames[1]), cut2 - cut1) << "the second piece is exactly the frames between the cuts";
  const QByteArray all = decodedPcm(folder.filePath("whole.flac"));
  ASSERT_GT(all.size(), joined.size());
  const QByteArray head = joined.left(16384);
  bool found = false;
  for (qsizetype at = all.indexOf(head); at >= 0 && !found; at = all.indexOf(head, at + 1))
    found = at % 4 == 0 && all.mid(at, joined.size()) == joined;
  EXPECT_TRUE(found) << "the pieces joined are not a span of the whole stream";
}
