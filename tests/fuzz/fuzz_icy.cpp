// libFuzzer target: ICY metadata splitting.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz::icySplitter(data, size);
  return 0;
}
