// The input script file (NERITH_INPUT_SCRIPT): lines of frame, key or mouse
// button name and "down"/"up", comments and blanks; a wrong line is refused.
#include "platform/window/InputScript.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::InputScript script;
  std::string error;
  if (script.parse(fuzz::text(data, size), "input", &error)) {
    long last = 0;
    for (const platform::InputScript::Event& e : script.events()) {
      if (e.frame < last) __builtin_trap();  // played in frame order
      last = e.frame;
    }
  }
  return 0;
}
