// The real engine against the project's local station (icecast2 + ffmpeg on
// loopback), on the null output.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <optional>

#include "EngineFixture.h"
#include "LocalStation.h"
#include "recording/OutputNames.h"

using namespace enginetest;

namespace {

class StationTest : public EngineTest {
 protected:
  // The station requirement is checked before the engine fixture's own setup runs.
  void SetUp() override {
    KESTROVA_REQUIRE_STATION();
    EngineTest::SetUp();
  }
};

// The stream has played `seconds` of audio (by the decoder's byte count at 128 kbit/s).
void playFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

}  // namespace

TEST_F(StationTest, OpensPlaysAndChangesTitlesWithTheAudio) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // The title current at connection time is there at once or soon after.
  ASSERT_TRUE(waitUntil([&] { return titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)) == "Artist 1 - Song 1"; }));
  // The station's tone is at half scale on both sides.
  DWORD level = 0;
  // The level packs the left side in the low 16 bits and the right in the high 16, each at most
  // 32768; the lambda keeps the last value so a failure prints it.
  ASSERT_TRUE(waitUntil([&] { return ((level = BASS_ChannelGetLevel(h)) & 0xffff) > 8000; })) << (level & 0xffff);
  EXPECT_GT(level >> 16, 8000u);
  EXPECT_LE(level & 0xffff, 32768u);
  EXPECT_LE(level >> 16, 32768u);
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f);
  // Volume zero brings the level to zero, so the level is measured after the volume.
  EXPECT_TRUE(waitUntil([&] { return BASS_ChannelGetLevel(h) == 0; }));
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 1.0f);

  // An apostrophe and a semicolon, which could clash with the StreamTitle='...'; form, and
  // non-ASCII text must all come through unchanged.
  const std::vector<std::string> sent = {"Second - Title", "It's My Life; x", "Ünïcödé – ダ"};
  for (auto &t : sent) {
    ASSERT_TRUE(station.setTitle(t));
    ASSERT_TRUE(waitUntil([&] { return rec.saw(t); })) << t;
    EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), t);
  }
  playFor(1.5);  // no late or repeated calls
  auto seen = rec.snapshot();
  // Whatever the burst at connection replayed comes first; then exactly the titles sent, once each.
  ASSERT_GE(seen.size(), sent.size());
  // The last sent.size() titles seen must be exactly the ones sent, in order.
  std::vector<std::string> tail(seen.end() - long(sent.size()), seen.end());
  EXPECT_EQ(tail, sent);
  // Anything seen before them can only be the title current at connection.
  for (size_t i = 0; i + sent.size() < seen.size(); ++i) EXPECT_EQ(seen[i], "Artist 1 - Song 1");
  EXPECT_EQ(rec.lastChannel, h);
}

TEST_F(StationTest, FilePositionsFillTheBufferBeforePlayAndAdvanceWhilePlaying) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u);
  // 128 kbit/s is 16000 bytes a second, so 5000 ms is 80000 bytes.
  QWORD end = BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
  // 5000 ms at the announced 128 kbit/s.
  EXPECT_EQ(end, 5000u * 128 / 8);
  auto share = [&] {
    QWORD e = BASS_StreamGetFilePosition(h, BASS_FILEPOS_END);
    int64_t d = int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_DOWNLOAD));
    int64_t c = int64_t(BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT));
    EXPECT_LE(c, d);
    EXPECT_LE(d - c, int64_t(e));
    // Bytes downloaded but not yet decoded, as a percent of the END value: 60000 of 80000 is 75.
    return (d - c) * 100 / int64_t(uint32_t(e));
  };
  ASSERT_TRUE(waitUntil([&] { return share() > 75; })) << "the buffer wait would never end";
  // Not playing: nothing is decoded, the buffer stays full and bounded.
  QWORD c0 = BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT);
  playFor(1.0);
  // While not playing the decode position stays put even as downloading goes on.
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT), c0);
  EXPECT_GT(share(), 75);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // Once playing, decoding moves more than 16000 bytes, one second's worth, past the held
  // position.
  ASSERT_TRUE(waitUntil([&] { return BASS_StreamGetFilePosition(h, BASS_FILEPOS_CURRENT) > c0 + 16000; }));
  // An unknown position mode returns -1 and sets BASS_ERROR_ILLTYPE.
  EXPECT_EQ(BASS_StreamGetFilePosition(h, 99), QWORD(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(StationTest, DownloadSyncFiresOnceWhenTheSourceStops) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u);
  SyncRecorder rec;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &rec), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  playFor(1.0);
  // While the source still sends, no download sync fires.
  EXPECT_EQ(rec.downloadCount(), 0);
  ASSERT_TRUE(station.stopSource());
  ASSERT_TRUE(waitUntil([&] { return rec.downloadCount() > 0; }));
  playFor(1.0);
  // A second later the count is still one: the end is reported once only.
  EXPECT_EQ(rec.downloadCount(), 1);
  EXPECT_EQ(rec.lastChannel, h);
  EXPECT_EQ(BASS_StreamGetFilePosition(h, BASS_FILEPOS_END), QWORD(-1));  // a buffer wait now ends at once
  // A listener attached after the end still hears about it.
  SyncRecorder late;
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_DOWNLOAD, 0, &SyncRecorder::onDownload, &late), 0u);
  // A sync set after the end still fires, once.
  EXPECT_TRUE(waitUntil([&] { return late.downloadCount() == 1; }));
  EXPECT_TRUE(BASS_StreamFree(h));
  // A second free of the same handle fails with BASS_ERROR_HANDLE.
  EXPECT_FALSE(BASS_StreamFree(h));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(StationTest, TwoConnectionsToOneUrlPlaySideBySide) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM play = open(station.url());
  HSTREAM rec = open(station.url());
  ASSERT_NE(play, 0u);
  ASSERT_NE(rec, 0u);
  // Two opens of one URL give separate handles, each with its own connection.
  ASSERT_NE(play, rec);
  SyncRecorder a, b;
  BASS_ChannelSetSync(play, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &a);
  BASS_ChannelSetSync(rec, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &b);
  BASS_ChannelSetAttribute(play, BASS_ATTRIB_VOL, 1.0f);
  BASS_ChannelPlay(play, 0);
  BASS_ChannelSetAttribute(rec, BASS_ATTRIB_VOL, 0.0f);
  BASS_ChannelPlay(rec, 0);
  ASSERT_TRUE(station.setTitle("Both - Hear This"));
  EXPECT_TRUE(waitUntil([&] { return a.saw("Both - Hear This") && b.saw("Both - Hear This"); }));
  EXPECT_NE(BASS_ChannelGetLevel(play), 0u);
  EXPECT_EQ(BASS_ChannelGetLevel(rec), 0u);  // muted: consumed but silent
  // The muted stream still reads from its connection.
  EXPECT_GT(BASS_StreamGetFilePosition(rec, BASS_FILEPOS_CURRENT), 0u);
}

namespace {
// When each title sync of a channel fired.
struct TitleMoments {
  // Syncs append to seen while at() reads it from the test thread, so both take m.
  std::mutex m;
  std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> seen;
  static void onTitle(HSYNC, DWORD channel, DWORD, void *user) {
    auto *self = static_cast<TitleMoments *>(user);
    // The tags are read before locking, so the lock covers only the vector.
    std::string t = titleOf(BASS_ChannelGetTags(channel, BASS_TAG_META));
    std::lock_guard lk(self->m);
    self->seen.emplace_back(t, std::chrono::steady_clock::now());
  }
  // The first moment the title was seen, or nothing while it has not been.
  std::optional<std::chrono::steady_clock::time_point> at(const std::string &title) {
    std::lock_guard lk(m);
    for (auto &s : seen)
      if (s.first == title) return s.second;
    return std::nullopt;
  }
};
}  // namespace

// The muted record stream is not decoded while nothing records it, yet it
// keeps the audible stream's pace: the same position, the same title moments.
TEST_F(StationTest, SilentStreamKeepsThePositionAndTitleMomentsOfTheAudibleOne) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM play = open(station.url());
  HSTREAM rec = open(station.url());
  ASSERT_NE(play, 0u);
  ASSERT_NE(rec, 0u);
  TitleMoments a, b;
  BASS_ChannelSetSync(play, BASS_SYNC_META, 0, &TitleMoments::onTitle, &a);
  BASS_ChannelSetSync(rec, BASS_SYNC_META, 0, &TitleMoments::onTitle, &b);
  BASS_ChannelSetAttribute(play, BASS_ATTRIB_VOL, 1.0f);
  BASS_ChannelPlay(play, 0);
  BASS_ChannelSetAttribute(rec, BASS_ATTRIB_VOL, 0.0f);
  BASS_ChannelPlay(rec, 0);
  for (const std::string t : {"Pace - One", "Pace - Two", "Pace - Three"}) {
    // 1.5 s between titles gives time to drift apart if the muted stream were read faster than the
    // audible one.
    playFor(1.5);
    ASSERT_TRUE(station.setTitle(t));
    ASSERT_TRUE(waitUntil([&] { return a.at(t) && b.at(t); })) << t;
    const double apart = std::chrono::duration<double>(*a.at(t) - *b.at(t)).count();
    // Both title syncs must fire within 0.3 s of each other.
    EXPECT_LT(std::abs(apart), 0.3) << t;
  }
  // Read at the stream's pace, not as fast as the buffer allows: both are
  // within a second (16000 bytes at 128 kbit/s) of each other.
  const int64_t pa = int64_t(BASS_StreamGetFilePosition(play, BASS_FILEPOS_CURRENT));
  const int64_t pr = int64_t(BASS_StreamGetFilePosition(rec, BASS_FILEPOS_CURRENT));
  EXPECT_LT(std::abs(pa - pr), 16000) << pa << " " << pr;
  EXPECT_EQ(BASS_ChannelGetLevel(rec), 0u);
  // Turned up, it is heard: decoding took over.
  BASS_ChannelSetAttribute(rec, BASS_ATTRIB_VOL, 1.0f);
  // Raised volume makes the muted stream heard above 8000 of 32768 on the left side.
  EXPECT_TRUE(waitUntil([&] { return (BASS_ChannelGetLevel(rec) & 0xffff) > 8000; }, 5));
}

TEST_F(StationTest, PlaylistUrlLeadsToTheStream) {
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  // icecast serves <mount>.m3u naming the stream.
  HSTREAM h = open(station.url() + ".m3u");
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  BASS_StreamFree(h);
  // With playlist following off the same URL fails with BASS_ERROR_FILEFORM; the encoder test sets
  // the value back to 1 itself.
  BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 0);
  EXPECT_EQ(open(station.url() + ".m3u"), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
}

TEST_F(StationTest, OggStationTitlesComeFromTheStreamItself) {
  LocalStation::Options o;
  o.format = "ogg";
  LocalStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  SyncRecorder rec;
  BASS_ChannelSetSync(h, BASS_SYNC_META, 0, &SyncRecorder::onTitle, &rec);
  BASS_ChannelPlay(h, 0);
  ASSERT_TRUE(station.setTitle("Vorbis - Comment"));
  EXPECT_TRUE(waitUntil([&] { return rec.saw("Vorbis - Comment"); }));
  EXPECT_EQ(titleOf(BASS_ChannelGetTags(h, BASS_TAG_META)), "Vorbis - Comment");
  // The title comes from the Ogg stream's own comments, and no WMA tags are reported.
  EXPECT_EQ(BASS_ChannelGetTags(h, BASS_TAG_WMA), nullptr);
}

TEST_F(StationTest, AacStationPlays) {
  LocalStation::Options o;
  o.format = "aac";
  LocalStation station(o);
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
  BASS_ChannelPlay(h, 0);
  // Any nonzero level shows AAC is decoded.
  EXPECT_TRUE(waitUntil([&] { return BASS_ChannelGetLevel(h) > 0; }));
}

// commandLine uses Windows program names and backslashes, as the recorders write it; output names
// the same file as a folder-relative path with forward slashes.
struct EncoderCase {
  const char *name;
  const char *commandLine;  // as the recorders write it, run in the encoder folder
  const char *output;
};

class EncoderTest : public StationTest, public ::testing::WithParamInterface<EncoderCase> {};

TEST_P(EncoderTest, WritesAFileOfThePlayedLengthAtFullLevelWhileMuted) {
  const EncoderCase &c = GetParam();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The subfolder with a blank and non-ASCII names is made first; the command line only names a
  // file inside it.
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("record track/Stätion")));
  BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  // Encoders run in this folder, so their relative output paths land in the temporary folder.
  engine.SetEncoderFolder(folder.path().toStdString());
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u);
  BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOL, 0.0f);  // like the record stream
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  // One second of play before the encoder starts.
  playFor(1.0);
  std::u16string line = u16(c.commandLine);
  HENCODE e = BASS_Encode_Start(h, line.c_str(), BASS_UNICODE | BASS_ENCODE_AUTOFREE, nullptr, nullptr);
  ASSERT_NE(e, 0u) << "error " << BASS_ErrorGetCode();
  // Timing starts once the encoder runs, so played is the span the file should cover, to within
  // one second.
  auto start = std::chrono::steady_clock::now();
  playFor(4.0);
  ASSERT_TRUE(BASS_Encode_Stop(h));
  double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string path = folder.filePath(QString::fromUtf8(c.output)).toStdString();
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << path;
  double duration = probeDuration(path);
  EXPECT_NEAR(duration, played, 1.0) << path;
  // Despite volume zero the peak must be above -10 dB: the encoder gets the audio ahead of the
  // volume.
  EXPECT_GT(peakDb(path), -10.0) << "recorded below the stream's level";
}

// Each instance is named after its case's name.
INSTANTIATE_TEST_SUITE_P(
    ThreeEncoders, EncoderTest,
    ::testing::Values(
        EncoderCase{"lame", R"(lame.exe --silent -b 128 -p --noreplaygain - "record track\Stätion\T 1.mp3")",
                    "record track/Stätion/T 1.mp3"},
        EncoderCase{"flac", R"(flac.exe -s --ignore-chunk-sizes -5 - -o "record track\Stätion\T 1.flac")",
                    "record track/Stätion/T 1.flac"},
        EncoderCase{"oggenc", R"(oggenc2.exe -q 5 - -o "record track\Stätion\T 1.ogg")", "record track/Stätion/T 1.ogg"}),
    [](const auto &info) { return std::string(info.param.name); });

// An encoder attached to the muted record stream, which was not decoded
// until then, gets whole audio from its first sample on: no silence, no
// dropout anywhere in the file (the station's tone never pauses).
TEST_F(StationTest, EncoderOnTheSilentStreamGetsWholeAudioFromItsFirstSample) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  const HSTREAM h = openMuted(station.url(), folder.path().toStdString());
  ASSERT_NE(h, 0u);
  for (int take = 1; take <= 2; ++take) {  // a second encoder after the first one ended, as the recorders do
    playFor(1.5);
    const std::string name = "take" + std::to_string(take) + ".flac";
    std::u16string line = u16("flac.exe -s --ignore-chunk-sizes -5 - -o " + name);
    ASSERT_NE(BASS_Encode_Start(h, line.c_str(), BASS_UNICODE | BASS_ENCODE_AUTOFREE, nullptr, nullptr), 0u);
    playFor(2.5);
    ASSERT_TRUE(BASS_Encode_Stop(h));
    const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
    // 2.5 s of encoding, allowed 0.8 s either way.
    EXPECT_NEAR(probeDuration(path), 2.5, 0.8) << path;
    // silencedetect reports any stretch below -30 dB lasting 5 ms or more; since the tone never
    // pauses, a silence_start line means leading silence or a dropout.
    const std::string report = capture("ffmpeg -hide_banner -nostats -i " + shellQuote(path) +
                                       " -af silencedetect=n=-30dB:d=0.005 -f null - 2>&1");
    EXPECT_EQ(report.find("silence_start"), std::string::npos) << report;
    EXPECT_GT(peakDb(path), -10.0);
  }
}

// An encoder started from an argument list gets each argument exactly as
// given, in the encoder folder; a recorder's job writes its file there.
TEST_F(StationTest, EncoderFromAnArgumentListGetsItsArgumentsExactly) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // A stand-in encoder: writes each argument, NUL-terminated, to args.bin in
  // its working folder, then reads its input to the end.
  const QString script = folder.filePath(QStringLiteral("write argv.sh"));
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The loop prints "$@", which leaves out the program path, so args.bin holds only the sent
    // arguments.
    f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done > args.bin\nexec cat > /dev/null\n");
    // The owner may execute the script; the encoder is started from it directly.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  const HSTREAM h = openMuted(station.url(), folder.path().toStdString());
  ASSERT_NE(h, 0u);

  // An empty string, quotes, backslashes, lone dashes, non-ASCII and shell characters each must
  // reach the program untouched, with no splitting or expansion.
  const std::vector<std::string> sent = {"a b", "\"quoted\"", "say \"hi\" now", "back\\slash\\", "", "-o", "--",
                                         "Ёлка «ёж»", "$HOME", "*", " lead", "trail ", "'single'", ";|&"};
  // The script path is argv[0]; argv holds pointers into texts, so texts must not change until the
  // start call returns.
  std::vector<std::string> texts = {script.toStdString()};
  texts.insert(texts.end(), sent.begin(), sent.end());
  std::vector<const char *> argv;
  for (const std::string &t : texts) argv.push_back(t.c_str());
  // The list ends with a null pointer.
  argv.push_back(nullptr);
  ASSERT_NE(BASS_Encode_StartArgs(h, argv.data(), BASS_ENCODE_AUTOFREE, nullptr, nullptr), 0u) << BASS_ErrorGetCode();

  // A recorder's job for a title with blanks, quotes, a backslash and a dash.
  const QString station1 = QStringLiteral("Станция 1");
  const QString title = QStringLiteral("He said \"hi\" \\ -o x");
  // The job writes into record track/ plus the safe station name, which must exist beforehand.
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("record track/") + safeNamePart(station1)));
  const EncoderJob job = trackEncoderJob(RecordFormat::Flac, station1, title, RecordOptions{});
  const std::vector<std::string> jobTexts = job.utf8();
  ASSERT_NE(BASS_Encode_StartArgs(h, argvOf(jobTexts).data(), BASS_ENCODE_AUTOFREE, nullptr, nullptr), 0u)
      << BASS_ErrorGetCode();
  playFor(2.0);
  ASSERT_TRUE(BASS_Encode_Stop(h));

  QFile args(folder.filePath(QStringLiteral("args.bin")));
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  const QByteArray all = args.readAll();
  std::vector<std::string> got;
  // Splits args.bin at each NUL; every argument ends with one, so nothing is left over.
  for (qsizetype from = 0, nul; (nul = all.indexOf('\0', from)) >= 0; from = nul + 1)
    got.push_back(all.mid(from, nul - from).toStdString());
  EXPECT_EQ(got, sent);
  const std::string file = folder.filePath(job.outputFile).toStdString();
  // The quotes and the backslash become underscores, while blanks and -o stay.
  EXPECT_EQ(job.outputFile, QStringLiteral("record track/Станция 1/He said _hi_ _ -o x.flac"));
  EXPECT_NEAR(probeDuration(file), 2.0, 1.0) << file;

  const char *const noProgram[] = {"", nullptr};
  // An empty program name gives BASS_ERROR_ILLPARAM.
  EXPECT_EQ(BASS_Encode_StartArgs(h, noProgram, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  const char *const missing[] = {"kestrova-no-such-encoder", "-", nullptr};
  // A program that cannot be found gives BASS_ERROR_CREATE.
  EXPECT_EQ(BASS_Encode_StartArgs(h, missing, 0, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
}

TEST_F(StationTest, FreeingAStreamFinishesItsEncoderAndAMissingProgramFailsCleanly) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  engine.SetEncoderFolder(folder.path().toStdString());
  LocalStation station;
  ASSERT_TRUE(station.ok()) << station.error();
  HSTREAM h = open(station.url());
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  std::u16string missing = u16("no-such-encoder.exe - out.mp3");
  // A missing encoder program fails with BASS_ERROR_CREATE and leaves the stream ready for the
  // next start.
  EXPECT_EQ(BASS_Encode_Start(h, missing.c_str(), BASS_UNICODE, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
  std::u16string line = u16("lame.exe --silent -b 128 - free.mp3");
  ASSERT_NE(BASS_Encode_Start(h, line.c_str(), BASS_UNICODE, nullptr, nullptr), 0u);
  playFor(2.0);
  // Freeing the stream finishes its encoder; the file must hold about the two seconds played.
  ASSERT_TRUE(BASS_StreamFree(h));
  EXPECT_NEAR(probeDuration(folder.filePath(QStringLiteral("free.mp3")).toStdString()), 2.0, 1.0);
}
