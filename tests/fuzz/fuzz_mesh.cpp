// The .mesh reader, into a render mesh the way the mesh cache loads one.
#include "game/core/MemoryDataProvider.h"
#include "game/render/Mesh.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  MemoryDataProvider source(data, size, "fuzz.mesh");
  Mesh mesh;
  mesh.load(source);
  return 0;
}
