// An attack file (data/IA/<character>/attacks/<name>.xml): its parameters,
// steles and colliders.
#include "game/ai/XMLAttackParser.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  XMLAttackParser reader("attack.xml");
  std::istringstream in(fuzz::text(data, size));
  reader.xmlParseStream(in, "attack.xml");
  return 0;
}
