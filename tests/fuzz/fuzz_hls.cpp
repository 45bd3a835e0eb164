// libFuzzer target: HLS playlists, ID3 tags and MPEG-TS timed metadata.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::hlsPlaylist(data, size);
  return 0;
}
