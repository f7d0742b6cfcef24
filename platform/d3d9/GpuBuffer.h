#pragma once
// A GL buffer with a memory copy that Lock hands out and Unlock uploads; shared
// by vertex and index buffers.
#include <cstdint>
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Unknown.h"

class GpuBuffer : public Unknown {
 public:
  /// Locks bytes [offset, offset+size) (size 0 = to the end) for writing.
  HRESULT Lock(UINT offset, UINT size, void** out, DWORD flags);
  /// Uploads the locked range.
  HRESULT Unlock();
  /// Size in bytes.
  UINT size() const { return UINT(shadow_.size()); }
  /// Usage flags given at creation.
  DWORD usage() const { return usage_; }
  /// The GL buffer name.
  unsigned glName() const { return gl_; }

 protected:
  GpuBuffer(UINT bytes, DWORD usage);
  ~GpuBuffer() override;

 private:
  std::vector<uint8_t> shadow_;
  DWORD usage_;
  unsigned gl_ = 0;
  bool locked_ = false;
  UINT lockOffset_ = 0, lockSize_ = 0;
  DWORD lockFlags_ = 0;
};
