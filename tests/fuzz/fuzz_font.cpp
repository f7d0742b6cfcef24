// TrueType files as the debug font bakes them: checked, then drawn by
// stb_truetype into the glyph atlas at the game's height.
#include "platform/d3d9/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> ttf(data, data + size);
  Font::Baked baked;
  std::string why;
  Font::bake(ttf, 20, "fuzz.ttf", &baked, &why);
  return 0;
}
