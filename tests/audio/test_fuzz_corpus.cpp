// Replays every saved fuzz input (seeds and past crashers in
// tests/fuzz/corpus/<target>/) through the same entry points the fuzzers
// use, so a fixed crash stays fixed under the ordinary build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/FuzzEntries.h"

namespace {

std::vector<std::filesystem::path> corpus(const char *target) {
  std::vector<std::filesystem::path> files;
  std::filesystem::path dir = std::filesystem::path(KESTROVA_SOURCE_DIR) / "tests/fuzz/corpus" / target;
  if (std::filesystem::is_directory(dir))
    for (auto &e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

std::vector<uint8_t> bytes(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(FuzzCorpus, EverySavedInputRunsCleanly) {
  struct {
    const char *target;
    void (*entry)(const uint8_t *, size_t);
  } targets[] = {{"icy", &fuzz::icySplitter}, {"playlist", &fuzz::playlistUrl}, {"ogg", &fuzz::oggPages},
                 {"hls", &fuzz::hlsPlaylist}};
  for (auto &t : targets) {
    auto files = corpus(t.target);
    EXPECT_FALSE(files.empty()) << "no saved inputs for " << t.target;
    for (auto &f : files) {
      SCOPED_TRACE(f.string());
      auto data = bytes(f);
      t.entry(data.data(), data.size());  // aborts on a broken invariant
    }
  }
}
