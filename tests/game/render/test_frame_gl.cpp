// The whole frame on real Mesa: a ground plane and a box drawn by the render
// manager with the game's effect, lit by the deferred renderer into the screen
// targets and copied to the bound target. A directional light lights the faces
// turned to it and the box's shadow falls on the ground; a point light brightens
// only the ground around it; a forward item lies unlit over the lit image.
#include <gtest/gtest.h>


#include "game/core/Config.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/render/CubeMapManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/LightShadowSource.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "game/render/SceneCubeMap.h"
#include "platform/effect/EffectFactory.h"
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

// A box of half size 1 around the origin with outward normals.
std::unique_ptr<Mesh> box() {
  std::vector<LitVertex> v;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& f : n) {
    const D3DXVECTOR3 nn(f[0], f[1], f[2]), a(f[1], f[2], f[0]), b(f[2], f[0], f[1]);
    D3DXVECTOR3 p[4];
    for (int i = 0; i < 4; ++i) p[i] = nn + a * ((i & 1) ? 1.0f : -1.0f) + b * ((i & 2) ? 1.0f : -1.0f);
    for (int i : {0, 1, 2, 2, 1, 3}) v.push_back({p[i].x, p[i].y, p[i].z, nn.x, nn.y, nn.z, 0, 0});
  }
  return litMesh(v, D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, 1, 1));
}

// The same triangles in the skinned (1004, 56 bytes: uv at 20, normal at 28) or the vegetation
// (1013, 64 bytes: normal at 12, uv at 24) layout; weights, indices and extra sets stay zero.
std::unique_ptr<Mesh> retyped(const Mesh& source, uint32_t type) {
  const size_t n = source.getHeader().vertexCount, stride = type == 1004 ? 56 : 64;
  const size_t normalAt = type == 1004 ? 28 : 12, uvAt = type == 1004 ? 20 : 24;
  ByteBuffer vb(n * stride, 0);
  for (size_t i = 0; i < n; ++i) {
    LitVertex v;
    std::memcpy(&v, &source.getVertexData()[i * sizeof(LitVertex)], sizeof v);
    std::memcpy(&vb[i * stride], &v.x, 12);
    std::memcpy(&vb[i * stride + normalAt], &v.nx, 12);
    std::memcpy(&vb[i * stride + uvAt], &v.u, 8);
  }
  MeshHeader h = source.getHeader();
  h.vertexType = type;
  h.vertexSize = static_cast<uint32_t>(stride);
  std::unique_ptr<Mesh> mesh(new Mesh);
  mesh->setData(h, source.getGroups(), vb, source.getIndexData());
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
    dev = gfxtest::makeDevice(kSize, kSize);
    ASSERT_NE(dev, nullptr);
    d3dDevice = dev;
    Config::get().x_res = kSize;
    Config::get().y_res = kSize;
    Config::get().graphicQuality = 1;
    // The game's effect: the shared techniques, which include the lighting half and the render lists'.
    TextBuffer* errors = nullptr;
    const HRESULT hr = EffectFactory::createFromFile(dev, "data/shaders/ingame/techniques.fx", &fx, &errors);
    ASSERT_EQ(hr, D3D_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    mainEffect = fx;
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
  frame();
  // Seen from the south, the face turned south-east reflects the east, the south-west one the west.
  const D3DCOLOR east = at(D3DXVECTOR3(0.6f, 1.2f, 0.8f)), west = at(D3DXVECTOR3(-0.6f, 1.2f, 0.8f));
  EXPECT_GT(int((east >> 16) & 0xFF), int((east >> 8) & 0xFF) + 100) << std::hex << east;
  EXPECT_GT(int((west >> 8) & 0xFF), int((west >> 16) & 0xFF) + 100) << std::hex << west;

  GameTimer::get().frameCount = 0;
  boxEntity->removeComponent("CubeMap");
  red->Release();
  green->Release();
}
