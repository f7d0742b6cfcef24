// The DDS reader (2D textures and cube maps).
#include <string>

#include "platform/d3d9/DdsImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DdsImage image;
  std::string why;
  DdsImage::parse(data, size, &image, &why);
  return 0;
}
