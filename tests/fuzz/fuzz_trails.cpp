// A trail description (data/tails/<name>.xml): its look and its animation keys.
#include "game/particles/Tail.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  Tail tail;
  std::istringstream in(fuzz::text(data, size));
  tail.xmlParseStream(in, "tail.xml");
  Tail copy;
  copy.copyDescription(tail);
  return 0;
}
