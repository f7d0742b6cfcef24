// A trail description (data/tails/<name>.xml): its look and its animation keys,
// and its tile animations run as a trail runs them.
#include "game/particles/Tail.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  Tail tail;
  std::istringstream in(fuzz::text(data, size));
  tail.xmlParseStream(in, "tail.xml");
  Tail copy;
  copy.copyDescription(tail);
  for (TailAnimation* a : {&tail.mainAnimation, &tail.fadeoutAnimation}) {
    a->reset();
    for (float t : {0.0f, 0.37f, 5.0f, 1e9f}) a->update(t);
  }
  return 0;
}
