// Scene files through the scene parser and the builder base every template
// shares (obj, transform, parent, properties and the camera's fields); the
// entities made are cleared after each input, as a level unload does.
#include "game/core/EntityManager.h"
#include "game/core/XMLSceneParser.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  {
    XMLSceneParser parser;
    std::istringstream in(fuzz::text(data, size));
    parser.xmlParseStream(in, "fuzz.xml");
  }
  EntityManager::get().clear();
  return 0;
}
