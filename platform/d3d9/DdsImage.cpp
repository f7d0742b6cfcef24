/*
 * Reads a DDS header and its face-major chain of level images into a DdsImage, mapping the pixel
 * format to a Direct3D format that FormatInfo knows. All checks run before any byte is copied: the
 * signature and header sizes, the dimensions, volume and DX10 layouts, cube completeness, the mip
 * count, and finally the total byte size. After that the copy loop cannot read past size. On
 * failure parse returns false and stores a reason in error when one is given.
 */
#include "platform/d3d9/DdsImage.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/FormatInfo.h"

namespace {
constexpr uint32_t kDdsdMipCount = 0x20000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// memcpy avoids an unaligned access; the value comes out in host byte order, which matches the
// file's little-endian fields on little-endian hosts.
uint32_t rd(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// pf points at the pixel-format block. It is read as flags at +4, the FourCC at +8, the bit count
// at +12 and then the red, green, blue and alpha masks.
D3DFORMAT formatFromPixelFormat(const uint8_t* pf, std::string* why) {
  const uint32_t flags = rd(pf + 4), fourcc = rd(pf + 8), bits = rd(pf + 12);
  const uint32_t r = rd(pf + 16), g = rd(pf + 20), b = rd(pf + 24), a = rd(pf + 28);
  if (flags & kPfFourCC) {
    switch (fourcc) {
      // Each supported FourCC equals its Direct3D format value, so the code itself is returned as
      // the format.
      case D3DFMT_DXT1:
      case D3DFMT_DXT3:
      case D3DFMT_DXT5:
      case D3DFMT_R16F:
      case D3DFMT_G16R16F:
      case D3DFMT_A16B16G16R16F:
      case D3DFMT_R32F:
      case D3DFMT_G32R32F:
      case D3DFMT_A32B32G32R32F: return D3DFORMAT(fourcc);
      default: break;
    }
    // Builds a printable code for the message: bytes outside printable ASCII become '?', and the
    // terminator is left alone.
    char cc[5] = {char(fourcc), char(fourcc >> 8), char(fourcc >> 16), char(fourcc >> 24), 0};
    for (char& c : cc)
      if (c && (c < 32 || c > 126)) c = '?';
    *why = std::string("unsupported compression '") + cc + "'";
    return D3DFMT_UNKNOWN;
  }
  if ((flags & kPfRgb) && bits == 32) {
    // An alpha format is chosen only when the file both flags alpha and gives a nonzero alpha
    // mask; otherwise the X variant is used.
    if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return (flags & kPfAlphaPixels) && a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (r == 0xFF && g == 0xFF00 && b == 0xFF0000) return (flags & kPfAlphaPixels) && a ? D3DFMT_A8B8G8R8 : D3DFMT_X8B8G8R8;
  }
  if ((flags & kPfRgb) && bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF) return D3DFMT_R8G8B8;
  if ((flags & kPfRgb) && bits == 16 && r == 0xF800 && g == 0x7E0 && b == 0x1F) return D3DFMT_R5G6B5;
  // Luminance and alpha-only formats are matched by flag and bit count alone; their masks are not
  // checked.
  if ((flags & kPfLuminance) && bits == 8) return D3DFMT_L8;
  if ((flags & kPfLuminance) && bits == 16 && (flags & kPfAlphaPixels)) return D3DFMT_A8L8;
  if ((flags & kPfAlpha) && bits == 8) return D3DFMT_A8;
  *why = "unsupported pixel format (" + std::to_string(bits) + " bits per pixel)";
  return D3DFMT_UNKNOWN;
}
}  // namespace

bool DdsImage::parse(const uint8_t* data, size_t size, DdsImage* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  *out = DdsImage();
  if (size < 128) return fail("too short for a DDS header (" + std::to_string(size) + " bytes)");
  if (std::memcmp(data, "DDS ", 4) != 0) return fail("not a DDS file (bad signature)");
  const uint8_t* h = data + 4;
  // h is the header after the 4-byte signature; its size field and the pixel-format block's size
  // field must both hold their fixed values.
  if (rd(h) != 124 || rd(h + 72) != 32) return fail("bad DDS header size");
  const uint32_t flags = rd(h + 4);
  out->height = rd(h + 8);
  out->width = rd(h + 12);
  const uint32_t caps2 = rd(h + 108);
  if (out->width == 0 || out->height == 0 || out->width > 16384 || out->height > 16384)
    return fail("bad size " + std::to_string(out->width) + "x" + std::to_string(out->height));
  if (caps2 & kCaps2Volume) return fail("volume textures are not supported");
  if (rd(h + 80) == MAKEFOURCC('D', 'X', '1', '0')) return fail("DX10 headers are not supported");
  std::string why;
  out->format = formatFromPixelFormat(h + 72, &why);
  if (out->format == D3DFMT_UNKNOWN) return fail(why);
  const FormatInfo* fi = FormatInfo::find(out->format);
  if (!fi) return fail("format has no GL counterpart");
  out->cube = (caps2 & kCaps2Cube) != 0;
  if (out->cube && (caps2 & kCaps2AllFaces) != kCaps2AllFaces) return fail("cube map without all six faces");
  if (out->cube && out->width != out->height) return fail("cube map faces are not square");
  UINT full = 1;
  for (UINT m = std::max(out->width, out->height); m > 1; m >>= 1) ++full;
  // Without the mip-count flag the file holds one level, and a stored count of 0 is read as 1.
  out->levels = (flags & kDdsdMipCount) ? std::max<UINT>(1, rd(h + 24)) : 1;
  // The count may not exceed the full chain: 256x64 allows at most 9 levels.
  if (out->levels > full) return fail("mip count " + std::to_string(out->levels) + " exceeds the full chain");
  const UINT faces = out->cube ? 6 : 1;
  // The whole size is known before a byte is copied, so a cut file is refused with it.
  uint64_t need = 128;
  for (UINT l = 0; l < out->levels; ++l)
    need += uint64_t(faces) * fi->levelSize(int(std::max<UINT>(1, out->width >> l)),
                                            int(std::max<UINT>(1, out->height >> l)));
  if (need > size)
    return fail("truncated: the image needs " + std::to_string(need) + " bytes but the file has " +
                std::to_string(size));
  size_t pos = 128;
  // Order is every level of face 0, then of face 1 and so on, which matches index f * levels + l.
  out->images.reserve(size_t(faces) * out->levels);
  for (UINT f = 0; f < faces; ++f) {
    for (UINT l = 0; l < out->levels; ++l) {
      const int w = int(std::max<UINT>(1, out->width >> l)), hh = int(std::max<UINT>(1, out->height >> l));
      const size_t bytes = fi->levelSize(w, hh);
      out->images.emplace_back(data + pos, data + pos + bytes);
      pos += bytes;
    }
  }
  return true;
}
