// The image decoders a texture file reaches: libjpeg-turbo, and stb_image for PNG, TGA and BMP.
#include <string>

#include "platform/d3d9/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage image;
  std::string why;
  ImageDecoder::decode(data, size, &image, &why);
  return 0;
}
