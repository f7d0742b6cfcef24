#include "platform/d3d9/GpuBuffer.h"

#include <epoxy/gl.h>

GpuBuffer::GpuBuffer(UINT bytes, DWORD usage) : shadow_(bytes, 0), usage_(usage) {
  glCreateBuffers(1, &gl_);
  glNamedBufferData(gl_, bytes, shadow_.data(), (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

GpuBuffer::~GpuBuffer() {
  if (gl_) glDeleteBuffers(1, &gl_);
}

HRESULT GpuBuffer::Lock(UINT offset, UINT size, void** out, DWORD flags) {
  if (!out || locked_ || offset > shadow_.size()) return D3DERR_INVALIDCALL;
  if (size == 0) size = UINT(shadow_.size()) - offset;
  if (size > shadow_.size() - offset) return D3DERR_INVALIDCALL;
  locked_ = true;
  lockOffset_ = offset;
  lockSize_ = size;
  lockFlags_ = flags;
  *out = shadow_.data() + offset;
  return D3D_OK;
}

HRESULT GpuBuffer::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // Discard takes fresh storage instead of waiting for draws in flight: re-specifying the
  // store orphans the old one (glInvalidateBufferData may do nothing, as on llvmpipe). The
  // new store is uploaded whole from the shadow copy, which holds every byte.
  if ((lockFlags_ & D3DLOCK_DISCARD) && (usage_ & D3DUSAGE_DYNAMIC)) {
    const GLsizeiptr bytes = GLsizeiptr(shadow_.size());
    glNamedBufferData(gl_, bytes, nullptr, GL_DYNAMIC_DRAW);
    glNamedBufferSubData(gl_, 0, bytes, shadow_.data());
    return D3D_OK;
  }
  if (lockSize_) glNamedBufferSubData(gl_, lockOffset_, lockSize_, shadow_.data() + lockOffset_);
  return D3D_OK;
}
