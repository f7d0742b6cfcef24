#include "platform/d3d9/ImageDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

// Private copies: other libraries may carry their own stb implementations.
// JPEG is not among them: stb's JPEG decoder writes out of bounds on damaged
// Huffman tables, so JPEG goes to libjpeg-turbo, which is maintained and fuzzed.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS NERITH_IMAGE_MAX_DIMENSION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

static_assert(STBI_MAX_DIMENSIONS == ImageDecoder::kMaxDimension, "stb refuses at the same size as libjpeg here");

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg's default ends the process; ours goes back to decodeJpeg with the text.
void jpegFail(j_common_ptr info) {
  JpegError* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings about damaged data: the decoder goes on with what it can.
void jpegQuiet(j_common_ptr, int) {}

// Only C frames lie between setjmp and longjmp, and the one C++ object touched
// after setjmp (out's vector) lives in the caller, so the jump skips no destructor.
bool decodeJpeg(const uint8_t* data, size_t size, DecodedImage* out, std::string* why) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegQuiet;
  error.message[0] = '\0';
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    out->bgra.clear();
    *why = std::string("JPEG: ") + error.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > ImageDecoder::kMaxDimension ||
      info.image_height > ImageDecoder::kMaxDimension) {
    *why = "JPEG: " + std::to_string(info.image_width) + "x" + std::to_string(info.image_height) +
           " is outside 1 to " + std::to_string(ImageDecoder::kMaxDimension) + " pixels a side";
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  out->width = info.output_width;
  out->height = info.output_height;
  out->bgra.resize(size_t(out->width) * out->height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->bgra.data() + size_t(info.output_scanline) * out->width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// stb's PNG reader trips on two kinds of damaged chunk list, so the chunks are
// walked first. An empty first IDAT chunk is copied into a buffer stb has not
// made yet (a null pointer): empty chunks carry nothing, so they are left out.
// An IDAT chunk longer than what is left of the file makes stb reserve its
// length (up to 2 GB) before it finds the data missing: such a file is refused.
// False for a refused file; cleaned gets a copy only when chunks were left out.
bool checkPngChunks(const uint8_t* data, size_t size, std::vector<uint8_t>* cleaned) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t>& out = *cleaned;
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return true;
  bool found = false;
  size_t pos = 8;
  // stb reads a chunk's data before its check sum, so a chunk may end early.
  while (pos + 8 <= size) {
    const size_t length = (size_t(data[pos]) << 24) | (size_t(data[pos + 1]) << 16) | (size_t(data[pos + 2]) << 8) |
                          size_t(data[pos + 3]);
    const bool imageData = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
    if (length > size - pos - 8) {
      if (imageData) {
        out.clear();
        return false;
      }
      break;
    }
    const size_t end = std::min(size, pos + 12 + length);
    if (length == 0 && imageData) {
      if (!found) out.assign(data, data + pos);
      found = true;
    } else if (found) {
      out.insert(out.end(), data + pos, data + end);
    }
    pos = end;
  }
  if (found) out.insert(out.end(), data + pos, data + size);
  return true;
}

}  // namespace

bool ImageDecoder::isJpeg(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool ImageDecoder::decode(const uint8_t* data, size_t size, DecodedImage* out, std::string* why) {
  *out = DecodedImage();
  if (isJpeg(data, size)) return decodeJpeg(data, size, out, why);
  if (size > size_t(INT32_MAX)) {
    *why = "file too large";
    return false;
  }
  std::vector<uint8_t> cleaned;
  if (!checkPngChunks(data, size, &cleaned)) {
    *why = "PNG: an image data chunk runs past the end of the file";
    return false;
  }
  if (!cleaned.empty()) {
    data = cleaned.data();
    size = cleaned.size();
  }
  int w = 0, h = 0, comp = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &comp, 4);
  if (!pixels) {
    *why = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
    return false;
  }
  out->width = uint32_t(w);
  out->height = uint32_t(h);
  // stb gives R,G,B,A bytes; A8R8G8B8 memory is B,G,R,A.
  const size_t n = size_t(w) * size_t(h);
  out->bgra.assign(pixels, pixels + n * 4);
  stbi_image_free(pixels);
  for (size_t i = 0; i < n; ++i) std::swap(out->bgra[i * 4], out->bgra[i * 4 + 2]);
  return true;
}
