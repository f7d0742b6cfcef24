#pragma once
// Image file bytes to B,G,R,A pixels (A8R8G8B8 memory order): JPEG through
// libjpeg-turbo, PNG, TGA and BMP through stb_image. No device is involved,
// so the decoders can be tried on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage {
  uint32_t width = 0;         ///< Pixels per row.
  uint32_t height = 0;        ///< Rows.
  std::vector<uint8_t> bgra;  ///< width * height * 4 bytes, top row first.
};

// The fuzz build lowers it so that a damaged header cannot make every run decode
// a quarter of a gigabyte; the checks are the same code at either size.
#ifndef NERITH_IMAGE_MAX_DIMENSION
#define NERITH_IMAGE_MAX_DIMENSION 8192
#endif

class ImageDecoder {
 public:
  /// Largest width or height accepted; larger images are refused before decoding.
  static constexpr uint32_t kMaxDimension = NERITH_IMAGE_MAX_DIMENSION;

  /// Decodes a PNG, JPEG, TGA or BMP file's bytes; false with the reason in why.
  static bool decode(const uint8_t* data, size_t size, DecodedImage* out, std::string* why);
  /// True when the bytes start like a JPEG file.
  static bool isJpeg(const uint8_t* data, size_t size);
};
