// A ragdoll description (data/ragdolls/<name>.xml): its bones and joints.
#include "game/physics/RagdollDescription.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  RagdollDescription description;
  std::istringstream in(fuzz::text(data, size));
  description.xmlParseStream(in, "ragdoll.xml");
  return 0;
}
