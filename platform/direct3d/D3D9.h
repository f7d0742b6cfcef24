#pragma once
// Direct3D 9's device, texture and surface as COM interfaces: what a library
// that draws into its host's textures calls. The host's device behind them is
// ours over OpenGL (Direct3D9Device). The GL device's own headers spell its
// classes by these names unless this header comes first, so include it first.
#define NERITH_D3D9_COM_INTERFACES
#include "platform/com/Com.h"
#include "platform/d3d9/D3D9Types.h"

constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;

/// The device's capabilities (only the texture limits are reported).
struct D3DCAPS9 {
  DWORD TextureCaps;
};

inline constexpr IID IID_IDirect3DDevice9 = {0xD0223B96, 0xBF7A, 0x43FD, {0x92, 0xBD, 0xA4, 0x3B, 0x0D, 0x82, 0xB9, 0xEB}};
inline constexpr IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00, {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
inline constexpr IID IID_IDirect3DSurface9 = {0x0CFBAF3A, 0x9FF6, 0x429A, {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};

struct IDirect3DSurface9 : IUnknown {
  /// Size, format and usage of the surface.
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
};

struct IDirect3DTexture9 : IUnknown {
  /// Size, format and usage of a mip level.
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  /// A level's surface with a new reference.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  /// Maps a level (or a rectangle of it) for the CPU; Pitch is the bytes from one row to the next.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  /// Ends a lock; what was written reaches the texture.
  virtual HRESULT UnlockRect(UINT level) = 0;
};

struct IDirect3DDevice9 : IUnknown {
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  /// Creates a texture (levels 0: the full chain) with one reference.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* shared) = 0;
  /// Copies (and scales) a rectangle of one surface to a rectangle of another; null rectangles: whole surfaces.
  virtual HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dst,
                              const RECT* dstRect, DWORD filter) = 0;
};
