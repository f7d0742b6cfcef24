#pragma once
// Vertex data for streams (IDirect3DVertexBuffer9).
#include "platform/d3d9/GpuBuffer.h"

class VertexBuffer : public GpuBuffer {
 public:
  /// Creates a buffer of the given size and usage (0 or D3DUSAGE_DYNAMIC).
  static VertexBuffer* create(UINT bytes, DWORD usage) { return new VertexBuffer(bytes, usage); }

 private:
  VertexBuffer(UINT bytes, DWORD usage) : GpuBuffer(bytes, usage) {}
};
