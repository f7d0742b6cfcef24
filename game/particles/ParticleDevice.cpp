/*
 * Provides the process-wide particle device: a pointer that starts at a base-class instance whose
 * every call does nothing, and D3DParticleDevice, which works over the global graphics device. Its
 * Impl caches the particle vertex declaration and per-mesh vertex and index copies, tagged with
 * the device serial. impl() re-checks that serial on every use and drops the cache when the device
 * has changed. Instance buffers carry their own owner serial and get their vertex buffer on the
 * next upload after a change. Effect parameter calls go straight to RenderBackend.
 */
#include "game/particles/ParticleDevice.h"

#include <cstring>
#include <map>

#include "game/render/GraphicsDevice.h"
#include "game/render/Mesh.h"
#include "game/render/RenderBackend.h"
#include "platform/d3d9/Device.h"

namespace {
// This base-class instance is the fallback that current() returns whenever no device is installed.
ParticleDevice g_nullDevice;
ParticleDevice* g_device = &g_nullDevice;

// Stream 1 ends with a float3 at offset 72, so each instance is 72 + 12 = 84 bytes.
constexpr int kInstanceStride = 84;

// Stream 0 carries the mesh or quad vertex: a position and a texcoord in 20 bytes. Stream 1
// carries the per-instance data: a position, a colour and four texcoord sets.
const D3DVERTEXELEMENT9 kParticleElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 1},
    {1, 12, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
    {1, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {1, 40, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    {1, 56, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3},
    {1, 72, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 4},
    D3DDECL_END()};

// Only the byte capacity exists until the first upload, which makes vb on the current device.
struct D3DBuffer : ParticleBuffer {
  VertexBuffer* vb = nullptr;
  uint64_t owner = 0;  // serial of the device vb was made on
};

// A device's serial, 0 for none: a new device may reuse a released one's address.
uint64_t serialOf(const Device* d) { return d != nullptr ? d->serial() : 0; }
}  // namespace

ParticleDevice& ParticleDevice::current() { return *g_device; }
bool ParticleDevice::isInstalled() { return g_device != &g_nullDevice; }
// The device is not owned here, so an installed device must outlive its installation or be
// replaced first.
void ParticleDevice::install(ParticleDevice* device) { g_device = device ? device : &g_nullDevice; }

struct D3DParticleDevice::Impl {
  struct MeshBuffers {
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    uint64_t serial = 0;
  };

  Device* device = nullptr;  // the device the objects below belong to
  uint64_t deviceSerial = 0;
  VertexDeclaration* decl = nullptr;
  // Keyed by mesh address; each entry's mesh serial detects a reload or a new mesh at a reused
  // address.
  std::map<const Mesh*, MeshBuffers> meshes;

  // A new graphics device leaves the old objects dead: forget them (their GL
  // names went with the old context) and make new ones on demand.
  bool sync() {
    // Comparing serials instead of pointers catches a new device created at the address of a
    // released one.
    if (serialOf(d3dDevice) != deviceSerial) {
      decl = nullptr;
      meshes.clear();
      device = d3dDevice;
      deviceSerial = serialOf(d3dDevice);
    }
    // False when there is no graphics device; every caller then skips its device work.
    return device != nullptr;
  }

  MeshBuffers* buffersFor(const Mesh& mesh) {
    // operator[] inserts an empty entry for an unseen mesh, which then falls through to the
    // rebuild path.
    MeshBuffers& b = meshes[&mesh];
    if (b.vertices != nullptr && b.serial == mesh.getSerial()) return &b;
    // A mesh loaded anew (or a new mesh at a freed one's address): the old copies go.
    if (b.vertices != nullptr) b.vertices->Release();
    if (b.indices != nullptr) b.indices->Release();
    b = MeshBuffers();
    const auto& v = mesh.getVertexData();
    const auto& i = mesh.getIndexData();
    // A mesh with no vertex or index bytes gets no buffers, and its entry is left empty.
    if (v.empty() || i.empty()) return nullptr;
    void* p = nullptr;
    // The serial is stamped only after both buffers exist, so an early return leaves the entry to
    // be rebuilt on the next call.
    if (FAILED(device->CreateVertexBuffer(static_cast<UINT>(v.size()), 0, 0, D3DPOOL_DEFAULT, &b.vertices))) {
      b.vertices = nullptr;
      return nullptr;
    }
    if (SUCCEEDED(b.vertices->Lock(0, 0, &p, 0))) {
      std::memcpy(p, v.data(), v.size());
      b.vertices->Unlock();
    }
    // indexSize is in bytes: 2 selects 16-bit indices and any other value 32-bit.
    const D3DFORMAT fmt = mesh.getHeader().indexSize == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    if (FAILED(device->CreateIndexBuffer(static_cast<UINT>(i.size()), 0, fmt, D3DPOOL_DEFAULT, &b.indices))) {
      b.indices = nullptr;
      return nullptr;
    }
    if (SUCCEEDED(b.indices->Lock(0, 0, &p, 0))) {
      std::memcpy(p, i.data(), i.size());
      b.indices->Unlock();
    }
    b.serial = mesh.getSerial();
    return &b;
  }
};

D3DParticleDevice& D3DParticleDevice::get() {
  // A function-local static, built on first use and destroyed at exit, when its destructor frees
  // impl_.
  static D3DParticleDevice device;
  return device;
}

D3DParticleDevice::~D3DParticleDevice() { delete impl_; }

void D3DParticleDevice::releaseDeviceObjects() {
  if (impl_ == nullptr) return;
  // Objects of an earlier device went with it; only the current one's are released.
  if (impl_->deviceSerial == serialOf(d3dDevice) && impl_->device != nullptr) {
    for (auto& entry : impl_->meshes) {
      if (entry.second.vertices != nullptr) entry.second.vertices->Release();
      if (entry.second.indices != nullptr) entry.second.indices->Release();
    }
    if (impl_->decl != nullptr) impl_->decl->Release();
  }
  impl_->meshes.clear();
  impl_->decl = nullptr;
}

int D3DParticleDevice::heldObjects() const {
  if (impl_ == nullptr) return 0;
  int n = impl_->decl != nullptr ? 1 : 0;
  for (const auto& entry : impl_->meshes)
    n += (entry.second.vertices != nullptr ? 1 : 0) + (entry.second.indices != nullptr ? 1 : 0);
  return n;
}

D3DParticleDevice::Impl* D3DParticleDevice::impl() {
  // Allocated lazily, so the device exists before any graphics device. sync runs on every call to
  // follow device changes.
  if (impl_ == nullptr) impl_ = new Impl;
  impl_->sync();
  return impl_;
}

ParticleBuffer* D3DParticleDevice::createInstanceBuffer(int bytes) {
  D3DBuffer* b = new D3DBuffer;
  b->bytes = bytes;
  return b;
}

void D3DParticleDevice::releaseInstanceBuffer(ParticleBuffer* buffer) {
  D3DBuffer* b = static_cast<D3DBuffer*>(buffer);
  if (b == nullptr) return;
  // A vb from an earlier device is only dropped, not released, because it went with that device.
  if (b->vb != nullptr && b->owner == serialOf(d3dDevice)) b->vb->Release();
  delete b;
}

void D3DParticleDevice::upload(ParticleBuffer* buffer, const void* data, int bytes) {
  D3DBuffer* b = static_cast<D3DBuffer*>(buffer);
  // impl() is called for its sync as well as its check.
  if (b == nullptr || impl()->device == nullptr || bytes <= 0) return;
  // Example: after a device change, owner holds the old serial, so the buffer is made again at its
  // full capacity from createInstanceBuffer.
  if (b->vb == nullptr || b->owner != serialOf(d3dDevice)) {
    b->vb = nullptr;
    if (FAILED(d3dDevice->CreateVertexBuffer(static_cast<UINT>(b->bytes), D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT,
                                             &b->vb)))
      b->vb = nullptr;
    // The owner is stamped even on failure. vb stays null then, so the next upload tries again.
    b->owner = serialOf(d3dDevice);
  }
  if (b->vb == nullptr) return;
  void* p = nullptr;
  // Only the uploaded range is locked, and it always starts at offset 0.
  if (SUCCEEDED(b->vb->Lock(0, static_cast<UINT>(bytes), &p, 0))) {
    std::memcpy(p, data, static_cast<size_t>(bytes));
    b->vb->Unlock();
  }
}

void D3DParticleDevice::setParticleDeclaration() {
  Impl* s = impl();
  if (s->device == nullptr) return;
  // The declaration is made once per device, and a failed attempt is retried on the next call.
  if (s->decl == nullptr && FAILED(s->device->CreateVertexDeclaration(kParticleElements, &s->decl)))
    s->decl = nullptr;
  if (s->decl != nullptr) s->device->SetVertexDeclaration(s->decl);
}

void D3DParticleDevice::setTechnique(const char* name) { RenderBackend::current().setTechnique(name); }
void D3DParticleDevice::setTexture(const char* name, BaseTexture* t) { RenderBackend::current().setTexture(name, t); }
void D3DParticleDevice::setInt(const char* name, int v) { RenderBackend::current().setInt(name, v); }
void D3DParticleDevice::setBool(const char* name, bool v) { RenderBackend::current().setBool(name, v); }
void D3DParticleDevice::setFloat(const char* name, float v) { RenderBackend::current().setFloat(name, v); }
void D3DParticleDevice::setFloats(const char* name, const float* v, int n) {
  RenderBackend::current().setFloatArray(name, v, n);
}
void D3DParticleDevice::setMatrix(const char* name, const D3DXMATRIX& m) { RenderBackend::current().setMatrix(name, m); }

bool D3DParticleDevice::zEnable() {
  DWORD v = TRUE;
  // Without a device the reported state is on, which matches the base class.
  if (impl()->device != nullptr) impl()->device->GetRenderState(D3DRS_ZENABLE, &v);
  return v != FALSE;
}

void D3DParticleDevice::setZEnable(bool enable) {
  if (impl()->device != nullptr) impl()->device->SetRenderState(D3DRS_ZENABLE, enable ? TRUE : FALSE);
}

bool D3DParticleDevice::bindMesh(const Mesh& mesh) {
  Impl* s = impl();
  if (s->device == nullptr) return false;
  auto* m = s->buffersFor(mesh);
  if (m == nullptr) return false;
  s->device->SetStreamSource(0, m->vertices, 0, mesh.getHeader().vertexSize);
  s->device->SetIndices(m->indices);
  return true;
}

bool D3DParticleDevice::bindInstances(ParticleBuffer* buffer, int byteOffset) {
  Impl* s = impl();
  if (s->device == nullptr) return false;
  D3DBuffer* b = static_cast<D3DBuffer*>(buffer);
  if (b == nullptr) {
    // This is the only path that returns true without a buffer.
    s->device->SetStreamSource(1, nullptr, 0, 0);  // drops the device's hold on the last buffer
    return true;
  }
  // The buffer must hold a vb made on the device just synced; otherwise nothing is bound.
  if (b->vb == nullptr || b->owner != s->deviceSerial) return false;
  s->device->SetStreamSource(1, b->vb, static_cast<UINT>(byteOffset), kInstanceStride);
  return true;
}

void D3DParticleDevice::setStreamFrequency(int stream, unsigned setting) {
  if (impl()->device != nullptr) impl()->device->SetStreamSourceFreq(static_cast<UINT>(stream), setting);
}

void D3DParticleDevice::drawMesh(const Mesh& mesh) {
  Impl* s = impl();
  if (s->device == nullptr) return;
  const MeshHeader& h = mesh.getHeader();
  RenderBackend& fx = RenderBackend::current();
  // Parameters set through the set* calls are committed before the technique begins so that the
  // pass sees them.
  fx.commit();
  // Only pass 0 is drawn, and only when the technique has at least one pass. endTechnique runs in
  // both cases.
  if (fx.beginTechnique() > 0) {
    fx.beginPass(0);
    s->device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, 0, h.vertexCount, 0,
                                    h.primitiveCount);
    fx.endPass();
  }
  fx.endTechnique();
}
