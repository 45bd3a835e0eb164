// Encoder command lines and encoder processes: the splitter, and the real
// Debian encoders fed with generated PCM.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>

#include "audio/engine/CommandLine.h"
#include "audio/engine/EncoderProcess.h"

namespace fs = std::filesystem;
using engine::EncoderProcess;
using engine::splitCommandLine;
using Args = std::vector<std::string>;

namespace {

struct SplitCase {
  const char* line;
  Args want;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesProgramAndArguments) { EXPECT_EQ(splitCommandLine(GetParam().line), GetParam().want); }

// Runs of spaces, tabs and line breaks separate arguments. Double quotes group text even mid-word,
// empty quotes give an empty argument, and an unclosed quote runs to the end. Backslashes become
// slashes, and shell characters stay literal. lame.exe, flac.exe and oggenc2.exe, in any letter
// case and behind any folder, become the bare system name. A Unix path or any other name stays as
// given.
INSTANTIATE_TEST_SUITE_P(
    Lines, Split,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"  x   y  ", {"x", "y"}},
        SplitCase{"a\tb\r\nc", {"a", "b", "c"}},
        SplitCase{"x \"out dir/a b.mp3\" -", {"x", "out dir/a b.mp3", "-"}},
        SplitCase{"x \"\" y", {"x", "", "y"}},
        SplitCase{"x \"\"", {"x", ""}},
        SplitCase{"x a\"b c\"d", {"x", "ab cd"}},
        SplitCase{"x \"a\"\"b\"", {"x", "ab"}},
        SplitCase{"x \"open ended", {"x", "open ended"}},
        SplitCase{"x C:\\a\\b \"record track\\R 1\\T.ogg\"", {"x", "C:/a/b", "record track/R 1/T.ogg"}},
        SplitCase{"x $HOME *.mp3 'q r' `id` ;|&", {"x", "$HOME", "*.mp3", "'q", "r'", "`id`", ";|&"}},
        SplitCase{"lame.exe --silent -b 128 -p --noreplaygain - \"record track\\Radio 1\\Artist - Title.mp3\"",
                  {"lame", "--silent", "-b", "128", "-p", "--noreplaygain", "-", "record track/Radio 1/Artist - Title.mp3"}},
        SplitCase{"flac.exe -s --ignore-chunk-sizes -5 - -o \"o.flac\"",
                  {"flac", "-s", "--ignore-chunk-sizes", "-5", "-", "-o", "o.flac"}},
        SplitCase{"oggenc2.exe -q 5 - -o o.ogg", {"oggenc", "-q", "5", "-", "-o", "o.ogg"}},
        SplitCase{"LAME.EXE -", {"lame", "-"}}, SplitCase{"OggEnc2.Exe -", {"oggenc", "-"}},
        SplitCase{"\"C:\\Program Files\\Enc\\flac.exe\" -", {"flac", "-"}},
        SplitCase{"tools\\lame.exe -", {"lame", "-"}},
        SplitCase{"/usr/bin/lame -", {"/usr/bin/lame", "-"}},
        SplitCase{"lame.exe.bak x lame.exe", {"lame.exe.bak", "x", "lame.exe"}},
        SplitCase{"mylame.exe -", {"mylame.exe", "-"}}));

// Lone surrogates each become U+FFFD (EF BF BD), a surrogate pair becomes one four-byte sequence,
// and a null pointer gives an empty string.
TEST(Utf16, ConvertsBmpAndSurrogatePairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(engine::utf16ToUtf8(u"a\u00e9\u20ac\U0001F3B5"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5");
  const char16_t lone[] = {u'x', char16_t(0xD800), u'y', char16_t(0xDC00), 0};
  EXPECT_EQ(engine::utf16ToUtf8(lone), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  EXPECT_EQ(engine::utf16ToUtf8(nullptr), "");
}

constexpr int kRate = 44100;
constexpr int kChannels = 2;

std::vector<int16_t> sine(double seconds) {
  // 3.0 s gives 132300 frames, so 264600 interleaved samples.
  std::vector<int16_t> pcm(size_t(seconds * kRate) * kChannels);
  for (size_t i = 0; i < pcm.size() / kChannels; ++i) {
    // The right channel is the left one negated, so the two channels differ. The amplitude of
    // 12000 stays well inside int16.
    const auto v = int16_t(12000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate));
    pcm[kChannels * i] = v;
    pcm[kChannels * i + 1] = int16_t(-v);
  }
  return pcm;
}

void pushAll(EncoderProcess& enc, const std::vector<int16_t>& pcm) {
  // The last push carries the remainder. For 132300 frames that is 114 full blocks of 1152 plus
  // one block of 972.
  const size_t chunk = 1152;  // a decoder-sized block
  const size_t frames = pcm.size() / kChannels;
  for (size_t f = 0; f < frames; f += chunk) enc.push(pcm.data() + f * kChannels, std::min(chunk, frames - f));
}

std::string run(const std::string& command) {
  std::string out;
  // popen goes through the shell, which is why file paths are single-quoted by callers. If popen
  // fails, the result is an empty string.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class EncoderProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, which needs the writable buffer that data()
    // gives. The "out dir" subfolder has a space so that quoting gets exercised.
    std::string tmpl = (fs::temp_directory_path() / "kestrova-encoder-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    fs::create_directories(dir / "out dir");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

struct RealEncoder {
  const char* commandLine;
  const char* output;
};

class RealEncoders : public EncoderProcessTest, public ::testing::WithParamInterface<RealEncoder> {};

TEST_P(RealEncoders, WriteAFileOfTheFedDuration) {
  std::string error;
  // A Windows-style command line with backslashes and .exe names must still reach the system
  // encoder and the right output path.
  auto enc = EncoderProcess::start(GetParam().commandLine, dir.string(), kRate, kChannels, &error);
  ASSERT_TRUE(enc) << error;
  pushAll(*enc, sine(3.0));
  EXPECT_TRUE(enc->finish());
  EXPECT_FALSE(enc->alive());
  const fs::path file = dir / GetParam().output;
  ASSERT_TRUE(fs::exists(file)) << file;
  const std::string duration =
      run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() + "'");
  ASSERT_FALSE(duration.empty()) << "ffprobe could not read " << file;
  // The one-second tolerance leaves room for encoder padding and frame rounding.
  EXPECT_NEAR(std::stod(duration), 3.0, 1.0);
  EXPECT_EQ(enc->droppedFrames(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Debian, RealEncoders,
    ::testing::Values(RealEncoder{"lame.exe --silent -b 128 -p --noreplaygain - \"out dir\\a.mp3\"", "out dir/a.mp3"},
                      RealEncoder{"flac.exe -s --ignore-chunk-sizes -5 - -o \"out dir\\a.flac\"", "out dir/a.flac"},
                      RealEncoder{"oggenc2.exe -q 5 - -o \"out dir\\a.ogg\"", "out dir/a.ogg"}));

TEST_F(EncoderProcessTest, StdinGetsAnUnknownLengthWavHeaderThenTheSamplesUnchanged) {
  // dd copies its stdin to the file unchanged, so the file shows exactly what EncoderProcess wrote
  // to the child.
  auto enc = EncoderProcess::start("dd of=\"out dir\\raw.wav\" status=none", dir.string(), 48000, 1);
  ASSERT_TRUE(enc);
  std::vector<int16_t> pcm(48000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(i * 7 - 30000);
  enc->push(pcm.data(), 1000);
  enc->push(pcm.data() + 1000, pcm.size() - 1000);
  ASSERT_TRUE(enc->finish());

  std::ifstream in(dir / "out dir" / "raw.wav", std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 44 header bytes plus 2 bytes per mono sample: 44 + 48000 × 2 = 96044.
  ASSERT_EQ(got.size(), 44 + pcm.size() * 2);
  // The RIFF and data size fields are zero, which is the unknown-length header named in the test.
  // The rest describes 48000 Hz mono 16-bit PCM.
  const std::string header("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\0\0\0\0", 44);
  EXPECT_EQ(got.substr(0, 44), header);
  EXPECT_EQ(std::memcmp(got.data() + 44, pcm.data(), pcm.size() * 2), 0);  // little-endian host
}

// Texts a command line could not carry unchanged, each one argument.
const Args kAwkwardArguments = {"a b", "\"quoted\"", "say \"hi\" now", "back\\slash\\", "", "-o", "--", "-",
                                "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xC2\xAB\xD1\x91\xD0\xB6\xC2\xBB",
                                "$HOME", "*", "x\ty", " lead", "trail ", "'single'", ";|&", "`id`"};

// A stand-in encoder: writes each argument it got, NUL-terminated, into
// args.bin in its working folder, then reads its input to the end.
fs::path writeArgvScript(const fs::path& folder) {
  // The space in the script's name checks that the program path is never split.
  const fs::path script = folder / "write argv.sh";
  // args.bin is written into the script's current folder, so where it appears proves which working
  // folder was used. exec cat drains stdin so that the encoder's writes succeed.
  std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done > args.bin\nexec cat > /dev/null\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

Args readArgs(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Args args;
  // Splits at each NUL. The script ends every argument with one, so no text is left after the last
  // NUL.
  for (size_t from = 0, nul; (nul = all.find('\0', from)) != std::string::npos; from = nul + 1)
    args.push_back(all.substr(from, nul - from));
  return args;
}

TEST_F(EncoderProcessTest, ArgumentListReachesTheProgramExactlyInTheWorkingFolder) {
  // An argument list skips the splitter, so every awkward text must arrive byte for byte,
  // including the empty one.
  Args args = {writeArgvScript(dir).string()};
  args.insert(args.end(), kAwkwardArguments.begin(), kAwkwardArguments.end());
  std::string error;
  auto enc = EncoderProcess::start(args, (dir / "out dir").string(), kRate, kChannels, &error);
  ASSERT_TRUE(enc) << error;
  pushAll(*enc, sine(0.2));
  EXPECT_TRUE(enc->finish());
  EXPECT_EQ(readArgs(dir / "out dir" / "args.bin"), kAwkwardArguments);

  // The recorders' encoder names stand for the system's programs.
  enc = EncoderProcess::start(Args{"flac.exe", "-s", "--ignore-chunk-sizes", "-5", "-", "-o", "out dir/a b.flac"},
                              dir.string(), kRate, kChannels, &error);
  ASSERT_TRUE(enc) << error;
  pushAll(*enc, sine(0.5));
  EXPECT_TRUE(enc->finish());
  EXPECT_TRUE(fs::exists(dir / "out dir" / "a b.flac"));

  // An empty list, an empty program name, and a program that cannot be found are each refused with
  // a null result and a non-empty error.
  for (const Args& bad : {Args{}, Args{""}, Args{"", "-"}, Args{"kestrova-no-such-encoder", "-"}}) {
    error.clear();
    EXPECT_EQ(EncoderProcess::start(bad, dir.string(), kRate, kChannels, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(EncoderProcessTest, RefusesWhatCannotStart) {
  for (auto [line, workDir] : {std::pair{"kestrova-no-such-encoder -", dir.string()},
                               std::pair{"", dir.string()},
                               std::pair{"  \"\" ", dir.string()},
                               std::pair{"true", (dir / "missing").string()}}) {
    std::string error;
    EXPECT_EQ(EncoderProcess::start(line, workDir, kRate, kChannels, &error), nullptr) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
  std::string error;
  // A zero rate or zero channel count is refused, and a null error pointer is allowed.
  EXPECT_EQ(EncoderProcess::start("cat", dir.string(), 0, 2, &error), nullptr);
  EXPECT_EQ(EncoderProcess::start("cat", dir.string(), kRate, 0, nullptr), nullptr);
}

TEST_F(EncoderProcessTest, EncoderThatQuitsEarlyNeverHurtsTheProgram) {
  // The default SIGPIPE action would end this test program.
  signal(SIGPIPE, SIG_DFL);
  const auto pcm = sine(3.0);
  // true and head -c 100 exit 0 after reading little or nothing, while false exits non-zero.
  // finish must report that status both times it is called.
  for (auto [line, exitsZero] : {std::pair{"true", true}, std::pair{"false", false}, std::pair{"head -c 100", true}}) {
    auto enc = EncoderProcess::start(line, dir.string(), kRate, kChannels);
    ASSERT_TRUE(enc) << line;
    pushAll(*enc, pcm);
    EXPECT_EQ(enc->finish(), exitsZero) << line;
    pushAll(*enc, pcm);  // after the end: ignored
    EXPECT_FALSE(enc->alive());
    EXPECT_EQ(enc->finish(), exitsZero) << line;
  }
}

TEST_F(EncoderProcessTest, EncoderThatNeverReadsIsKilledAtTheTimeoutAndPushNeverBlocks) {
  auto enc = EncoderProcess::start("sleep 60", dir.string(), kRate, kChannels);
  ASSERT_TRUE(enc);
  EXPECT_TRUE(enc->alive());
  // 20 s of audio against a queue of 10 s and a pipe that nobody empties.
  const auto pcm = sine(20.0);
  pushAll(*enc, pcm);
  // Audio that finds no room is counted as dropped instead of making push wait.
  EXPECT_GT(enc->droppedFrames(), 0u);
  // `sleep 60` would exit 0 if it were waited for; killed, it doesn't.
  EXPECT_FALSE(enc->finish(300));
  EXPECT_FALSE(enc->alive());
}

TEST_F(EncoderProcessTest, ChildHasOnlyAPipeOnStdinAndNullOutputs) {
  // Opened without O_CLOEXEC, yet the child must not inherit it.
  const int leaked = open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(leaked, 3);
  auto enc = EncoderProcess::start("sleep 60", dir.string(), kRate, kChannels);
  close(leaked);
  ASSERT_TRUE(enc);
  const fs::path fdDir = "/proc/" + std::to_string(enc->pid()) + "/fd";
  std::map<std::string, std::string> fds;
  // Maps each descriptor number of the child to the target its /proc link names.
  for (const auto& e : fs::directory_iterator(fdDir)) fds[e.path().filename().string()] = fs::read_symlink(e.path()).string();
  // Only descriptors 0, 1 and 2 may be open.
  EXPECT_EQ(fds.size(), 3u) << testing::PrintToString(fds);
  // A pipe's link reads "pipe:" followed by its inode.
  EXPECT_EQ(fds["0"].rfind("pipe:", 0), 0u) << fds["0"];
  EXPECT_EQ(fds["1"], "/dev/null");
  EXPECT_EQ(fds["2"], "/dev/null");
  // The working folder is the one asked for.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(enc->pid()) + "/cwd"), fs::canonical(dir));
  // A zero wait ends the child at once, so sleep 60 does not outlive the test.
  enc->finish(0);
}

}  // namespace
