// libFuzzer target: playlist bodies to their first stream URL.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::playlistUrl(data, size);
  return 0;
}
