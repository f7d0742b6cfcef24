/*
 * Draws meshes through an effect on a Direct3D 9 device. Effect parameters and techniques are set
 * by name through two address-keyed handle caches. Each mesh gets device vertex and index buffers
 * on first use, stored by its serial. Skinned and vegetation vertices get declarations, a shadow
 * atlas is swapped in as render target and depth surface and later restored, and vegetation is
 * drawn instanced with world matrices streamed from a dynamic buffer. Draws follow setTechnique,
 * beginTechnique, then beginPass, commit and draw per pass, endPass and endTechnique: inPass_
 * decides whether commit pushes changes, and a missing technique yields zero passes.
 */
#include "game/render/EffectRenderBackend.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "game/core/Log.h"
#include "game/render/InstanceBatchList.h"
#include "game/render/Mesh.h"
#include "game/render/RenderManager.h"
#include "platform/d3d9/Device.h"
#include "platform/effect/Effect.h"

namespace {
// Shared by every backend; while null, namedTexture can only answer "white".
EffectRenderBackend::TextureLookup g_textureLookup = nullptr;
// One constant so that every setWorld passes the same address, which is the key of the handle
// cache.
const char* const kWorld = "world";

// Skinned vertices (56 bytes): position, four weights, four palette indices, uv, normal,
// and the tangent with its handedness in the second uv set.
const D3DVERTEXELEMENT9 kSkinnedElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_UBYTE4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 16, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 40, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END()};

// Vegetation vertices (64 bytes): position, normal, three uv sets and a four-float set.
const D3DVERTEXELEMENT9 kVegetationElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 40, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    {0, 48, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 3},
    D3DDECL_END()};

// One world matrix per instance as four rows, in stream 1.
const D3DVERTEXELEMENT9 kInstanceMatrixElements[] = {
    {1, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 1},
    {1, 16, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 4},
    {1, 32, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 5},
    {1, 48, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 6},
    D3DDECL_END()};

// Instanced vegetation: the vegetation vertex (without its end mark) in stream 0, then the
// instance's matrix.
const std::vector<D3DVERTEXELEMENT9> kInstancingElements = [] {
  // end - 1 drops the vegetation end mark so the matrix rows follow on, and the matrix list's own
  // end mark closes the combined list.
  std::vector<D3DVERTEXELEMENT9> elements(std::begin(kVegetationElements), std::end(kVegetationElements) - 1);
  elements.insert(elements.end(), std::begin(kInstanceMatrixElements), std::end(kInstanceMatrixElements));
  return elements;
}();
// Four float4 rows, the size of one D3DXMATRIX, so the worlds array is copied into stream 1 byte
// for byte.
constexpr UINT kInstanceBytes = 64;

}  // namespace

// Null when the mesh was never seen; an entry whose buffers the device refused still counts as
// found.
EffectRenderBackend::MeshBuffers* EffectRenderBackend::buffersOf(const Mesh& mesh) {
  auto it = buffers_.find(mesh.getSerial());
  return it == buffers_.end() ? nullptr : &it->second;
}

// Open addressing with linear probing: the slot comes from the name's address, and the probe steps
// forward, wrapping, until it hits the same address or an empty slot. Because at most three
// quarters of the slots are filled, an empty slot always exists and the loop ends.
D3DXHANDLE EffectRenderBackend::lookUp(HandleTable& table, const char* name, bool isTechnique) {
  // The handles live as long as the effect; a reloaded effect or a new device
  // comes with a new backend (GameSceneHooks::installEffectBackend).
  if (name == nullptr) return nullptr;
  // Names are the callers' constant strings, so their addresses identify them.
  const size_t mask = kHandleSlots - 1;
  // Masking needs kHandleSlots to be a power of two; the multiply spreads aligned string addresses
  // over the upper bits before the shift.
  size_t i = (reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull >> 32) & mask;
  for (; table.slots[i].name != nullptr; i = (i + 1) & mask)
    if (table.slots[i].name == name) return table.slots[i].handle;
  // Parameters are looked up at the top level (null parent). Whatever the effect returns is what
  // gets cached.
  const D3DXHANDLE h = isTechnique ? effect_->GetTechniqueByName(name) : effect_->GetParameterByName(nullptr, name);
  // Kept three quarters empty at most so a probe stays short; past that (names
  // built at run time) the handle is looked up each time rather than growing.
  if (table.used < kHandleSlots / 4 * 3) {
    table.slots[i] = HandleSlot{name, h};
    ++table.used;
  } else {
    // The key makes this log once, however many names overflow.
    Log::errorOnce("effect handle table full", "render: more than %zu effect names in use; the rest are looked up by name",
                   kHandleSlots / 4 * 3);
  }
  return h;
}

void EffectRenderBackend::setTextureLookup(TextureLookup lookup) { g_textureLookup = lookup; }

// Both tables are sized once and never grow; default slots have a null name, which ends a probe.
EffectRenderBackend::EffectRenderBackend(Device* device, Effect* effect) : device_(device), effect_(effect) {
  params_.slots.resize(kHandleSlots);
  techniques_.slots.resize(kHandleSlots);
}

// Every setter goes through the parameter cache, so callers must pass strings whose addresses stay
// fixed for the cache to hit.
void EffectRenderBackend::setTexture(const char* name, BaseTexture* texture) { effect_->SetTexture(param(name), texture); }
void EffectRenderBackend::setInt(const char* name, int value) { effect_->SetInt(param(name), value); }
void EffectRenderBackend::setBool(const char* name, bool value) { effect_->SetBool(param(name), value ? TRUE : FALSE); }
void EffectRenderBackend::setFloat(const char* name, float value) { effect_->SetFloat(param(name), value); }
void EffectRenderBackend::setFloatArray(const char* name, const float* values, int count) {
  effect_->SetFloatArray(param(name), values, static_cast<UINT>(count));
}
void EffectRenderBackend::setMatrix(const char* name, const D3DXMATRIX& m) { effect_->SetMatrix(param(name), &m); }
// techniqueMissing_ holds until the next setTechnique and makes beginTechnique report zero passes.
void EffectRenderBackend::setTechnique(const char* name) {
  // The effect reports a technique it lacks; its draws are skipped rather than made
  // with whichever technique was set before.
  techniqueMissing_ = FAILED(effect_->SetTechnique(technique(name)));
}

// RenderManager is told of every world matrix set here, in step with the effect.
void EffectRenderBackend::setWorld(const D3DXMATRIX& world) {
  effect_->SetMatrix(param(kWorld), &world);
  RenderManager::get().onSetWorld(world);
}

// Outside a pass nothing is pushed; values set before BeginPass are applied when the pass begins.
void EffectRenderBackend::commit() {
  if (inPass_) effect_->CommitChanges();
}

// Returns 0 when the technique is missing or Begin fails, so a caller's pass loop runs no draws.
int EffectRenderBackend::beginTechnique() {
  if (techniqueMissing_) return 0;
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

// Depth range is always the full 0 to 1.
void EffectRenderBackend::setViewport(int x, int y, int width, int height) {
  D3DVIEWPORT9 vp{static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                  static_cast<DWORD>(height), 0.0f, 1.0f};
  device_->SetViewport(&vp);
}

void EffectRenderBackend::clearDepth() {
  // In the shadow atlas the split's tile is cleared whole, its colour (white: nothing casts)
  // with its depth, so only the tiles in use are touched, each once.
  if (inAtlas_)
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFFu, 1.0f, 0);
  else
    device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

// With a lookup installed, every name goes to it; without one, only "white" is served.
BaseTexture* EffectRenderBackend::namedTexture(const char* name) {
  if (g_textureLookup != nullptr) return g_textureLookup(name);
  // Without texture managers the neutral "white" still has to multiply as 1.
  if (std::strcmp(name, "white") != 0) return nullptr;
  // The 1x1 texture is made once and kept; the managed pool lets the runtime restore it without
  // help.
  if (white_ == nullptr &&
      SUCCEEDED(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &white_))) {
    D3DLOCKED_RECT lr{};
    if (SUCCEEDED(white_->LockRect(0, &lr, nullptr, 0))) {
      const D3DCOLOR opaqueWhite = 0xFFFFFFFFu;
      // Four bytes are one A8R8G8B8 texel.
      std::memcpy(lr.pBits, &opaqueWhite, 4);
      white_->UnlockRect(0);
    }
  }
  return white_;
}

// Releases everything the backend created, including the buffers of every mesh it ever bound.
EffectRenderBackend::~EffectRenderBackend() {
  if (white_ != nullptr) white_->Release();
  if (atlas_ != nullptr) atlas_->Release();
  if (atlasDepth_ != nullptr) atlasDepth_->Release();
  if (skinnedDecl_ != nullptr) skinnedDecl_->Release();
  if (vegetationDecl_ != nullptr) vegetationDecl_->Release();
  if (instancingDecl_ != nullptr) instancingDecl_->Release();
  if (instances_ != nullptr) instances_->Release();
  for (auto& entry : buffers_) {
    if (entry.second.vertices != nullptr) entry.second.vertices->Release();
    if (entry.second.indices != nullptr) entry.second.indices->Release();
  }
}

// Returns early only when both exist; a half-made pair is dropped and both are created again.
// Either one stays null on failure, and beginShadowAtlas then does nothing.
void EffectRenderBackend::createShadowAtlas() {
  if (atlas_ != nullptr && atlasDepth_ != nullptr) return;
  // releaseShadowAtlas first ends any atlas pass, so the device no longer has the surfaces bound
  // when they are released.
  releaseShadowAtlas();
  if (FAILED(device_->CreateTexture(RenderManager::kShadowAtlasWidth, RenderManager::kShadowAtlasHeight, 1,
                                    D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &atlas_)))
    atlas_ = nullptr;
  // D24S8 without multisampling; depth contents may be discarded after each present.
  if (FAILED(device_->CreateDepthStencilSurface(RenderManager::kShadowAtlasWidth, RenderManager::kShadowAtlasHeight,
                                                D3DFMT_D24S8, 0, 0, TRUE, &atlasDepth_, nullptr)))
    atlasDepth_ = nullptr;
}

void EffectRenderBackend::releaseShadowAtlas() {
  endShadowAtlas();
  if (atlas_ != nullptr) atlas_->Release();
  if (atlasDepth_ != nullptr) atlasDepth_->Release();
  atlas_ = nullptr;
  atlasDepth_ = nullptr;
}

// The Get calls add references to the previous target and depth surface, which endShadowAtlas
// gives back after rebinding them.
void EffectRenderBackend::beginShadowAtlas() {
  if (atlas_ == nullptr || atlasDepth_ == nullptr) return;
  device_->GetRenderTarget(0, &savedTarget_);
  device_->GetDepthStencilSurface(&savedDepth_);
  device_->SetRenderTarget(0, atlas_->surfaceAt(0, 0));
  device_->SetDepthStencilSurface(atlasDepth_);
  // Each split clears its own tile's colour and depth (clearDepth): a caster that moved must
  // not leave its old depths behind as shadows that never go away.
  inAtlas_ = true;
}

BaseTexture* EffectRenderBackend::shadowAtlasTexture() { return atlas_; }

// Without a matching begin, nothing happens, so a repeated call leaves the bound targets
// untouched.
void EffectRenderBackend::endShadowAtlas() {
  if (!inAtlas_) return;
  inAtlas_ = false;
  device_->SetRenderTarget(0, savedTarget_);
  device_->SetDepthStencilSurface(savedDepth_);
  if (savedTarget_ != nullptr) savedTarget_->Release();
  if (savedDepth_ != nullptr) savedDepth_->Release();
  savedTarget_ = savedDepth_ = nullptr;
}

// One attempt per mesh serial: after a failure the entry stays with null vertices, so later calls
// return false at once and the error is logged only once.
bool EffectRenderBackend::ensureBuffers(const Mesh& mesh) {
  if (!mesh.hasBuffers()) return false;
  if (buffersOf(mesh) != nullptr) return buffersOf(mesh)->vertices != nullptr;
  MeshBuffers* b = &buffers_[mesh.getSerial()];
  const ByteBuffer& v = mesh.getVertexData();
  const ByteBuffer& i = mesh.getIndexData();
  void* p = nullptr;
  // Locking with size 0 locks the whole buffer; the mesh bytes are copied in one go.
  if (!v.empty() && SUCCEEDED(device_->CreateVertexBuffer(static_cast<UINT>(v.size()), 0, 0, D3DPOOL_DEFAULT,
                                                           &b->vertices)) &&
      SUCCEEDED(b->vertices->Lock(0, 0, &p, 0))) {
    std::memcpy(p, v.data(), v.size());
    b->vertices->Unlock();
  }
  // An index size of 2 gives 16-bit indices; any other value is taken as 32-bit.
  const D3DFORMAT fmt = mesh.getHeader().indexSize == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
  if (!i.empty() &&
      SUCCEEDED(device_->CreateIndexBuffer(static_cast<UINT>(i.size()), 0, fmt, D3DPOOL_DEFAULT, &b->indices)) &&
      SUCCEEDED(b->indices->Lock(0, 0, &p, 0))) {
    std::memcpy(p, i.data(), i.size());
    b->indices->Unlock();
  }
  if (b->vertices == nullptr) Log::errorOnce("meshbuf:" + mesh.getName(), "mesh %s: the device refused its buffers",
                                             mesh.getName().c_str());
  return b->vertices != nullptr;
}

// A fixed vertex format wins. Otherwise only types 1004 and 1013 set a declaration, and any other
// type leaves the previous one bound.
void EffectRenderBackend::setVertexFormat(const Mesh& mesh) {
  if (mesh.getFixedFormat() != 0) {
    device_->SetFVF(mesh.getFixedFormat());
    return;
  }
  const uint32_t type = mesh.getHeader().vertexType;
  VertexDeclaration** decl = type == 1004 ? &skinnedDecl_ : type == 1013 ? &vegetationDecl_ : nullptr;
  if (decl == nullptr) return;
  // Each declaration is made once, on the first mesh of its type, and kept until destruction.
  if (*decl == nullptr && FAILED(device_->CreateVertexDeclaration(
                              type == 1004 ? kSkinnedElements : kVegetationElements, decl)))
    *decl = nullptr;
  if (*decl != nullptr) device_->SetVertexDeclaration(*decl);
}

void EffectRenderBackend::bindMesh(const Mesh& mesh) {
  if (!ensureBuffers(mesh)) return;
  const MeshHeader& h = mesh.getHeader();
  device_->SetStreamSource(0, buffersOf(mesh)->vertices, mesh.getVertexOffset(), h.vertexSize);
  setVertexFormat(mesh);
  device_->SetIndices(buffersOf(mesh)->indices);
}

// Sets no stream or indices itself, so bindMesh must have bound this mesh beforehand. The triangle
// count is indexCount / 3; for example, 300 indices give 100 triangles.
void EffectRenderBackend::drawMeshGroup(const Mesh& mesh, int group) {
  if (!ensureBuffers(mesh) || buffersOf(mesh)->indices == nullptr) return;
  const MeshHeader& h = mesh.getHeader();
  const MeshGroup& g = mesh.getGroups()[static_cast<size_t>(group)];
  device_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, 0, h.vertexCount, g.firstIndex,
                                g.indexCount / 3);
}

// A header with no indices draws straight from the vertex stream.
void EffectRenderBackend::drawMesh(const Mesh& mesh) {
  if (!ensureBuffers(mesh)) return;
  const MeshHeader& h = mesh.getHeader();
  device_->SetStreamSource(0, buffersOf(mesh)->vertices, mesh.getVertexOffset(), h.vertexSize);
  setVertexFormat(mesh);
  if (h.indexCount == 0) {
    device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, h.primitiveCount);
    return;
  }
  device_->SetIndices(buffersOf(mesh)->indices);
  device_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, 0, h.vertexCount, 0,
                                h.primitiveCount);
}

// Stream 0 is repeated frequency times, once per instance, with the same vertex and index buffers.
void EffectRenderBackend::bindMeshForInstancing(const Mesh& mesh, int frequency) {
  if (!ensureBuffers(mesh)) return;
  device_->SetStreamSource(0, buffersOf(mesh)->vertices, mesh.getVertexOffset(), mesh.getHeader().vertexSize);
  device_->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INDEXEDDATA | UINT(frequency));
  device_->SetIndices(buffersOf(mesh)->indices);
}

// count is capped at the batch capacity; for example, with a capacity of 256, a request of 300
// draws the first 256 matrices.
void EffectRenderBackend::drawInstanced(const Mesh& mesh, const D3DXMATRIX* worlds, int count) {
  count = std::min(count, int(InstanceBatchList::kCapacity));
  if (count <= 0 || !ensureBuffers(mesh) || buffersOf(mesh)->indices == nullptr) return;
  // Only the vegetation vertex has an instancing layout.
  if (mesh.getHeader().vertexType != 1013 || mesh.getHeader().vertexSize != 64) return;
  // One dynamic buffer of kCapacity matrices, made on first use and reused by every batch.
  if (instances_ == nullptr &&
      FAILED(device_->CreateVertexBuffer(InstanceBatchList::kCapacity * kInstanceBytes, D3DUSAGE_DYNAMIC, 0,
                                         D3DPOOL_DEFAULT, &instances_)))
    instances_ = nullptr;
  if (instancingDecl_ == nullptr && FAILED(device_->CreateVertexDeclaration(kInstancingElements.data(), &instancingDecl_)))
    instancingDecl_ = nullptr;
  if (instances_ == nullptr || instancingDecl_ == nullptr) return;
  void* p = nullptr;
  // Discard hands back fresh memory, so the copy does not wait on a draw still reading last
  // batch's matrices.
  if (FAILED(instances_->Lock(0, UINT(count) * kInstanceBytes, &p, D3DLOCK_DISCARD)) || p == nullptr) return;
  std::memcpy(p, worlds, size_t(count) * kInstanceBytes);
  instances_->Unlock();

  // The mesh binds itself with the instance count. The declaration is set afterwards so the
  // instancing layout replaces any format the bind set.
  mesh.bindForInstancing(count, *this);
  device_->SetVertexDeclaration(instancingDecl_);
  device_->SetStreamSource(1, instances_, 0, kInstanceBytes);
  // Stream 1 advances one 64-byte matrix per instance.
  device_->SetStreamSourceFreq(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
  const MeshHeader& h = mesh.getHeader();
  const int passes = beginTechnique();
  for (int pass = 0; pass < passes; ++pass) {
    beginPass(pass);
    commit();
    for (const MeshGroup& g : mesh.getGroups())
      if (g.indexCount > 0)
        device_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(h.primitiveType), 0, 0, h.vertexCount,
                                      g.firstIndex, g.indexCount / 3);
    endPass();
  }
  endTechnique();
  // Frequencies go back to 1 and stream 1 is unbound, so later ordinary draws are neither repeated
  // nor read the matrix stream.
  device_->SetStreamSourceFreq(0, 1);
  device_->SetStreamSourceFreq(1, 1);
  device_->SetStreamSource(1, nullptr, 0, 0);
}
