// The whole frame on real Mesa: a ground plane and a box drawn by the render
// manager with the game's effect, lit by the deferred renderer into the screen
// targets and copied to the bound target. A directional light lights the faces
// turned to it and the box's shadow falls on the ground; a point light brightens
// only the ground around it; a forward item lies unlit over the lit image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/Config.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/render/CubeMapManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/ISkinnedBounds.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/LightShadowSource.h"
#include "game/render/MeshManager.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "game/render/SceneCubeMap.h"
#include "tests/game/render/GameEffectGL.h"
#include "tests/game/render/RenderFixtures.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

using namespace fixtures;

namespace {

constexpr int kSize = 64;

struct LitVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Position, normal and one uv set (vertex type 1002), triangle list.
std::unique_ptr<Mesh> litMesh(const std::vector<LitVertex>& verts, const D3DXVECTOR3& lo, const D3DXVECTOR3& hi) {
  std::unique_ptr<Mesh> mesh(new Mesh);
  MeshHeader h;
  h.vertexType = 1002;
  h.vertexSize = sizeof(LitVertex);
  h.vertexCount = static_cast<uint32_t>(verts.size());
  h.indexSize = 2;
  h.primitiveType = 4;
  h.indexCount = h.vertexCount;
  h.primitiveCount = h.vertexCount / 3;
  h.groupCount = 1;
  h.boxMin[0] = lo.x, h.boxMin[1] = lo.y, h.boxMin[2] = lo.z;
  h.boxMax[0] = hi.x, h.boxMax[1] = hi.y, h.boxMax[2] = hi.z;
  ByteBuffer vb(verts.size() * sizeof(LitVertex)), ib(verts.size() * 2);
  std::memcpy(vb.data(), verts.data(), vb.size());
  for (size_t i = 0; i < verts.size(); ++i) {
    const uint16_t k = static_cast<uint16_t>(i);
    std::memcpy(&ib[i * 2], &k, 2);
  }
  mesh->setData(h, {MeshGroup{0, h.indexCount, {}}}, vb, ib);
  return mesh;
}

// The plane y = 0 over [-s, s] on x and z, normal up.
std::unique_ptr<Mesh> ground(float s) {
  const std::vector<LitVertex> v = {{-s, 0, -s, 0, 1, 0, 0, 0}, {s, 0, -s, 0, 1, 0, 0, 0}, {-s, 0, s, 0, 1, 0, 0, 0},
                                    {-s, 0, s, 0, 1, 0, 0, 0},  {s, 0, -s, 0, 1, 0, 0, 0}, {s, 0, s, 0, 1, 0, 0, 0}};
  return litMesh(v, D3DXVECTOR3(-s, -0.01f, -s), D3DXVECTOR3(s, 0.01f, s));
}

// The triangles of a box around centre with the given half sizes, outward normals.
std::vector<LitVertex> boxVertices(const D3DXVECTOR3& centre, const D3DXVECTOR3& half) {
  std::vector<LitVertex> v;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& f : n) {
    const D3DXVECTOR3 nn(f[0], f[1], f[2]), a(f[1], f[2], f[0]), b(f[2], f[0], f[1]);
    D3DXVECTOR3 p[4];
    for (int i = 0; i < 4; ++i) {
      p[i] = nn + a * ((i & 1) ? 1.0f : -1.0f) + b * ((i & 2) ? 1.0f : -1.0f);
      p[i] = centre + D3DXVECTOR3(p[i].x * half.x, p[i].y * half.y, p[i].z * half.z);
    }
    for (int i : {0, 1, 2, 2, 1, 3}) v.push_back({p[i].x, p[i].y, p[i].z, nn.x, nn.y, nn.z, 0, 0});
  }
  return v;
}

// A box of half size 1 around the origin.
std::unique_ptr<Mesh> box() {
  return litMesh(boxVertices(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1)), D3DXVECTOR3(-1, -1, -1),
                 D3DXVECTOR3(1, 1, 1));
}

// The same triangles in the skinned (1004, 56 bytes: uv at 20, normal at 28) or the vegetation
// (1013, 64 bytes: normal at 12, uv at 24) layout; extra sets stay zero. Skinned vertices follow
// the palette bone given for each (whole weight), or carry no weights when none are given.
std::unique_ptr<Mesh> retyped(const Mesh& source, uint32_t type, const std::vector<uint8_t>& bones = {}) {
  const size_t n = source.getHeader().vertexCount, stride = type == 1004 ? 56 : 64;
  const size_t normalAt = type == 1004 ? 28 : 12, uvAt = type == 1004 ? 20 : 24;
  ByteBuffer vb(n * stride, 0);
  for (size_t i = 0; i < n; ++i) {
    LitVertex v;
    std::memcpy(&v, &source.getVertexData()[i * sizeof(LitVertex)], sizeof v);
    std::memcpy(&vb[i * stride], &v.x, 12);
    std::memcpy(&vb[i * stride + normalAt], &v.nx, 12);
    std::memcpy(&vb[i * stride + uvAt], &v.u, 8);
    if (!bones.empty()) vb[i * stride + 12] = 255, vb[i * stride + 16] = bones[i];
  }
  MeshHeader h = source.getHeader();
  h.vertexType = type;
  h.vertexSize = static_cast<uint32_t>(stride);
  std::vector<MeshGroup> groups = source.getGroups();
  if (!bones.empty())
    for (uint32_t b = 0; b <= *std::max_element(bones.begin(), bones.end()); ++b) groups[0].boneIds.push_back(b);
  std::unique_ptr<Mesh> mesh(new Mesh);
  mesh->setData(h, groups, vb, source.getIndexData());
  return mesh;
}

Texture* solid(Device* dev, D3DCOLOR colour) {
  Texture* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT lr{};
  t->LockRect(0, &lr, nullptr, 0);
  std::memcpy(lr.pBits, &colour, 4);
  t->UnlockRect(0);
  return t;
}

int luma(D3DCOLOR c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

class FrameGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game's effect: the shared techniques, which include the lighting half and the render lists'.
    ASSERT_NO_FATAL_FAILURE(fixtures::openGameEffect(kSize, kSize, dev, fx));
    Config::get().graphicQuality = 1;
    backend.reset(new EffectRenderBackend(dev, fx));
    RenderBackend::install(backend.get());
    EntityManager::get().clear();
    LightManager::get().clear();
    rm = &RenderManager::resetRenderManager();
    rm->setGraphics(dev, fx);
    rm->init();
    DefferedRenderProperties& p = DeferredRenderer::get().getProperties();
    p.ambient_intensity = 0.2f;
    p.ambient_color[0] = p.ambient_color[1] = p.ambient_color[2] = 1.0f;
    p.specular_itensity = 0.0f;
    p.minSunLight = 0.0f;
    p.maxSunLight = 1.0f;

    camera = makeCamera(cameraHolder, Vector3(-3, 7, 6), Vector3(0, 0, 0));
    camera->setPerspective(D3DX_PI / 2, 1.0f, 0.5f, 30.0f);
    camera->lookAt(Vector3(-3, 7, 6), Vector3(0, 0, 0), Vector3(0, 1, 0));
    rm->setCamera(camera);
    white = solid(dev, 0xFFFFFFFF);
    groundMesh = ground(10.0f);
    boxMesh = box();
    Entity* g = makeEntity(groundMesh.get(), 0, 0, 0);
    Entity* b = makeEntity(boxMesh.get(), 0, 1, 0);
    b->addComponent("RigidAnimationComp", new Component);  // makes the box a shadow caster
    for (Entity* e : {g, b}) {
      e->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(white, "gl_white");
      EntityManager::get().addEntity(e);
      e->init();
    }
    boxEntity = b;

    ASSERT_EQ(dev->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &backTex),
              D3D_OK);
    back = backTex->surfaceAt(0, 0);
    rm->setShadowSource(&shadowSource);
  }

  void TearDown() override {
    CubeMapManager::get().clear();  // its depth surface belongs to this test's device
    rm->setShadowSource(nullptr);
    LightManager::get().clear();
    RenderManager::resetRenderManager();
    RenderBackend::install(nullptr);
    backend.reset();
    EntityManager::get().clear();
    for (Entity* e : lightEntities) delete e;
    delete cameraHolder;
    if (white) white->Release();
    if (backTex) backTex->Release();
    mainEffect = nullptr;
    if (fx) fx->Release();
    d3dDevice = nullptr;
    if (dev) dev->Release();
  }

  void loaded() {
    Event e(EventNames::SCENE_LOADED);
    rm->onSceneLoaded(e);
  }

  LightComp* addLight(int type, const Vector3& pos) {
    Entity* e = new Entity;
    e->setName("light_" + std::to_string(lightEntities.size()));
    e->setPosition(pos);
    LightComp* l = new LightComp;
    l->setType(type);
    e->addComponent<LightComp>(l);
    lightEntities.push_back(e);
    return l;
  }

  void frame() {
    dev->SetRenderTarget(0, back);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    dev->BeginScene();
    rm->render();
    dev->EndScene();
  }

  // The pixel a world point lands on.
  void pixelOf(const D3DXVECTOR3& p, int& x, int& y) const {
    D3DXVECTOR3 c;
    D3DXVec3TransformCoord(&c, &p, &camera->viewProjection);
    x = int((c.x * 0.5f + 0.5f) * kSize);
    y = int((0.5f - c.y * 0.5f) * kSize);
  }
  D3DCOLOR at(const D3DXVECTOR3& p) const {
    int x = 0, y = 0;
    pixelOf(p, x, y);
    EXPECT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << p.x << "," << p.y << "," << p.z;
    return gfxtest::argbAt(back, x, y);
  }

  Device* dev = nullptr;
  Effect* fx = nullptr;
  std::unique_ptr<EffectRenderBackend> backend;
  RenderManager* rm = nullptr;
  Entity* cameraHolder = nullptr;
  CameraComp* camera = nullptr;
  Texture* white = nullptr;
  Texture* backTex = nullptr;
  Surface* back = nullptr;
  std::unique_ptr<Mesh> groundMesh, boxMesh;
  Entity* boxEntity = nullptr;
  std::vector<Entity*> lightEntities;
  LightShadowSource shadowSource;
};

}  // namespace

TEST_F(FrameGL, DirectionalLightLightsTheFacesTurnedToItAndTheBoxShadowsTheGround) {
  LightComp* sun = addLight(0, Vector3(0, 0, 0));
  sun->setDirection(Vector3(-2, -1, 0.5f));  // towards -x and +z: the +x and top faces are lit, +z is not
  sun->setShadowCaster(true);
  ShadowSplit* split = sun->addShadowSplit();
  split->init(sun, 0.0f, 1.0f);
  lightEntities.back()->init();
  loaded();
  split->updateFor(camera, 0);
  frame();

  const int ambient = luma(at(D3DXVECTOR3(-0.3f, 1.0f, 1.0f)));   // the +z face: ambient only
  const int top = luma(at(D3DXVECTOR3(-0.3f, 2.0f, 0.3f)));       // n.l = 0.44
  const int open = luma(at(D3DXVECTOR3(-2.5f, 0.0f, 3.0f)));      // ground in the open, n.l = 0.44
  const int shadowed = luma(at(D3DXVECTOR3(-2.5f, 0.0f, 1.0f)));  // behind the box from the light
  EXPECT_NEAR(ambient, 3 * 51, 6);  // 0.2 of white
  EXPECT_GT(top, ambient + 3 * 80);
  EXPECT_GT(open, shadowed + 3 * 80);
  EXPECT_NEAR(shadowed, ambient, 6);
  EXPECT_NEAR(open, top, 9);

  // The frame ping-pongs: the target just written is now the finished one.
  EXPECT_EQ(rm->getFinishedTarget(), 1 - rm->getFrameTarget());
  EXPECT_NE(rm->getFinishedTargetTexture().texture, nullptr);
  EXPECT_NE(rm->getFinishedTargetTexture().texture, rm->getFrameTargetTexture().texture);
}

TEST_F(FrameGL, PointLightBrightensOnlyItsNeighbourhood) {
  loaded();
  frame();
  const D3DXVECTOR3 near(-2.5f, 0.0f, 3.0f), far(2.0f, 0.0f, -2.0f);
  const D3DCOLOR nearBefore = at(near), farBefore = at(far);
  EXPECT_NEAR(luma(nearBefore), 3 * 51, 6);

  LightComp* lamp = addLight(1, Vector3(-2.5f, 0.5f, 3.0f));
  lamp->setRadii(0.5f, 2.0f);
  lamp->setIntensity(1.0f);
  lightEntities.back()->init();
  frame();
  EXPECT_GT(luma(at(near)), luma(nearBefore) + 3 * 100);
  EXPECT_EQ(at(far), farBefore);
}

TEST_F(FrameGL, ForwardItemsLieUnlitOverTheLitImage) {
  // A red forward box standing on the ground near the camera.
  Texture* red = solid(dev, 0xFFFF0000);
  Entity* f = makeEntity(boxMesh.get(), -2.5f, 0.3f, 3.0f, 0);
  f->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(red, "gl_red");
  EntityManager::get().addEntity(f);
  f->init();
  loaded();
  frame();
  EXPECT_EQ(at(D3DXVECTOR3(-2.5f, 1.3f, 3.0f)) & 0x00FFFFFFu, 0x00FF0000u);  // top of the forward box
  EXPECT_NEAR(luma(at(D3DXVECTOR3(-0.3f, 2.0f, 0.3f))), 3 * 51, 6);        // the lit box is still lit
  red->Release();
}

TEST_F(FrameGL, SkinnedAndVegetationLayoutsDrawWithTheirNormals) {
  // A light along -z: only faces turned to +z (towards the camera) are lit; the ground and the
  // tops get the ambient alone. A layout read with the wrong offsets would lose the normals.
  LightComp* sun = addLight(0, Vector3(0, 0, 0));
  sun->setDirection(Vector3(0, 0, -1));
  lightEntities.back()->init();
  loaded();
  frame();
  const int ambient = 3 * 51, lit = 3 * 255;
  EXPECT_NEAR(luma(at(D3DXVECTOR3(-0.3f, 1.0f, 1.0f))), lit, 6) << "+z face of the plain box";
  rm->excludeEntity(static_cast<int>(boxEntity->getId()));
  std::unique_ptr<Mesh> skinned = retyped(*boxMesh, 1004), vegetation = retyped(*boxMesh, 1013);
  Entity* a = makeEntity(skinned.get(), 0, 1, 0);
  Entity* b = makeEntity(vegetation.get(), 2.5f, 1, -2);
  for (Entity* e : {a, b}) {
    e->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(white, "gl_white");
    EntityManager::get().addEntity(e);
    e->init();
  }
  loaded();
  frame();
  EXPECT_NEAR(luma(at(D3DXVECTOR3(-0.3f, 1.0f, 1.0f))), lit, 6) << "+z face of the skinned box";
  EXPECT_NEAR(luma(at(D3DXVECTOR3(2.5f, 1.0f, -1.0f))), lit, 6) << "+z face of the vegetation box";
  EXPECT_NEAR(luma(at(D3DXVECTOR3(-0.3f, 2.0f, 0.3f))), ambient, 6) << "top of the skinned box";
  EXPECT_NEAR(luma(at(D3DXVECTOR3(-2.5f, 0.0f, -0.6f))), ambient, 6) << "ground";
}

TEST_F(FrameGL, AMirrorShowsWhatItsCubeMapCapturedOnTheSideItFaces) {
  // A red block to the east (+x) and a green one to the west, lit by themselves; the box in the
  // middle turned an eighth of a turn becomes a mirror with a cube map captured from its centre.
  Texture* red = solid(dev, 0xFFFF0000);
  Texture* green = solid(dev, 0xFF00FF00);
  for (float x : {6.0f, -6.0f}) {
    Entity* block = makeEntity(boxMesh.get(), x, 1.0f, 0.0f);
    Material* m = block->getComponent<MeshRenderComp>()->getMaterial(0);
    m->setDiffuseTexture(x > 0 ? red : green, x > 0 ? "gl_red" : "gl_green");
    m->setSelfIllumTexture(white, std::string());
    EntityManager::get().addEntity(block);
    block->init();
  }
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, D3DX_PI / 4);
  turn._42 = 1.0f;
  boxEntity->getTransform()->setWorldMatrix(turn);
  SceneCubeMap* capture = new SceneCubeMap;  // its owner (the mirror) is left out of its own capture
  boxEntity->addComponent("CubeMap", capture);
  MeshRenderComp* mirror = boxEntity->getComponent<MeshRenderComp>();
  mirror->setTechnique("tech_reflectance_deferred_gbuffer");
  mirror->getMaterial(0)->setReflectionCubeTexture(capture->getTexture(), "gl_mirror");
  ASSERT_NE(capture->getTexture(), nullptr);

  camera->lookAt(Vector3(0, 1, 7), Vector3(0, 1, 0), Vector3(0, 1, 0));
  // The fixture's box winds its opposite faces both ways; the capture looks at all of them.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  GameTimer::get().frameCount = 100;  // past the frames in which reflections stay off
  loaded();
  for (int f = 0; f < CubeMap::kFaces; ++f) frame();  // the capture takes a face a frame
  // Seen from the south, the face turned south-east reflects the east, the south-west one the west.
  const D3DCOLOR east = at(D3DXVECTOR3(0.6f, 1.2f, 0.8f)), west = at(D3DXVECTOR3(-0.6f, 1.2f, 0.8f));
  EXPECT_GT(int((east >> 16) & 0xFF), int((east >> 8) & 0xFF) + 100) << std::hex << east;
  EXPECT_GT(int((west >> 8) & 0xFF), int((west >> 16) & 0xFF) + 100) << std::hex << west;

  GameTimer::get().frameCount = 0;
  boxEntity->removeComponent("CubeMap");
  red->Release();
  green->Release();
}

TEST_F(FrameGL, OneInstancedDrawPutsEachPlantWhereItsMatrixSays) {
  // Plants of a patch: red unit boxes scaled to half, in the vegetation layout, drawn by the
  // vegetation technique from one instance buffer. The lone box of the fixture is left out.
  rm->excludeEntity(static_cast<int>(boxEntity->getId()));
  Texture* red = solid(dev, 0xFFFF0000);
  std::unique_ptr<Mesh> plant = retyped(*boxMesh, 1013);
  const float spots[][2] = {{-3, 2}, {-1.5f, 3}, {0, 2}, {1.5f, 3}, {3, 2}, {-2, -1}, {2, -1}};
  std::vector<MeshRenderComp*> patch;
  for (const auto& s : spots) {
    Entity* e = makeEntity(plant.get(), 0, 0, 0);
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 0.5f, 0.5f, 0.5f);
    m._41 = s[0], m._42 = 0.5f, m._43 = s[1];
    e->getTransform()->setWorldMatrix(m);
    MeshRenderComp* c = e->getComponent<MeshRenderComp>();
    c->setTechnique("tech_deferred_vegetation");
    c->setVegetation(true);
    c->getMaterial(0)->setDiffuseTexture(red, "gl_plant");
    EntityManager::get().addEntity(e);
    e->init();
    patch.push_back(c);
  }
  loaded();
  frame();
  uint64_t mark = dev->drawCount();
  frame();
  const uint64_t withPatch = dev->drawCount() - mark;
  for (const auto& s : spots) {
    const D3DCOLOR top = at(D3DXVECTOR3(s[0], 1.0f, s[1]));
    EXPECT_GT(int((top >> 16) & 0xFF), int((top >> 8) & 0xFF) + 30) << s[0] << "," << s[1] << " " << std::hex << top;
  }
  // Between the plants lies bare ground.
  for (const D3DXVECTOR3& gap : {D3DXVECTOR3(-0.75f, 0, 0.5f), D3DXVECTOR3(1, 0, 0.5f), D3DXVECTOR3(0, 0, -1)}) {
    const D3DCOLOR g = at(gap);
    EXPECT_NEAR(int((g >> 16) & 0xFF), int((g >> 8) & 0xFF), 4) << gap.x << "," << gap.z;
  }

  for (MeshRenderComp* c : patch) c->deactivate();
  frame();
  mark = dev->drawCount();
  frame();
  EXPECT_EQ(withPatch, dev->drawCount() - mark + 1) << "the whole patch is one draw";
  red->Release();
}

TEST_F(FrameGL, ANormalMapShowsItsReliefUnderASideLight) {
  // A floor of 2 x 2 tiles, one repeat of an 8 x 8 normal map each (u along +x, v along +z). The
  // map leans the first half of each tile 45 degrees one way along an axis of the map, the second
  // half the other way; a low sun from the side the first halves lean to lights them and leaves
  // the second halves in its shade. Red leans along u, green against v (texture rows run down).
  rm->excludeEntity(static_cast<int>(boxEntity->getId()));
  const float s = 4.0f, y = 0.05f;
  const std::vector<LitVertex> v = {{-s, y, -s, 0, 1, 0, 0, 0}, {s, y, -s, 0, 1, 0, 4, 0}, {-s, y, s, 0, 1, 0, 0, 4},
                                    {-s, y, s, 0, 1, 0, 0, 4},  {s, y, -s, 0, 1, 0, 4, 0}, {s, y, s, 0, 1, 0, 4, 4}};
  std::unique_ptr<Mesh> floor = litMesh(v, D3DXVECTOR3(-s, 0, -s), D3DXVECTOR3(s, 0.1f, s));
  Entity* e = makeEntity(floor.get(), 0, 0, 0);
  Material* material = e->getComponent<MeshRenderComp>()->getMaterial(0);
  material->setDiffuseTexture(white, "gl_white");
  EntityManager::get().addEntity(e);
  e->init();
  LightComp* sun = addLight(0, Vector3(0, 0, 0));
  lightEntities.back()->init();
  loaded();

  struct Case {
    const char* axis;
    bool alongU;              // the halves split the tile across u (else across v)
    uint32_t first, second;   // A8R8G8B8 texels: (+-0.71, 0, 0.71) or (0, +-0.71, 0.71)
    Vector3 sunTravel;        // where the sunlight goes
    D3DXVECTOR3 start, step;  // a point on the first half of a tile; the next half along the axis
  };
  const Case cases[] = {{"red", true, 0xFFDA80DAu, 0xFF2580DAu, Vector3(-1, -0.35f, 0), {-3.5f, y, 2}, {1, 0, 0}},
                        {"green", false, 0xFF80DADAu, 0xFF8025DAu, Vector3(0, -0.35f, 1), {-1, y, -1.5f}, {0, 0, 1}}};
  for (const Case& c : cases) {
    sun->setDirection(c.sunTravel);
    material->setNormalTexture(nullptr, std::string());
    frame();
    const int flat = luma(at(c.start)), flatNext = luma(at(c.start + c.step));
    EXPECT_NEAR(flat, flatNext, 6) << c.axis << ": without a map the floor is evenly lit";

    Texture* bumps = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bumps), D3D_OK);
    D3DLOCKED_RECT lr{};
    bumps->LockRect(0, &lr, nullptr, 0);
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const uint32_t texel = (c.alongU ? col : row) < 4 ? c.first : c.second;
        std::memcpy(static_cast<char*>(lr.pBits) + row * lr.Pitch + col * 4, &texel, 4);
      }
    bumps->UnlockRect(0);
    material->setNormalTexture(bumps, "gl_bumps");
    frame();
    for (int tile = 0; tile < 3; ++tile) {
      const D3DXVECTOR3 p = c.start + c.step * (2.0f * tile);
      const int facing = luma(at(p)), away = luma(at(p + c.step));
      EXPECT_GT(facing, flat + 3 * 60) << c.axis << ", tile " << tile;
      EXPECT_LT(away, flat - 3 * 60) << c.axis << ", tile " << tile;
    }
    material->setNormalTexture(nullptr, std::string());
    bumps->Release();
  }
}

TEST_F(FrameGL, ATransparentLayerBlendsOverWhatIsBehindIt) {
  // A half see-through red pane in the first layer, in front of the box's +z face; the sun
  // lights both to 0.8 (0.2 ambient, n.l = 0.6), below the white the screen clamps to.
  LightComp* sun = addLight(0, Vector3(0, 0, 0));
  sun->setDirection(Vector3(0, -0.8f, -0.6f));
  lightEntities.back()->init();
  Texture* tint = solid(dev, 0x80FF0000);
  const std::vector<LitVertex> quad = {{-2, -1, 0, 0, 0, 1, 0, 0}, {2, -1, 0, 0, 0, 1, 0, 0}, {-2, 1, 0, 0, 0, 1, 0, 0},
                                       {-2, 1, 0, 0, 0, 1, 0, 0},  {2, -1, 0, 0, 0, 1, 0, 0}, {2, 1, 0, 0, 0, 1, 0, 0}};
  std::unique_ptr<Mesh> paneMesh = litMesh(quad, D3DXVECTOR3(-2, -1, -0.01f), D3DXVECTOR3(2, 1, 0.01f));
  Entity* p = makeEntity(paneMesh.get(), 0, 1.0f, 1.6f, 2);
  MeshRenderComp* pane = p->getComponent<MeshRenderComp>();
  pane->setTechnique("tech_deferred_gbuffer_transparent");
  pane->getMaterial(0)->setDiffuseTexture(tint, "gl_tint");
  EntityManager::get().addEntity(p);
  p->init();
  loaded();

  const D3DXVECTOR3 face(-0.3f, 1.0f, 1.0f);  // seen through the pane
  pane->deactivate();
  frame();
  const D3DCOLOR opaque = at(face);
  ASSERT_NEAR(luma(opaque), 3 * 204, 6) << std::hex << opaque;
  pane->activate();
  frame();
  const D3DCOLOR blended = at(face);
  // Half the lit red pane over half the lit white face: red as before, green and blue halved.
  EXPECT_NEAR(int((blended >> 16) & 0xFF), 204, 4) << std::hex << blended;
  EXPECT_NEAR(int((blended >> 8) & 0xFF), 102, 4) << std::hex << blended;
  EXPECT_NEAR(int(blended & 0xFF), 102, 4) << std::hex << blended;
  tint->Release();
}

namespace {
// Draws its model as the game's animation component does: the model's own skinned meshes with
// the pose's palette, once for the G-buffer and once for each shadow split.
// It also bounds the posed mesh, as the animation component does for a layer's light pass.
class SkinnedModel : public Component, public ISkinnedBounds {
 public:
  SkinnedModel(ModelWrapper& m, const char* name) : model(m), meshName(name) {}
  void render() override { model.renderSkinned(meshName); }
  bool growBySkinnedBounds(AABB& box) const override {
    Vector3 lo = box.min, hi = box.max;
    if (!model.growByPosedBounds(lo, hi)) return false;
    box.setMinMax(lo, hi);
    return true;
  }
  ModelWrapper& model;
  const char* meshName;
};
}  // namespace

// In the first layer (stage 2) the arm's light pass is cut to the screen rectangle of its posed
// bounds, so a bent arm lit only inside its upright box would show the ground's light instead.
struct ArmStage {
  int stage;
  const char* name;
};

class FrameGLArm : public FrameGL, public ::testing::WithParamInterface<ArmStage> {};

INSTANTIATE_TEST_SUITE_P(Stages, FrameGLArm, ::testing::Values(ArmStage{1, "gl_arm"}, ArmStage{2, "gl_arm_layer"}),
                         [](const ::testing::TestParamInfo<ArmStage>& i) { return "stage" + std::to_string(i.param.stage); });

TEST_P(FrameGLArm, ABentArmDrawsAndCastsItsShadowWhereItsBonesPutIt) {
  // An upright red arm of two 1.5 long segments skinned to a shoulder bone and an elbow bone at
  // y = 1.5; an animation bends the elbow a quarter turn towards -x. Seen from straight above,
  // the sun shines down towards -z, so a point at height h shadows the ground h further to -z.
  const ArmStage param = GetParam();
  D3DXMATRIX away;
  D3DXMatrixTranslation(&away, 100, 1, 0);  // the fixture's box, far out of sight and of the shadow slice
  boxEntity->getTransform()->setWorldMatrix(away);
  CoreModelWrapper core(param.name);
  CoreModelBuilder build(core);
  const int shoulder = build.addBone("shoulder", -1, CalVector(0, 0, 0));
  const int elbow = build.addBone("elbow", shoulder, CalVector(0, 1.5f, 0));
  build.addBone("hand", elbow, CalVector(0, 1.5f, 0));
  build.finishSkeleton();
  const int bend = build.addAnimation("bend", 1.0f);
  const CalQuaternion quarter(0, 0, -std::sqrt(0.5f), std::sqrt(0.5f));
  for (float t : {0.0f, 1.0f}) build.addKey(bend, elbow, t, CalVector(0, 1.5f, 0), quarter);
  ModelWrapper model(&core);
  model.update(0.0f);

  const D3DXVECTOR3 half(0.4f, 0.75f, 0.4f);
  std::vector<LitVertex> v = boxVertices(D3DXVECTOR3(0, 0.75f, 0), half);
  std::vector<uint8_t> bones(v.size(), 0);
  for (const LitVertex& p : boxVertices(D3DXVECTOR3(0, 2.25f, 0), half)) v.push_back(p), bones.push_back(1);
  Mesh* arm = retyped(*litMesh(v, D3DXVECTOR3(-2, 0, -2), D3DXVECTOR3(2, 3, 2)), 1004, bones).release();
  MeshManager::get().addMesh(param.name, arm);  // the model draws the meshes registered under its name
  Texture* red = solid(dev, 0xFFFF0000);
  Entity* e = makeEntity(arm, 0, 0, 0, param.stage);
  e->getComponent<MeshRenderComp>()->setTechnique("tech_deferred_gbuffer_skin");  // as the builders give it
  e->getComponent<MeshRenderComp>()->getMaterial(0)->setDiffuseTexture(red, "gl_red");
  e->addComponent("AnimationComp", new SkinnedModel(model, param.name));
  EntityManager::get().addEntity(e);
  e->init();

  LightComp* sun = addLight(0, Vector3(0, 0, 0));
  sun->setDirection(Vector3(0, -1, -1));
  sun->setShadowCaster(true);
  ShadowSplit* split = sun->addShadowSplit();
  split->init(sun, 0.0f, 1.0f);
  lightEntities.back()->init();
  camera->lookAt(Vector3(-0.5f, 5, -1.2f), Vector3(-0.5f, 0, -1.2f), Vector3(0, 0, -1));
  loaded();
  split->updateFor(camera, 0);

  struct Look {
    const char* what;
    D3DXVECTOR3 at;
    bool straight, bent;  // red arm / ground in shadow, in each pose
  };
  const Look arms[] = {{"top of the upright forearm", {0, 3, 0}, true, false},
                       {"top of the bent forearm", {-1, 1.9f, 0}, false, true}};
  const Look shadows[] = {{"ground under the upright forearm's shadow", {0.2f, 0, -2.9f}, true, false},
                          {"ground under the bent forearm's shadow", {-1, 0, -1.5f}, false, true}};
  for (bool bent : {false, true}) {
    if (bent) {
      model.getMixer()->blendCycle(bend, 1.0f, 0.0f);
      model.update(0.1f);
      Vector3 hand;
      model.getBonePosition("hand", hand);
      ASSERT_NEAR(hand.x, -1.5f, 1e-3f);
      ASSERT_NEAR(hand.y, 1.5f, 1e-3f);
    }
    frame();
    // Each bone's vertices through its matrix: the upright arm reaches up to 3, the bent one
    // out to the hand at x = -1.5 and no higher than the forearm's width above the elbow.
    Vector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    ASSERT_TRUE(model.growByPosedBounds(lo, hi));
    EXPECT_NEAR(lo.x, bent ? -1.5f : -0.4f, 1e-3f);
    EXPECT_NEAR(hi.y, bent ? 1.9f : 3.0f, 1e-3f);
    EXPECT_NEAR(lo.y, 0.0f, 1e-3f);
    for (const Look& l : arms) {
      const D3DCOLOR c = at(l.at);
      EXPECT_EQ(int((c >> 16) & 0xFF) > int((c >> 8) & 0xFF) + 100, bent ? l.bent : l.straight)
          << l.what << (bent ? " (bent) " : " (upright) ") << std::hex << c;
    }
    for (const Look& l : shadows) {
      const int lum = luma(at(l.at));
      EXPECT_EQ(lum < 3 * 100, bent ? l.bent : l.straight) << l.what << (bent ? " (bent) " : " (upright) ") << lum;
    }
  }
  red->Release();
}
