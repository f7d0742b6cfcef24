// Per-frame cost of the stage-1 list over 10,000 mesh components: cull,
// gather the visible items, sort them and walk them as the draw does (through
// a backend that draws nothing), with the camera turning so the set changes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderScene.h"

namespace {

// One triangle: 3 vertices of 12 bytes give the 36-byte vertex buffer, and 3 two-byte indices give
// the 6-byte index buffer. The box from -1 to 1 is what culling tests.
std::unique_ptr<Mesh> boxMesh() {
  std::unique_ptr<Mesh> mesh(new Mesh);
  MeshHeader h;
  h.vertexType = 1000;
  h.vertexSize = 12;
  h.vertexCount = 3;
  h.indexSize = 2;
  h.primitiveType = 4;
  h.indexCount = 3;
  h.groupCount = 1;
  for (int i = 0; i < 3; ++i) h.boxMin[i] = -1, h.boxMax[i] = 1;
  mesh->setData(h, {MeshGroup{0, 3, {}}}, std::vector<uint8_t>(36), std::vector<uint8_t>(6));
  return mesh;
}

struct Level {
  explicit Level(int count) {
    for (int m = 0; m < 8; ++m) meshes.push_back(boxMesh());
    // A 100 x 100 grid, 4 units apart, eight meshes and sixteen materials.
    for (int i = 0; i < count; ++i) {
      Entity* e = new Entity;
      D3DXMATRIX t;
      // Entity i sits at column i % 100 and row i / 100. For example, i = 250 lands at x =
      // 50*4-200 = 0 and z = 2*4-200 = -192, so 10,000 entities span -200 to 196 on both axes.
      D3DXMatrixTranslation(&t, float(i % 100) * 4.0f - 200.0f, 0, float(i / 100) * 4.0f - 200.0f);
      e->getTransform()->setWorldMatrix(t);
      MeshRenderComp* c = new MeshRenderComp;
      c->setMesh(meshes[static_cast<size_t>(i % 8)].get());
      Material* mat = new Material;
      mat->setName("bench_mat_" + std::to_string(i % 16));
      c->addMaterial(mat);
      e->addComponent(c);
      scene.addComponent(c);
      entities.emplace_back(e);
    }
    // Called once, after every component has been added.
    scene.finalise();
    camHolder.reset(new Entity);
    camera = new CameraComp;
    camHolder->addComponent(camera);
    camera->setPerspective(1.0f, 16.0f / 9.0f, 0.5f, 500.0f);
  }
  std::vector<std::unique_ptr<Mesh>> meshes;
  std::vector<std::unique_ptr<Entity>> entities;
  RenderScene scene;
  std::unique_ptr<Entity> camHolder;
  CameraComp* camera = nullptr;
};

void BM_Stage1Frame(benchmark::State& state) {
  // Clears what earlier runs left in the render manager before the level is built.
  RenderManager::resetRenderManager();
  Level level(static_cast<int>(state.range(0)));
  // A bare backend, so the loop times list work and not drawing.
  RenderBackend none;
  float angle = 0;
  size_t visible = 0;
  for (auto _ : state) {
    // Turns 0.01 radians a frame while looking from height 20 at a point 100 units out on a
    // circle, so the visible set keeps changing.
    angle += 0.01f;
    level.camera->lookAt(Vector3(0, 20, 0), Vector3(std::cos(angle) * 100.0f, 0, std::sin(angle) * 100.0f),
                         Vector3(0, 1, 0));
    RenderList& list = level.scene.getStage1();
    list.prepare(level.camera);
    list.drawStatic(none);
    visible += list.getVisibleStatic().size();
  }
  // The mean count of visible static items per frame.
  state.counters["visible/frame"] = double(visible) / double(state.iterations());
}
BENCHMARK(BM_Stage1Frame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
