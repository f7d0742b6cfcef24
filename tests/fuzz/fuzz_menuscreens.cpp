// The menu's screens file: read into the controller, then written back and read
// again, as a quit after a damaged file would.
#include "game/menu/MenuController.h"
#include "game/menu/ScreenFileHandler.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  MenuController controller;
  {
    ScreenFileHandler reader(&controller);
    std::istringstream in(fuzz::text(data, size));
    reader.xmlParseStream(in, "nerith.xml");
  }
  static const std::string path = fuzz::scratchPath("_screens.xml");
  if (ScreenFileHandler(&controller).write(path)) {
    MenuController again;
    ScreenFileHandler(&again).load(path);
  }
  return 0;
}
