#pragma once
// Direct3D 10's device, 2D textures and shader-resource views as COM
// interfaces, with the DXGI formats they use. Our device keeps texture bytes in
// memory (MemoryD3D10Device): nothing draws them, a host reads them back.
#include "platform/com/Com.h"

enum DXGI_FORMAT : UINT {
  DXGI_FORMAT_UNKNOWN = 0,
  DXGI_FORMAT_B5G6R5_UNORM = 85,
  DXGI_FORMAT_B8G8R8A8_UNORM = 87,
  DXGI_FORMAT_B8G8R8X8_UNORM = 88,
};

struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
};

enum D3D10_USAGE : UINT { D3D10_USAGE_DEFAULT = 0, D3D10_USAGE_IMMUTABLE = 1, D3D10_USAGE_DYNAMIC = 2, D3D10_USAGE_STAGING = 3 };
constexpr UINT D3D10_BIND_SHADER_RESOURCE = 0x8;
constexpr UINT D3D10_CPU_ACCESS_WRITE = 0x10000;
constexpr UINT D3D10_CPU_ACCESS_READ = 0x20000;
enum D3D10_MAP : UINT {
  D3D10_MAP_READ = 1,
  D3D10_MAP_WRITE = 2,
  D3D10_MAP_READ_WRITE = 3,
  D3D10_MAP_WRITE_DISCARD = 4,
  D3D10_MAP_WRITE_NO_OVERWRITE = 5,
};
enum D3D10_SRV_DIMENSION : UINT { D3D10_SRV_DIMENSION_UNKNOWN = 0, D3D10_SRV_DIMENSION_TEXTURE2D = 4 };

struct D3D10_TEXTURE2D_DESC {
  UINT Width;
  UINT Height;
  UINT MipLevels;
  UINT ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  D3D10_USAGE Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
};

struct D3D10_SUBRESOURCE_DATA {
  const void* pSysMem;
  UINT SysMemPitch;
  UINT SysMemSlicePitch;
};

struct D3D10_MAPPED_TEXTURE2D {
  void* pData;
  UINT RowPitch;
};

struct D3D10_TEX2D_SRV {
  UINT MostDetailedMip;
  UINT MipLevels;
};

struct D3D10_SHADER_RESOURCE_VIEW_DESC {
  DXGI_FORMAT Format;
  D3D10_SRV_DIMENSION ViewDimension;
  D3D10_TEX2D_SRV Texture2D;
};

inline constexpr IID IID_ID3D10Device = {0x9B7E4C0F, 0x342C, 0x4106, {0xA1, 0x9F, 0x4F, 0x27, 0x04, 0xF6, 0x89, 0xF0}};
inline constexpr IID IID_ID3D10Resource = {0x9B7E4C01, 0x342C, 0x4106, {0xA1, 0x9F, 0x4F, 0x27, 0x04, 0xF6, 0x89, 0xF0}};
inline constexpr IID IID_ID3D10Texture2D = {0x9B7E4C04, 0x342C, 0x4106, {0xA1, 0x9F, 0x4F, 0x27, 0x04, 0xF6, 0x89, 0xF0}};
inline constexpr IID IID_ID3D10ShaderResourceView = {0x9B7E4C07, 0x342C, 0x4106, {0xA1, 0x9F, 0x4F, 0x27, 0x04, 0xF6, 0x89, 0xF0}};

struct ID3D10Resource : IUnknown {};

struct ID3D10Texture2D : ID3D10Resource {
  /// Maps a subresource for the CPU (READ needs CPU read access, the writes CPU write access).
  virtual HRESULT Map(UINT subresource, D3D10_MAP type, UINT flags, D3D10_MAPPED_TEXTURE2D* mapped) = 0;
  virtual void Unmap(UINT subresource) = 0;
  virtual void GetDesc(D3D10_TEXTURE2D_DESC* desc) = 0;
};

struct ID3D10ShaderResourceView : IUnknown {
  /// The viewed resource with a new reference.
  virtual void GetResource(ID3D10Resource** resource) = 0;
  virtual void GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* desc) = 0;
};

struct ID3D10Device : IUnknown {
  /// Copies a whole resource onto another of the same size and format.
  virtual void CopyResource(ID3D10Resource* dst, ID3D10Resource* src) = 0;
  virtual HRESULT CreateTexture2D(const D3D10_TEXTURE2D_DESC* desc, const D3D10_SUBRESOURCE_DATA* initial,
                                  ID3D10Texture2D** texture) = 0;
  virtual HRESULT CreateShaderResourceView(ID3D10Resource* resource, const D3D10_SHADER_RESOURCE_VIEW_DESC* desc,
                                           ID3D10ShaderResourceView** view) = 0;
};
