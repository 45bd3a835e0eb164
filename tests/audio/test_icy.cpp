// ICY metadata splitting: audio bytes come out in order, each text with the
// audio offset where it takes effect, whatever the chunking.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "audio/engine/IcySplitter.h"

using engine::IcySplitter;

namespace {

// What the splitter handed out: audio bytes joined in order, and each text with the audio byte
// count at which it arrived.
struct Split {
  std::string audio;
  std::vector<std::pair<std::string, uint64_t>> metas;
};

// Feeds body in pieces of chunk bytes, the last one shorter, then checks that the splitter's own
// audio count equals what reached the audio callback.
Split run(uint32_t metaint, const std::string &body, size_t chunk) {
  Split out;
  IcySplitter s(
      metaint, [&](const uint8_t *d, size_t n) { out.audio.append(reinterpret_cast<const char *>(d), n); },
      [&](std::string t, uint64_t at) { out.metas.emplace_back(std::move(t), at); });
  for (size_t i = 0; i < body.size(); i += chunk)
    s.feed(reinterpret_cast<const uint8_t *>(body.data()) + i, std::min(chunk, body.size() - i));
  EXPECT_EQ(s.audioBytes(), out.audio.size());
  return out;
}

// A metadata block: a length byte n counting 16-byte units, then the text NUL-padded to n*16; an
// 18-byte text gives n = 2 and 33 bytes in all.
std::string block(const std::string &text) {
  size_t n = (text.size() + 15) / 16;
  std::string b(1, char(n));
  b += text;
  b.resize(1 + n * 16, '\0');
  return b;
}

}  // namespace

TEST(IcySplitter, SeparatesAudioAndTextsAtTheirOffsetsInAnyChunking) {
  const std::string a1(8, 'a'), a2(8, 'b'), a3(8, 'c'), a4(3, 'd');
  // With metaint 8 a block follows every 8 audio bytes; the lone zero byte is an empty block and
  // must yield no text.
  const std::string body = a1 + block("StreamTitle='One';") + a2 + std::string(1, '\0') + a3 +
                           block("StreamTitle='Two';StreamUrl='';") + a4;
  // These sizes cut through length bytes, texts and audio runs at different points.
  for (size_t chunk : {1u, 2u, 7u, 16u, 17u, 1000u}) {
    SCOPED_TRACE(chunk);
    Split s = run(8, body, chunk);
    EXPECT_EQ(s.audio, a1 + a2 + a3 + a4);
    ASSERT_EQ(s.metas.size(), 2u);
    EXPECT_EQ(s.metas[0], (std::pair<std::string, uint64_t>{"StreamTitle='One';", 8}));
    // The second text lands after a1, a2 and a3, 24 audio bytes; the empty block adds nothing.
    EXPECT_EQ(s.metas[1], (std::pair<std::string, uint64_t>{"StreamTitle='Two';StreamUrl='';", 24}));
  }
}

TEST(IcySplitter, OddBlocks) {
  const std::string audio(4, 'x');
  struct Case {
    const char *name;
    std::string meta;      // bytes after the length byte
    int lengthByte;
    std::vector<std::string> texts;
  } cases[] = {
      {"largest block", std::string(255 * 16, 'T'), 255, {std::string(255 * 16, 'T')}},
      {"only padding", std::string(32, '\0'), 2, {}},
      {"text cut at the first NUL", std::string("A\x01\tB\0rest\0\0\0\0\0\0\0\0\0\0", 16), 1, {"A\x01\tB"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = audio + std::string(1, char(c.lengthByte)) + c.meta + audio;
    // With metaint 4 and 5-byte pieces the length byte and the block always arrive split across
    // feeds.
    Split s = run(4, body, 5);
    EXPECT_EQ(s.audio, audio + audio);
    ASSERT_EQ(s.metas.size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(s.metas[i].first, c.texts[i]);
  }
}

// With metaint 0 nothing is split: the leading byte that looks like a length stays plain audio.
TEST(IcySplitter, WithoutMetaintEverythingIsAudio) {
  const std::string body = std::string("\x02StreamTitle='x';", 17) + std::string(50, 'z');
  Split s = run(0, body, 3);
  EXPECT_EQ(s.audio, body);
  EXPECT_TRUE(s.metas.empty());
}

TEST(IcySplitter, MetaintHeaderValues) {
  struct {
    const char *text;
    uint32_t value;
  } cases[] = {{"16000", 16000}, {" 8192\r\n", 8192}, {"0", 0},           {"", 0},
               {"-5", 0},        {"12abc", 0},        {"99999999999", 0}, {"1048577", 0},
               {"1048576", 1048576}};
  // Digits with surrounding whitespace are accepted up to 1048576; empty input, a sign, trailing
  // text and anything above that bound give 0.
  for (auto &c : cases) EXPECT_EQ(engine::parseIcyMetaint(c.text), c.value) << c.text;
}
