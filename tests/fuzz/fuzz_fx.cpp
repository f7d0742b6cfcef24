// The effect source parser (.fx), before anything reaches the driver.
#include <string>

#include "platform/effect/EffectSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EffectSource source;
  std::string why;
  EffectSource::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.fx", &source, &why);
  return 0;
}
