#pragma once
// A headless device per test and small read-back helpers shared by the graphics tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3d9/Device.h"

namespace gfxtest {

/// Creates a headless w x h device with a D24S8 depth buffer, or fails the test.
inline Device* makeDevice(UINT w = 64, UINT h = 64) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = w;
  pp.BackBufferHeight = h;
  pp.BackBufferFormat = D3DFMT_A8R8G8B8;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  Device* d = nullptr;
  std::string err;
  const HRESULT hr = Device::CreateHeadless(pp, &d, &err);
  EXPECT_EQ(hr, D3D_OK) << err;
  return d;
}

inline float halfToFloat(uint16_t h) {
  const uint32_t s = (h >> 15) & 1, e = (h >> 10) & 0x1F, m = h & 0x3FF;
  uint32_t bits;
  if (e == 0) {
    if (m == 0) {
      bits = s << 31;
    } else {  // subnormal
      int ee = -1;
      uint32_t mm = m;
      do {
        ++ee;
        mm <<= 1;
      } while (!(mm & 0x400));
      bits = (s << 31) | (uint32_t(127 - 15 - ee) << 23) | ((mm & 0x3FF) << 13);
    }
  } else if (e == 31) {
    bits = (s << 31) | 0x7F800000u | (m << 13);
  } else {
    bits = (s << 31) | ((e + 112) << 23) | (m << 13);
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

/// Reads one A8R8G8B8 / X8R8G8B8 pixel as an ARGB value.
inline D3DCOLOR argbAt(Surface* s, int x, int y) {
  D3DLOCKED_RECT lr{};
  if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
  D3DCOLOR c;
  std::memcpy(&c, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
  s->UnlockRect();
  return c;
}

struct Rgba {
  float r, g, b, a;
};

/// Reads one A16B16G16R16F pixel.
inline Rgba halfAt(Surface* s, int x, int y) {
  D3DLOCKED_RECT lr{};
  Rgba out{-1, -1, -1, -1};
  if (FAILED(s->LockRect(&lr, nullptr, D3DLOCK_READONLY))) return out;
  const uint16_t* p = reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 8);
  out = {halfToFloat(p[0]), halfToFloat(p[1]), halfToFloat(p[2]), halfToFloat(p[3])};
  s->UnlockRect();
  return out;
}

/// Reads one D24S8 value: depth 0..1 and stencil.
inline void depthStencilAt(Surface* s, int x, int y, float* depth, int* stencil) {
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t v;
  std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
  s->UnlockRect();
  *depth = float(v >> 8) / 16777215.0f;
  *stencil = int(v & 0xFF);
}

/// Vertex of position + diffuse colour (D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct ColorVertex {
  float x, y, z;
  D3DCOLOR c;
};
/// Vertex of position + one texture coordinate (D3DFVF_XYZ | D3DFVF_TEX1).
struct TexVertex {
  float x, y, z, u, v;
};

/// Draws the Direct3D 9 full-target quad, shifted by half a pixel as the game's quads are.
inline void drawHalfPixelQuad(Device* d, UINT w, UINT h) {
  const float dx = 1.0f / float(w), dy = 1.0f / float(h);
  const TexVertex v[4] = {{-1 - dx, -1 + dy, 0, 0, 1}, {1 - dx, -1 + dy, 0, 1, 1},
                          {-1 - dx, 1 + dy, 0, 0, 0}, {1 - dx, 1 + dy, 0, 1, 0}};
  d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex));
}

}  // namespace gfxtest
