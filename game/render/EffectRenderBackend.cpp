#include "game/render/EffectRenderBackend.h"

#include <cstring>
#include <memory>

#include "game/core/Log.h"
#include "game/render/Mesh.h"
#include "game/render/RenderManager.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/Effect.h"

namespace {
EffectRenderBackend::TextureLookup g_textureLookup = nullptr;

// The device buffers of one mesh, made on its first draw and kept as long as the mesh.
struct MeshBuffers {
  VertexBuffer* vertices = nullptr;
  IndexBuffer* indices = nullptr;
};

MeshBuffers* buffersOf(const Mesh& mesh) { return static_cast<MeshBuffers*>(mesh.getBackendData()); }
}  // namespace

void EffectRenderBackend::setTextureLookup(TextureLookup lookup) { g_textureLookup = lookup; }

EffectRenderBackend::EffectRenderBackend(Device* device, Effect* effect) : device_(device), effect_(effect) {}

void EffectRenderBackend::setTexture(const char* name, BaseTexture* texture) { effect_->SetTexture(name, texture); }
void EffectRenderBackend::setInt(const char* name, int value) { effect_->SetInt(name, value); }
void EffectRenderBackend::setBool(const char* name, bool value) { effect_->SetBool(name, value ? TRUE : FALSE); }
void EffectRenderBackend::setFloat(const char* name, float value) { effect_->SetFloat(name, value); }
void EffectRenderBackend::setFloatArray(const char* name, const float* values, int count) {
  effect_->SetFloatArray(name, values, static_cast<UINT>(count));
}
void EffectRenderBackend::setMatrix(const char* name, const D3DXMATRIX& m) { effect_->SetMatrix(name, &m); }
void EffectRenderBackend::setTechnique(const char* name) { effect_->SetTechnique(name); }

void EffectRenderBackend::setWorld(const D3DXMATRIX& world) {
  effect_->SetMatrix("world", &world);
  RenderManager::get().onSetWorld(world);
}

void EffectRenderBackend::commit() {
  if (inPass_) effect_->CommitChanges();
}

int EffectRenderBackend::beginTechnique() {
  UINT passes = 0;
  if (FAILED(effect_->Begin(&passes, 0))) return 0;
  return static_cast<int>(passes);
}

void EffectRenderBackend::beginPass(int pass) {
  effect_->BeginPass(static_cast<UINT>(pass));
  inPass_ = true;
}

void EffectRenderBackend::endPass() {
  effect_->EndPass();
  inPass_ = false;
}

void EffectRenderBackend::endTechnique() { effect_->End(); }

void EffectRenderBackend::setViewport(int x, int y, int width, int height) {
  D3DVIEWPORT9 vp{static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                  static_cast<DWORD>(height), 0.0f, 1.0f};
  device_->SetViewport(&vp);
}

void EffectRenderBackend::clearDepth() { device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }

BaseTexture* EffectRenderBackend::namedTexture(const char* name) {
  return g_textureLookup != nullptr ? g_textureLookup(name) : nullptr;
}

bool EffectRenderBackend::ensureBuffers(const Mesh& mesh) {
  if (!mesh.hasBuffers()) return false;
  if (buffersOf(mesh) != nullptr) return buffersOf(mesh)->vertices != nullptr;
  std::unique_ptr<MeshBuffers> b(new MeshBuffers);
  const std::vector<uint8_t>& v = mesh.getVertexData();
  const std::vector<uint8_t>& i = mesh.getIndexData();
  void* p = nullptr;
  if (!v.empty() && SUCCEEDED(device_->CreateVertexBuffer(static_cast<UINT>(v.size()), 0, 0, D3DPOOL_DEFAULT,
                                                           &b->vertices)) &&
      SUCCEEDED(b->vertices->Lock(0, 0, &p, 0))) {
    std::memcpy(p, v.data(), v.size());
    b->vertices->Unlock();
  }
  const D3DFORMAT fmt = mesh.getHeader().indexSize == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
  if (!i.empty() &&
      SUCCEEDED(device_->CreateIndexBuffer(static_cast<UINT>(i.size()), 0, fmt, D3DPOOL_DEFAULT, &b->indices)) &&
      SUCCEEDED(b->indices->Lock(0, 0, &p, 0))) {
    std::memcpy(p, i.data(), i.size());
    b->indices->Unlock();
  }
  if (b->vertices == nullptr) Log::errorOnce("meshbuf:" + mesh.getName(), "mesh %s: the device refused its buffers",
                                             mesh.getName().c_str());
  // Kept for the life of the process, like the mesh itself.
  mesh.setBackendData(b.release());
  return buffersOf(mesh)->vertices != nullptr;
}

void EffectRenderBackend::bindMesh(const Mesh& mesh) {
  if (!ensureBuffers(mesh)) return;
  const MeshHeader& h = mesh.getHeader();
  device_->SetStreamSource(0, buffersOf(mesh)->vertices, mesh.getVertexOffset(), h.vertexSize);
  // The declaration types (1004, 1013) come with the skinned and instanced paths.
  if (mesh.getFixedFormat() != 0) device_->SetFVF(mesh.getFixedFormat());
  device_->SetIndices(buffersOf(mesh)->indices);
}

void EffectRenderBackend::drawMeshGroup(const Mesh& mesh, int group) {
  if (!ensureBuffers(mesh) || buffersOf(mesh)->indices == nullptr) return;
  const MeshHeader& h = mesh.getHeader();
  const MeshGroup& g = mesh.getGroups()[static_cast<size_t>(group)];
  device_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, 0, h.vertexCount, g.firstIndex,
                                g.indexCount / 3);
}

void EffectRenderBackend::drawMesh(const Mesh& mesh) {
  if (!ensureBuffers(mesh)) return;
  const MeshHeader& h = mesh.getHeader();
  device_->SetStreamSource(0, buffersOf(mesh)->vertices, mesh.getVertexOffset(), h.vertexSize);
  if (mesh.getFixedFormat() != 0) device_->SetFVF(mesh.getFixedFormat());
  if (h.indexCount == 0) {
    device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, h.primitiveCount);
    return;
  }
  device_->SetIndices(buffersOf(mesh)->indices);
  device_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, 0, h.vertexCount, 0,
                                h.primitiveCount);
}

void EffectRenderBackend::drawInstanced(const Mesh& mesh, const D3DXMATRIX* worlds, int count) {
  const int passes = beginTechnique();
  for (int p = 0; p < passes; ++p) {
    beginPass(p);
    for (int i = 0; i < count; ++i) {
      setWorld(worlds[i]);
      commit();
      for (int g = 0; g < mesh.getGroupCount(); ++g) {
        bindMesh(mesh);
        drawMeshGroup(mesh, g);
      }
    }
    endPass();
  }
  endTechnique();
}
