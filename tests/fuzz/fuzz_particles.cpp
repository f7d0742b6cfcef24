// Particle files: a CPU particle system (emitter, curves, physics) and a particle
// group naming its systems, read as the particle library reads them.
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleSystem.h"
#include "game/particles/ParticleSystemFileHandler.h"
#include "game/particles/ParticleSystemGroupFileHandler.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  const std::string& path = fuzz::asFile(data, size, ".xml");
  {
    ParticleSystem system;
    ParticleSystemFileHandler reader;
    reader.loadInto(path, system);
  }
  {
    ParticleGroupComp group;
    ParticleSystemGroupFileHandler reader;
    reader.loadInto(path, group);
  }
  return 0;
}
