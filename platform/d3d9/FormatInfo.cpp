/*
 * Describes every Direct3D format the device supports with a fixed table, giving for each its GL
 * sized internal format, the client format and type used for locked memory, its bytes per pixel or
 * per 4x4 block, its depth and stencil flags, and a GL channel swizzle. find looks a format up in
 * that table. rowPitch and rowCount choose between plain and block layouts on blockBytes, so
 * levelSize gives the right answer for both kinds.
 */
#include "platform/d3d9/FormatInfo.h"

#include <epoxy/gl.h>

namespace {
// Trailing defaults keep most rows short: swizzle entries left at 0 mean identity, and compressed
// formats pass bpp 0 with glFormat and glType 0, since their data is sized by blocks.
FormatInfo make(D3DFORMAT f, GLenum internal, GLenum format, GLenum type, int bpp, int block = 0,
                bool depth = false, bool stencil = false, GLint r = 0, GLint g = 0, GLint b = 0, GLint a = 0) {
  FormatInfo i;
  i.format = f;
  i.glInternal = internal;
  i.glFormat = format;
  i.glType = type;
  i.bytesPerPixel = bpp;
  i.blockBytes = block;
  i.depth = depth;
  i.stencil = stencil;
  i.swizzle[0] = r;
  i.swizzle[1] = g;
  i.swizzle[2] = b;
  i.swizzle[3] = a;
  return i;
}

// Memory layouts follow Direct3D: A8R8G8B8 is a little-endian ARGB dword (bytes B,G,R,A),
// the float formats list red first. Missing channels read as Direct3D reads them.
const FormatInfo kFormats[] = {
    make(D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4),
    make(D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 0, false, false, 0, 0, 0, GL_ONE),
    make(D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4),
    make(D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 0, false, false, 0, 0, 0, GL_ONE),
    make(D3DFMT_R8G8B8, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3),
    make(D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2),
    make(D3DFMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4),
    make(D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, 0, false, false, 0, 0, GL_ONE, GL_ONE),
    make(D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8),
    make(D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 0, false, false, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED),
    make(D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 0, false, false, GL_RED, GL_RED, GL_RED, GL_ONE),
    make(D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, 0, false, false, GL_RED, GL_RED, GL_RED, GL_ONE),
    make(D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, 0, false, false, GL_RED, GL_RED, GL_RED, GL_GREEN),
    make(D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, 0, false, false, 0, GL_ONE, GL_ONE, GL_ONE),
    make(D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, 0, false, false, 0, 0, GL_ONE, GL_ONE),
    make(D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8),
    make(D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, 4, 0, false, false, 0, GL_ONE, GL_ONE, GL_ONE),
    make(D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, 8, 0, false, false, 0, 0, GL_ONE, GL_ONE),
    make(D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16),
    make(D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 0, true, true),
    make(D3DFMT_D24X8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 0, true, true),
    make(D3DFMT_D32, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, 0, true, false),
    make(D3DFMT_D32F_LOCKABLE, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, 0, true, false),
    make(D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, 0, true, false),
    make(D3DFMT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0, 8),
    make(D3DFMT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0, 16),
    make(D3DFMT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0, 16),
};
}  // namespace

// Linear search over a few dozen entries; the returned pointer points into the static table and
// stays valid for the whole program. Formats not listed give null.
const FormatInfo* FormatInfo::find(D3DFORMAT format) {
  for (const FormatInfo& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

int FormatInfo::rowPitch(int width) const {
  // Compressed rows are counted in whole 4x4 blocks, so the width rounds up: DXT1 at width 10
  // gives (13/4)=3 blocks, 24 bytes, and width 1 still takes one 8-byte block. A8R8G8B8 at width
  // 10 gives 40 bytes.
  if (blockBytes) return ((width + 3) / 4) * blockBytes;
  return width * bytesPerPixel;
}

// Heights round up to block rows the same way, so a 10x10 DXT5 level is 3 rows of 48 bytes, 144 in
// all.
int FormatInfo::rowCount(int height) const { return blockBytes ? (height + 3) / 4 : height; }
