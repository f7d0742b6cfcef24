#pragma once
// Small builders shared by the render tests: meshes with a box and groups,
// entities with a mesh component at a position, a camera, and a backend that
// records the calls the lists make.
#include <memory>
#include <string>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

namespace fixtures {

/// A drawable mesh: a unit box around the origin (or the given half size) with n groups of one triangle.
inline std::unique_ptr<Mesh> makeMesh(int groups = 1, float half = 0.5f) {
  std::unique_ptr<Mesh> mesh(new Mesh);
  MeshHeader h;
  h.vertexType = 1000;
  h.vertexSize = 12;
  h.vertexCount = 3;
  h.indexSize = 2;
  h.primitiveType = 4;
  h.indexCount = 3u * static_cast<uint32_t>(groups);
  h.primitiveCount = static_cast<uint32_t>(groups);
  h.groupCount = static_cast<uint32_t>(groups);
  for (int i = 0; i < 3; ++i) {
    h.boxMin[i] = -half;
    h.boxMax[i] = half;
  }
  std::vector<MeshGroup> g(static_cast<size_t>(groups));
  for (int i = 0; i < groups; ++i) {
    g[static_cast<size_t>(i)].firstIndex = 3u * static_cast<uint32_t>(i);
    g[static_cast<size_t>(i)].indexCount = 3;
  }
  mesh->setData(h, g, ByteBuffer(36, 0), ByteBuffer(h.indexCount * 2u, 0));
  return mesh;
}

/// An entity at (x, y, z) carrying a mesh component with one material per group of the mesh.
inline Entity* makeEntity(Mesh* mesh, float x, float y, float z, int stage = 1, const std::string& tag = "") {
  Entity* e = new Entity;
  e->setTag(tag);
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  e->getTransform()->setWorldMatrix(m);
  MeshRenderComp* c = new MeshRenderComp;
  c->setMesh(mesh);
  c->setRenderStage(stage);
  for (int i = 0; i < mesh->getGroupCount(); ++i) {
    Material* mat = new Material;
    mat->setName("mat_" + std::to_string(i));
    c->addMaterial(mat);
  }
  e->addComponent(c);
  return e;
}

/// A camera entity at eye looking at target, 90 degrees, square, 0.1..1000.
inline CameraComp* makeCamera(Entity*& holder, const Vector3& eye, const Vector3& target) {
  holder = new Entity;
  CameraComp* cam = new CameraComp;
  holder->addComponent(cam);
  cam->setPerspective(D3DX_PI / 2, 1.0f, 0.1f, 1000.0f);
  cam->lookAt(eye, target, Vector3(0, 1, 0));
  return cam;
}

/// Records what the lists ask of the effect and the device.
class RecordingBackend : public RenderBackend {
 public:
  void setTexture(const char* name, BaseTexture* t) override { log.push_back("tex " + std::string(name) + (t ? " set" : " none")); textures.push_back({name, t}); }
  void setInt(const char* name, int v) override { log.push_back("int " + std::string(name) + " " + std::to_string(v)); }
  void setBool(const char* name, bool v) override { log.push_back("bool " + std::string(name) + (v ? " 1" : " 0")); }
  void setTechnique(const char* name) override { techniques.push_back(name); }
  void setWorld(const D3DXMATRIX& w) override { worlds.push_back(w); }
  int beginTechnique() override { return 1; }
  BaseTexture* namedTexture(const char* name) override { return std::string(name) == "white" ? white : nullptr; }
  void bindMesh(const Mesh& m) override { binds.push_back(&m); }
  void drawMeshGroup(const Mesh& m, int g) override { draws.push_back({&m, g}); }
  void drawMesh(const Mesh& m) override { wholeDraws.push_back(&m); }
  void drawInstanced(const Mesh& m, const D3DXMATRIX*, int count) override { instanced.push_back({&m, count}); }
  void setViewport(int x, int, int w, int) override { viewports.push_back({x, w}); }
  void clearDepth() override { ++depthClears; }

  BaseTexture* white = reinterpret_cast<BaseTexture*>(0x1000);
  std::vector<std::string> log;
  std::vector<std::pair<std::string, BaseTexture*>> textures;
  std::vector<std::string> techniques;
  std::vector<D3DXMATRIX> worlds;
  std::vector<const Mesh*> binds;
  std::vector<std::pair<const Mesh*, int>> draws;
  std::vector<const Mesh*> wholeDraws;
  std::vector<std::pair<const Mesh*, int>> instanced;
  std::vector<std::pair<int, int>> viewports;
  int depthClears = 0;
};

/// Installs a backend for the life of the object.
class ScopedBackend {
 public:
  explicit ScopedBackend(RenderBackend* b) { RenderBackend::install(b); }
  ~ScopedBackend() { RenderBackend::install(nullptr); }
};

}  // namespace fixtures
