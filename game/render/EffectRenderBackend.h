#pragma once
// The render backend over the graphics device and one shared effect: effect
// parameters by name, techniques and passes, and mesh buffers made on a mesh's
// first draw and kept until the backend goes.
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/render/RenderBackend.h"
#include "platform/effect/EffectTypes.h"

class Device;
class Effect;
class Surface;
class Texture;
class VertexBuffer;
class VertexDeclaration;
class IndexBuffer;

class EffectRenderBackend : public RenderBackend {
 public:
  /// Texture by name with the default fallback; installed by the texture managers.
  typedef BaseTexture* (*TextureLookup)(const char* name);

  /// Draws with the device and effect; the caller keeps both alive longer than the backend.
  EffectRenderBackend(Device* device, Effect* effect);
  /// Releases the stand-in white texture.
  ~EffectRenderBackend() override;

  void setTexture(const char* name, BaseTexture* texture) override;
  void setInt(const char* name, int value) override;
  void setBool(const char* name, bool value) override;
  void setFloat(const char* name, float value) override;
  void setFloatArray(const char* name, const float* values, int count) override;
  void setMatrix(const char* name, const D3DXMATRIX& m) override;
  void setTechnique(const char* name) override;
  /// Sets "world", then lets the render manager set "world_view".
  void setWorld(const D3DXMATRIX& world) override;
  void commit() override;
  int beginTechnique() override;
  void beginPass(int pass) override;
  void endPass() override;
  void endTechnique() override;
  void setViewport(int x, int y, int width, int height) override;
  void clearDepth() override;
  /// Draws into the 4096 x 1024 shadow atlas (made on first use; each split's clearDepth fills its tile white) until endShadowAtlas.
  void createShadowAtlas() override;
  void releaseShadowAtlas() override;
  void beginShadowAtlas() override;
  /// Restores the target and depth buffer bound before beginShadowAtlas.
  void endShadowAtlas() override;
  /// The shadow atlas texture, or null before the first shadow pass.
  Texture* getShadowAtlas() const { return atlas_; }
  BaseTexture* shadowAtlasTexture() override;
  BaseTexture* namedTexture(const char* name) override;
  void bindMesh(const Mesh& mesh) override;
  void drawMeshGroup(const Mesh& mesh, int group) override;
  void drawMesh(const Mesh& mesh) override;
  /// Uploads the matrices (at most the instance buffer's 2048) and draws every group of
  /// the mesh once per pass, as many instances as matrices.
  void drawInstanced(const Mesh& mesh, const D3DXMATRIX* worlds, int count) override;
  void bindMeshForInstancing(const Mesh& mesh, int frequency) override;

  /// Installs the texture look-up (null: every name gives no texture).
  static void setTextureLookup(TextureLookup lookup);

 private:
  // The device buffers of one mesh, made on its first draw.
  struct MeshBuffers {
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
  };

  MeshBuffers* buffersOf(const Mesh& mesh);
  bool ensureBuffers(const Mesh& mesh);
  void setVertexFormat(const Mesh& mesh);
  // Handles of the effect by the address of their name, resolved on a name's
  // first use: open addressing over a table sized once, so a frame neither
  // compares nor hashes a string and allocates nothing.
  struct HandleSlot {
    const char* name = nullptr;
    D3DXHANDLE handle = nullptr;
  };
  struct HandleTable {
    std::vector<HandleSlot> slots;  // kHandleSlots, made with the backend
    size_t used = 0;
  };
  static constexpr size_t kHandleSlots = 1024;  // a power of two; the game uses a few hundred names
  D3DXHANDLE lookUp(HandleTable& table, const char* name, bool isTechnique);
  D3DXHANDLE param(const char* name) { return lookUp(params_, name, false); }
  D3DXHANDLE technique(const char* name) { return lookUp(techniques_, name, true); }

  Device* device_;
  Effect* effect_;
  bool inPass_ = false;
  Texture* white_ = nullptr;
  Texture* atlas_ = nullptr;
  Surface* atlasDepth_ = nullptr;
  Surface* savedTarget_ = nullptr;
  Surface* savedDepth_ = nullptr;
  bool inAtlas_ = false;
  VertexDeclaration* skinnedDecl_ = nullptr;     // vertex type 1004, made on its first draw
  VertexDeclaration* vegetationDecl_ = nullptr;  // vertex type 1013, made on its first draw
  VertexDeclaration* instancingDecl_ = nullptr;  // type 1013 plus a world matrix per instance
  VertexBuffer* instances_ = nullptr;            // 2048 world matrices of 64 bytes, rewritten per draw
  HandleTable params_;
  HandleTable techniques_;
  bool techniqueMissing_ = false;  // the last setTechnique named one the effect lacks
  std::unordered_map<uint64_t, MeshBuffers> buffers_;  // by mesh serial; released with the backend
};
