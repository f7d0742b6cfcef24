#include "platform/d3d9/ImageDecoder.h"

#include <algorithm>
#include <cstdlib>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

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
  bool endedEarly;
};

// libjpeg's default ends the process; ours goes back to decodeJpeg with the text.
void jpegFail(j_common_ptr info) {
  JpegError* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings about damaged data: the decoder goes on with what it can, except past the
// file's end, where it would make up the rest of the picture (grey): that is refused.
void jpegQuiet(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(info->err)->endedEarly = true;
}

// Only C frames lie between setjmp and longjmp, and the one C++ object touched
// after setjmp (out's vector) lives in the caller, so the jump skips no destructor.
bool decodeJpeg(const uint8_t* data, size_t size, DecodedImage* out, std::string* why) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegQuiet;
  error.message[0] = '\0';
  error.endedEarly = false;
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
  if (error.endedEarly) {
    out->bgra.clear();
    *why = "JPEG: the file ends before the image does (" + std::to_string(size) + " bytes)";
    return false;
  }
  return true;
}

// stb's PNG reader trips on two kinds of damaged chunk list, so the chunks are
// walked first. An empty first IDAT chunk is copied into a buffer stb has not
// made yet (a null pointer): empty chunks carry nothing, so they are left out.
// An IDAT chunk longer than what is left of the file makes stb reserve its
// length (up to 2 GB) before it finds the data missing: such a file is refused.
// So is one that ends before its end chunk does: stb would show what it had.
// False with the reason for a refused file; cleaned gets a copy only when chunks
// were left out.
bool checkPngChunks(const uint8_t* data, size_t size, std::vector<uint8_t>* cleaned, std::string* why) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t>& out = *cleaned;
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return true;
  bool found = false, ended = false;
  size_t pos = 8;
  // stb reads a chunk's data before its check sum, so a chunk may end early.
  while (pos + 8 <= size) {
    const size_t length = (size_t(data[pos]) << 24) | (size_t(data[pos + 1]) << 16) | (size_t(data[pos + 2]) << 8) |
                          size_t(data[pos + 3]);
    const bool imageData = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
    if (length > size - pos - 8) {
      if (imageData) {
        out.clear();
        *why = "PNG: an image data chunk runs past the end of the file";
        return false;
      }
      break;
    }
    ended = std::memcmp(data + pos + 4, "IEND", 4) == 0 && pos + 12 + length <= size;
    const size_t end = std::min(size, pos + 12 + length);
    if (length == 0 && imageData) {
      if (!found) out.assign(data, data + pos);
      found = true;
    } else if (found) {
      out.insert(out.end(), data + pos, data + end);
    }
    pos = end;
    if (ended) break;
  }
  if (!ended) {
    out.clear();
    *why = "PNG: the file ends before its end chunk (" + std::to_string(size) + " bytes)";
    return false;
  }
  if (found) out.insert(out.end(), data + pos, data + size);
  return true;
}

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

std::string needs(uint64_t need, size_t size) {
  return "the image needs " + std::to_string(need) + " bytes but the file has " + std::to_string(size);
}

// stb reads a TGA or BMP file past its end as zeros, so a cut file would decode to an
// image whose lower part is black: the bytes its header asks for are counted first.
// False with the reason when the file holds fewer; true for anything else (stb judges
// the rest). The TGA test is stb's own, so only a file stb would read as a TGA is measured.
bool checkTgaLength(const uint8_t* d, size_t size, std::string* why) {
  if (size < 18 || d[1] > 1) return true;
  const uint32_t type = d[2], mapBits = d[7], width = le16(d + 12), height = le16(d + 14), bits = d[16];
  const bool mapped = d[1] == 1;
  if (mapped ? (type != 1 && type != 9) : (type != 2 && type != 3 && type != 10 && type != 11)) return true;
  const auto depth = [](uint32_t b) { return b == 8 || b == 15 || b == 16 || b == 24 || b == 32; };
  if (mapped && !depth(mapBits)) return true;
  if (width < 1 || height < 1 || !depth(bits) || (mapped && bits != 8 && bits != 16)) return true;
  const uint64_t pixelBytes = (bits + 7) / 8, pixels = uint64_t(width) * height;
  const uint64_t start = 18 + uint64_t(d[0]) + (mapped ? uint64_t(le16(d + 5)) * ((mapBits + 7) / 8) : 0);
  if (type < 9) {
    const uint64_t need = start + pixels * pixelBytes;
    if (need <= size) return true;
    *why = "TGA: " + needs(need, size);
    return false;
  }
  // Run-length packets: a count byte, then one pixel repeated or that many raw pixels.
  uint64_t at = start, done = 0;
  while (done < pixels && at < size) {
    const uint64_t count = (d[at] & 0x7Fu) + 1u;
    at += 1 + ((d[at] & 0x80u) ? pixelBytes : count * pixelBytes);
    done += count;
  }
  if (done >= pixels && at <= size) return true;
  *why = "TGA: the run-length data ends after " + std::to_string(std::min(done, pixels)) + " of " +
         std::to_string(pixels) + " pixels (the file has " + std::to_string(size) + " bytes)";
  return false;
}

bool checkBmpLength(const uint8_t* d, size_t size, std::string* why) {
  if (size < 30 || d[0] != 'B' || d[1] != 'M') return true;
  const uint32_t offset = le32(d + 10), header = le32(d + 14);
  uint64_t width, height, bits, compression = 0;
  if (header == 12) {
    width = le16(d + 18);
    height = le16(d + 20);
    bits = le16(d + 24);
  } else {
    if (size < 34) return true;
    width = uint64_t(std::abs(int64_t(int32_t(le32(d + 18)))));
    height = uint64_t(std::abs(int64_t(int32_t(le32(d + 22)))));
    bits = le16(d + 28);
    compression = le32(d + 30);
  }
  // Only plain rows have a size the header fixes (stb refuses the run-length kinds).
  if ((compression != 0 && compression != 3) || bits == 0 || bits > 32 || width == 0 || height == 0 ||
      width > ImageDecoder::kMaxDimension || height > ImageDecoder::kMaxDimension)
    return true;
  const uint64_t need = uint64_t(offset) + (width * bits + 31) / 32 * 4 * height;
  if (need <= size) return true;
  *why = "BMP: " + needs(need, size);
  return false;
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
  if (!checkPngChunks(data, size, &cleaned, why)) return false;
  if (!cleaned.empty()) {
    data = cleaned.data();
    size = cleaned.size();
  }
  const bool png = size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0;
  if (!checkBmpLength(data, size, why) || (!png && !checkTgaLength(data, size, why))) return false;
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
