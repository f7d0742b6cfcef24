#pragma once
// 16- or 32-bit indices (IDirect3DIndexBuffer9).
#include "platform/d3d9/GpuBuffer.h"

class IndexBuffer : public GpuBuffer {
 public:
  /// Creates a buffer; format is D3DFMT_INDEX16 or D3DFMT_INDEX32.
  static IndexBuffer* create(UINT bytes, DWORD usage, D3DFORMAT format) { return new IndexBuffer(bytes, usage, format); }
  /// D3DFMT_INDEX16 or D3DFMT_INDEX32.
  D3DFORMAT format() const { return format_; }

 private:
  IndexBuffer(UINT bytes, DWORD usage, D3DFORMAT format) : GpuBuffer(bytes, usage), format_(format) {}
  D3DFORMAT format_;
};
