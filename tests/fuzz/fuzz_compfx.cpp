// Precompiled effects (.compfx) up to the driver: the container, the include
// expansion of its text and the effect parser. The file sits among the game's
// shaders (scripts/fuzz runs from the repository root), so its includes find
// the real files beside it.
#include "platform/effect/EffectFactory.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EffectFactory::Prepared prepared;
  std::string why;
  EffectFactory::prepare(fuzz::text(data, size), "data/shaders/ingame/fuzz.compfx", &prepared, &why);
  return 0;
}
