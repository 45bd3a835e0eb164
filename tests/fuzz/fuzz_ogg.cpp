// libFuzzer target: Ogg page reading and the bit rate meter.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::oggPages(data, size);
  return 0;
}
