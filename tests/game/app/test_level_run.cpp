// The sample level runs through the game's own scene steps in-process: the
// game starts "scene0" on an offscreen device (and again on request), runs a few
// frames, draws its scenery, and unloads to nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "game/GameSceneHooks.h"
#include "game/core/AABB.h"
#include "game/animation/AnimationManager.h"
#include "game/core/Application.h"
#include "game/core/CameraComp.h"
#include "game/core/Component.h"
#include "game/core/Config.h"
#include "game/core/DemoGame.h"
#include "game/core/Entity.h"
#include "game/core/IScene.h"
#include "game/core/EntityManager.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/ai/AIFirefly.h"
#include "game/ai/AIManager.h"
#include "game/ai/AIMovementGuardian.h"
#include "game/ai/BTGuardian.h"
#include "game/ai/FollowerBehavior.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/gameplay/cameras/FreeCamera.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/physics/PhysicBodyComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/RagdollComp.h"
#include "game/physics/TriggerbodyComp.h"
#include "game/core/GameplayManager.h"
#include "game/render/CubeMapManager.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/LightManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/sound/SoundComp.h"
#include "game/sound/SoundManager.h"
#include "game/sound/WindSoundComp.h"
#include "tests/game/app/LevelSuite.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace {

class LevelRun : public LevelSuite {
 protected:
  void SetUp() override {
    ASSERT_NE(d3dDevice, nullptr);
    ASSERT_NE(mainEffect, nullptr);
    SceneHooks::set(&hooks);
    game.setScreenSize(kWidth, kHeight);
    game.boot();
  }
  void TearDown() override {
    game.end();
    SceneHooks::set(nullptr);
  }
  // One frame as the loop runs it, the drawing kept in the back buffer (no present).
  void frame() {
    lockRenderMutex();
    game.update();
    if (SceneManager::get().getCurrentIndex() == kLevel) {
      adapter.clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kClear, 1.0f, 0);
      ASSERT_TRUE(adapter.beginScene());
      hooks.levelRender();
      adapter.endScene();
    }
    unlockRenderMutex();
  }
  // The frame drawn again from the same state.
  void redraw() {
    lockRenderMutex();
    adapter.clear(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kClear, 1.0f, 0);
    ASSERT_TRUE(adapter.beginScene());
    hooks.levelRender();
    adapter.endScene();
    unlockRenderMutex();
  }
  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> out;
    Surface* back = nullptr;
    if (FAILED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) || back == nullptr) return out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.push_back(gfxtest::argbAt(back, x, y));
    back->Release();
    return out;
  }
  int pixelsOtherThan(uint32_t colour) {
    Surface* back = nullptr;
    if (FAILED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) || back == nullptr) return -1;
    int n = 0;
    for (int y = 0; y < kHeight; y += 2)
      for (int x = 0; x < kWidth; x += 2)
        if ((gfxtest::argbAt(back, x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) ++n;
    back->Release();
    return n;
  }

  static constexpr int kLevel = 1;
  static constexpr uint32_t kClear = 0xFF000000;
};

TEST_F(LevelRun, SampleLevelLoadsRunsDrawsAndUnloads) {
  SceneManager& scenes = SceneManager::get();
  frame();  // the title menu, as data/demo.xml asks; its "Start" leads to the level
  EXPECT_EQ(scenes.getCurrentIndex(), 0);
  scenes.changeScene(kLevel);
  for (int i = 0; i < 30; ++i) frame();
  ASSERT_EQ(scenes.getCurrentSceneName(), "scene0");

  // Every scene file that exists was read; scenery from three of them is here.
  EntityManager& entities = EntityManager::get();
  for (const char* name : {"ground", "pillar_left", "pillar_right", "rock_01", "rock_02", "vasija_01", "main_camera"})
    EXPECT_NE(entities.getEntityByName(name), nullptr) << name;
  Entity* ground = entities.getEntityByName("ground");
  ASSERT_NE(ground, nullptr);
  EXPECT_NE(ground->getComponent<MeshRenderComp>(), nullptr);
  EXPECT_NE(entities.getEntityByName("debug_camera"), nullptr);
  EXPECT_NE(entities.getEntityByName("game_assist"), nullptr);

  // The managers were started: a world to step, a camera to draw from.
  BulletPhysicsManager& physics = BulletPhysicsManager::get();
  ASSERT_NE(physics.getWorld(), nullptr);
  EXPECT_GT(physics.getTotalTime(), 0.0f);
  ASSERT_NE(hooks.getActiveCamera(), nullptr);
  EXPECT_EQ(RenderManager::get().getCamera(), hooks.getActiveCamera());
  // The level opens with its flight; the player's camera meanwhile follows the player,
  // and its frustum holds the player (a stale frustum culled everything small).
  ASSERT_NE(entities.getEntityByName("opening_camera"), nullptr);
  EXPECT_EQ(hooks.getActiveCamera(), entities.getEntityByName("opening_camera")->getComponent<CameraComp>());
  Entity* player = entities.getEntityByName("player");
  ASSERT_NE(player, nullptr);
  AABB around;
  around.setMinMax(player->getPosition() - Vector3(0.5f, 0.0f, 0.5f), player->getPosition() + Vector3(0.5f, 1.8f, 0.5f));
  EXPECT_TRUE(entities.getEntityByName("mainCamera")->getComponent<CameraComp>()->isVisible(around));

  // The level's templates were built by their builders: the ground and both pillars are
  // bodies in the world, the crate is simulated, the trigger volume waits by the pillars.
  EXPECT_GE(physics.getWorld()->getNumCollisionObjects(), 5);
  Entity* groundCollision = entities.getEntityByName("ground_collision");
  ASSERT_NE(groundCollision, nullptr);
  EXPECT_EQ(groundCollision->getComponent<MeshRenderComp>(), nullptr);  // collides, never drawn
  for (const char* name : {"ground_collision", "pillar_left_collision", "pillar_right_collision"}) {
    Entity* e = entities.getEntityByName(name);
    ASSERT_NE(e, nullptr) << name;
    DynamicRigidbodyComp* body = e->getComponent<DynamicRigidbodyComp>();
    ASSERT_NE(body, nullptr) << name;
    ASSERT_NE(body->getRigidBody(), nullptr) << name;
    EXPECT_TRUE(body->getRigidBody()->isStaticObject()) << name;
  }
  Entity* trigger = entities.getEntityByName("trigger_intro");
  ASSERT_NE(trigger, nullptr);
  TriggerbodyComp* volume = trigger->getComponent<TriggerbodyComp>();
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(volume->getGhost(), nullptr);
  EXPECT_EQ(volume->getGhost()->getBroadphaseHandle() != nullptr, true);
  EXPECT_EQ(trigger->getComponent<MeshRenderComp>(), nullptr);  // a trigger's mesh only shapes it
  Entity* cameraHolder = entities.getEntityByName("main_camera");
  ASSERT_NE(cameraHolder, nullptr);
  EXPECT_NE(cameraHolder->getComponent<CameraComp>(), nullptr);

  // The crate, placed 3 above the ground, falls and comes to rest on it (its half
  // height 0.5 plus the convex margin) within two seconds of fixed steps.
  Entity* crate = entities.getEntityByName("crate");
  ASSERT_NE(crate, nullptr);
  DynamicRigidbodyComp* crateBody = crate->getComponent<DynamicRigidbodyComp>();
  ASSERT_NE(crateBody, nullptr);
  btRigidBody* rigid = crateBody->getRigidBody();
  ASSERT_NE(rigid, nullptr);
  EXPECT_FLOAT_EQ(crateBody->getMass(), 1.0f);
  EXPECT_FALSE(rigid->isStaticOrKinematicObject());
  for (int i = 0; i < 120; ++i) physics.stepFrame(1.0f / 60.0f);
  const btVector3 rest = rigid->getWorldTransform().getOrigin();
  EXPECT_NEAR(rest.y(), 0.5f, 0.1f);
  // It lands about where it was dropped (a box settling on a hull may shift a little).
  EXPECT_NEAR(rest.x(), -1.5f, 0.75f);
  EXPECT_NEAR(rest.z(), 2.25f, 0.75f);
  EXPECT_LT(rigid->getLinearVelocity().length(), 0.05f);
  physics.syncTransforms();
  EXPECT_NEAR(crate->getPosition().y, rest.y(), 0.01f);  // the entity follows its body

  // The frame shows the level, not just the clear colour.
  EXPECT_GT(pixelsOtherThan(kClear), kWidth * kHeight / 4 / 50);

  // Its particle groups run in the frame and are drawn over it. A checkpoint
  // glow started in front of the camera: drawn again with particles, the frame
  // has spots brighter than without them (and only they can make it brighter,
  // the level fading in from white).
  ParticleSystemManager& particles = ParticleSystemManager::get();
  // Seen from the player's camera, which stands still, not from the opening flight.
  scenes.getCurrentScene()->setCamera("mainCamera");
  CameraComp* eye = hooks.getActiveCamera();
  particles.spawnGroup("Checkpoint", true, eye->getPosition() + eye->front * 4.0f, D3DXQUATERNION(0, 0, 0, 1));
  for (int i = 0; i < 10; ++i) frame();
  int records = 0;
  for (const ParticleRenderBatch& b : particles.renderBatches)
    if (!b.frames.empty()) records += b.frames[size_t(b.currentFrame)].instanceTotal;
  EXPECT_GT(records, 0);
  particles.particlesON = false;
  redraw();
  const std::vector<uint32_t> without = pixels();
  particles.particlesON = true;
  redraw();
  const std::vector<uint32_t> with = pixels();
  ASSERT_EQ(with.size(), without.size());
  auto luma = [](uint32_t c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
  size_t lit = 0;
  for (size_t i = 0; i < with.size(); ++i) lit += luma(with[i]) > luma(without[i]) + 12;
  EXPECT_GT(lit, 20u);

  // Back to the menu: the level unloads to nothing.
  scenes.changeScene(0);
  frame();
  EXPECT_EQ(scenes.getCurrentIndex(), 0);
  EXPECT_TRUE(entities.getEntities().empty());
  EXPECT_EQ(physics.getWorld(), nullptr);
  EXPECT_EQ(hooks.getActiveCamera(), nullptr);
}

// Xlib calls exit() when the display goes away: with a level running, the
// process must still end (no manager torn down by static destruction's order).
TEST_F(LevelRun, ExitWithTheLevelRunningEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SceneManager::get().changeScene(kLevel);
        for (int i = 0; i < 5; ++i) frame();
        if (SceneManager::get().getCurrentIndex() != kLevel) std::_Exit(4);
        alarm(60);  // a spinning exit ends by this signal instead of the expected status
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(LevelRun, LevelReloadsCleanly) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  for (int i = 0; i < 3; ++i) frame();
  const size_t first = EntityManager::get().getEntities().size();
  ASSERT_GT(first, 0u);
  scenes.changeScene(kLevel);  // the same scene again: unloaded and loaded afresh
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(EntityManager::get().getEntities().size(), first);
  EXPECT_NE(BulletPhysicsManager::get().getWorld(), nullptr);
  EXPECT_GT(pixelsOtherThan(kClear), 0);
}

// Title -> level -> title, three times: every return to the title leaves the same textures
// (and as much texture storage), entities, per-frame components, lights and cube maps behind,
// and the second and third visits to the level hold the same, so nothing grows from visit to
// visit; the title after a visit holds none of the level's render targets. (The first visit
// holds four textures fewer at its eighth frame than the later ones.)
TEST_F(LevelRun, TitleLevelRoundsLeaveNothingBehind) {
  struct Counts {
    uint64_t textures, textureBytes;
    size_t entities, gameplay, pointLights;
    size_t cubeMaps;
    bool operator==(const Counts& o) const {
      return textures == o.textures && textureBytes == o.textureBytes && entities == o.entities &&
             gameplay == o.gameplay && pointLights == o.pointLights && cubeMaps == o.cubeMaps;
    }
  };
  auto counts = [] {
    std::vector<CubeMap*> cubes;
    CubeMapManager::get().getCubeMaps(cubes);
    return Counts{BaseTexture::liveCount(), BaseTexture::storageBytes(), EntityManager::get().getEntities().size(),
                  GameplayManager::get().getComponents().size(), LightManager::get().getPointLights().size(),
                  cubes.size()};
  };
  auto describe = [](const Counts& c) {
    return std::to_string(c.textures) + " textures (" + std::to_string(c.textureBytes) + " bytes), " +
           std::to_string(c.entities) + " entities, " + std::to_string(c.gameplay) + " per-frame components, " +
           std::to_string(c.pointLights) + " point lights, " + std::to_string(c.cubeMaps) + " cube maps";
  };
  SceneManager& scenes = SceneManager::get();
  frame();  // the title
  ASSERT_EQ(scenes.getCurrentIndex(), 0);
  const Counts title = counts();
  std::vector<Counts> inLevel, onTitle;
  for (int round = 0; round < 3; ++round) {
    scenes.changeScene(kLevel);
    for (int i = 0; i < 8; ++i) frame();  // past the cube maps' capture, one face a frame
    ASSERT_EQ(scenes.getCurrentIndex(), kLevel);
    inLevel.push_back(counts());
    scenes.changeScene(0);
    for (int i = 0; i < 2; ++i) frame();
    ASSERT_EQ(scenes.getCurrentIndex(), 0);
    onTitle.push_back(counts());
  }
  EXPECT_GT(inLevel[0].textures, onTitle[0].textures);
  EXPECT_GT(inLevel[0].cubeMaps, 0u);
  EXPECT_EQ(onTitle[0].cubeMaps, 0u);
  // The level's targets go with it: the title keeps the textures its caches loaded (some
  // 11 MB), not the level's targets (the shadow atlas alone is 32 MB).
  EXPECT_LT(onTitle[0].textureBytes, title.textureBytes + (16u << 20))
      << "title after visit 1: " << describe(onTitle[0]) << "; before it: " << describe(title);
  EXPECT_TRUE(inLevel[2] == inLevel[1]) << "visit 3: " << describe(inLevel[2]) << "; visit 2: " << describe(inLevel[1]);
  for (int round = 1; round < 3; ++round) {
    EXPECT_TRUE(onTitle[size_t(round)] == onTitle[0])
        << "title after visit " << round + 1 << ": " << describe(onTitle[size_t(round)])
        << "; after visit 1: " << describe(onTitle[0]);
  }
}

// Before the shared effect compiles, the window already shows the title's background, the
// right way up: the golden name near the top, the dark hills along the bottom.
TEST_F(LevelRun, TheTitleBackgroundIsShownBeforeTheEffectCompiles) {
  ApplicationHooks hooks;
  GameSceneHooks::installApplicationHooks(hooks);
  ASSERT_NE(hooks.showFirstImage, nullptr);
  d3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  hooks.showFirstImage();
  Surface* back = nullptr;
  ASSERT_EQ(d3dDevice->GetBackBuffer(0, 0, 0, &back), D3D_OK);
  const D3DCOLOR name = gfxtest::argbAt(back, kWidth / 2, kHeight * 19 / 100);
  const D3DCOLOR sky = gfxtest::argbAt(back, 4, 4);
  const D3DCOLOR hills = gfxtest::argbAt(back, kWidth / 2, kHeight - 2);
  back->Release();
  auto red = [](D3DCOLOR c) { return int((c >> 16) & 0xFF); };
  auto blue = [](D3DCOLOR c) { return int(c & 0xFF); };
  EXPECT_GT(red(name), 150) << std::hex << name;
  EXPECT_GT(red(name), blue(name) + 60) << std::hex << name;
  EXPECT_GT(blue(sky), red(sky)) << std::hex << sky;
  EXPECT_GT(blue(sky), 30) << std::hex << sky;
  EXPECT_LT(red(hills) + blue(hills), 40) << std::hex << hills;
}

TEST_F(LevelRun, ScriptsSwitchTheActiveCameraByEntityName) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  frame();
  IScene* level = scenes.getCurrentScene();
  ASSERT_NE(level, nullptr);
  CameraComp* before = hooks.getActiveCamera();
  ASSERT_NE(before, nullptr);

  Entity* holder = new Entity;
  holder->setName("cinematic_camera");
  CameraComp* cinematic = new CameraComp;
  holder->addComponent(cinematic);
  EntityManager::get().addEntity(holder);
  holder->init();

  level->setCamera("no_such_entity");  // a name from a script: reported, nothing changes
  EXPECT_EQ(hooks.getActiveCamera(), before);
  level->setCamera("cinematic_camera");
  EXPECT_EQ(hooks.getActiveCamera(), cinematic);
  EXPECT_EQ(RenderManager::get().getCamera(), cinematic);
  EXPECT_EQ(AnimationManager::get().getCamera(), holder);
  frame();  // draws from the new camera without trouble
}

TEST_F(LevelRun, TheLevelOpensWithItsFlightAndEndsItBehindThePlayer) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  for (int i = 0; i < 3; ++i) frame();
  EntityManager& entities = EntityManager::get();
  Entity* flight = entities.getEntityByName("opening_camera");
  ASSERT_NE(flight, nullptr);
  CameraComp* flightLens = flight->getComponent<CameraComp>();
  EXPECT_EQ(hooks.getActiveCamera(), flightLens);
  EXPECT_LT(flight->getPosition().z, -20.0f) << "it starts over the arena";
  // Eight times as fast: the flight's ten seconds are scaled game time.
  GameTimer::get().timeScale = 8.0f;
  CameraComp* mainLens = entities.getEntityByName("mainCamera")->getComponent<CameraComp>();
  for (int i = 0; i < 600 && hooks.getActiveCamera() != mainLens; ++i) frame();
  GameTimer::get().timeScale = 1.0f;
  ASSERT_EQ(hooks.getActiveCamera(), mainLens) << "the flight's end hands the view to the player's camera";
  EXPECT_EQ(flight->getPosition(), Vector3(-4, 2.2f, -4)) << "the flight holds its last point";
  const Entity* player = entities.getEntityByName("player");
  const Vector3 toCamera = mainLens->getPosition() - player->getPosition();
  EXPECT_LT(toCamera.dot(player->getTransform()->getFront()), 0.0f) << "behind the player";

  // The free camera's switch shows it and gives the view back.
  FreeCamera& free = FreeCamera::get();
  ASSERT_NE(free.getCamera(), nullptr);
  free.shown = true;
  frame();
  EXPECT_EQ(hooks.getActiveCamera(), free.getCamera());
  free.shown = false;
  frame();
  EXPECT_EQ(hooks.getActiveCamera(), mainLens);
}

// A component that marks its entity's end.
class DeathWatch : public Component {
 public:
  explicit DeathWatch(bool* gone) : gone_(gone) {}
  ~DeathWatch() override { *gone_ = true; }

 private:
  bool* gone_;
};

TEST_F(LevelRun, TheFreeCameraGoesWithTheLevelAndTheNextLoadShowsANewOne) {
  SceneManager& scenes = SceneManager::get();
  FreeCamera& free = FreeCamera::get();
  scenes.changeScene(kLevel);
  frame();
  ASSERT_NE(free.getEntity(), nullptr);
  static bool freed;  // outlives the test: a camera kept past its level goes only at exit
  freed = false;
  free.getEntity()->addComponent("DeathWatch", new DeathWatch(&freed));
  free.shown = true;
  frame();
  ASSERT_EQ(hooks.getActiveCamera(), free.getCamera());

  // Unloaded while shown: its entity is freed and the switch is off.
  scenes.changeScene(0);
  frame();
  EXPECT_TRUE(freed);
  EXPECT_EQ(free.getEntity(), nullptr);
  EXPECT_EQ(free.getCamera(), nullptr);
  EXPECT_FALSE(free.shown);

  // The next load makes one again, hidden until the switch shows it.
  scenes.changeScene(kLevel);
  frame();
  ASSERT_NE(free.getCamera(), nullptr);
  EXPECT_NE(hooks.getActiveCamera(), free.getCamera());
  free.shown = true;
  frame();
  EXPECT_EQ(hooks.getActiveCamera(), free.getCamera());
  EXPECT_EQ(RenderManager::get().getCamera(), free.getCamera());
}

TEST_F(LevelRun, LevelIsHeard) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  for (int i = 0; i < 10; ++i) frame();
  SoundManager& sound = SoundManager::get();
  ASSERT_TRUE(sound.isInitialised());
  // The script started the music; the wind, the river and the waterfall (within
  // reach of the listener at the fixed camera) play by themselves.
  struct Case {
    const char* component;
    const char* sound;
  } playing[] = {{"background_music", "ambient"}, {"river_sound", "river_loop"}, {"waterfall_left_sounds", "waterfall"}};
  for (const Case& c : playing) {
    SoundComp* comp = sound.findComponent(c.component);
    ASSERT_NE(comp, nullptr) << c.component;
    EXPECT_TRUE(comp->isSoundActive(c.sound)) << c.component << " " << c.sound;
  }
  Entity* wind = EntityManager::get().getEntityByName("wind");
  ASSERT_NE(wind, nullptr);
  WindSoundComp* gusts = wind->getComponent<WindSoundComp>();
  ASSERT_NE(gusts, nullptr);
  EXPECT_NE(gusts->slot(0), gusts->slot(1));
  // A gust lasts under two seconds of the mixer's real time, and a frame here can take one
  // or more: the gusts are checked right after the update that starts the next one.
  gusts->update();
  EXPECT_TRUE(sound.findComponent("windSounds")->isSoundActive(gusts->slot(0)));
  EXPECT_TRUE(sound.findComponent("windSounds")->isSoundActive(gusts->slot(1)));
  EXPECT_GE(sound.getSystem().getChannelsPlaying(), 5);
  EXPECT_TRUE(ParticleSystemManager::get().isGroupActive("waterfall_vertical")) << "the water falls with its sound";

  // The characters carry their steps and animation sounds; po, who starts the level, breathes in her idle
  // cycle once it passes 0.3 s.
  ASSERT_NE(sound.findComponent("hunSounds"), nullptr);
  EXPECT_NE(sound.findComponent("hunSounds")->findEntry("hun_left1"), nullptr);
  SoundComp* po = sound.findComponent("poSounds");
  ASSERT_NE(po, nullptr);
  for (int i = 0; i < 60 && !po->isSoundActive("po_breath"); ++i) frame();
  EXPECT_TRUE(po->isSoundActive("po_breath"));

  // The level's unload ends its sound system; the next boot starts a new one.
  const FMOD::System first = sound.getSystem();
  scenes.changeScene(kLevel);
  frame();
  EXPECT_TRUE(sound.isInitialised());
  EXPECT_NE(sound.getSystem(), first);
  EXPECT_FALSE(first.isValid());
}

TEST_F(LevelRun, TheArenaGuardiansWakeFightDieAndEndTheCombat) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  for (int i = 0; i < 3; ++i) frame();
  EntityManager& em = EntityManager::get();
  std::vector<Entity*> guardians;
  for (const char* name : {"guardian_a", "guardian_b"}) {
    Entity* g = em.getEntityByName(name);
    ASSERT_NE(g, nullptr) << name;
    EXPECT_EQ(g->getTag(), "enemy");
    BTGuardian* tree = g->getComponent<BTGuardian>();
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->isActive()) << name << " stands as a statue until woken";
    EXPECT_EQ(tree->getGroupName(), "arena");
    EXPECT_NE(g->getComponent<MeshRenderComp>(), nullptr);
    guardians.push_back(g);
  }
  std::vector<std::string> ended;
  EventDispatcher::get().subscribe("combat_ended", [&](Event& e) { ended.push_back(e.params.get("type", "")); },
                                   listenerKey(&ended));

  // Woken as the arena's firefly or a script wakes them, with the player at the arena's edge behind them.
  Entity* player = em.getEntityByName("player");
  ASSERT_NE(player, nullptr);
  player->findComponent<PhysicBodyComp>()->setPosition(Vector3(0.0f, 1.0f, -35.0f));
  for (Entity* g : guardians) g->enable();
  // Frames four times the usual step: each tree runs every other frame, so a second of its
  // own timers takes two of the level's.
  const float usualStep = GameTimer::get().delta;
  GameTimer::get().delta = 4.0f * usualStep;
  const Vector3 postA = guardians[0]->getPosition();
  std::set<std::string> moves;
  for (int i = 0; i < 45; ++i) {
    frame();
    for (Entity* g : guardians) moves.insert(g->getComponent<AIMovementGuardian>()->getState());
  }
  for (Entity* g : guardians) EXPECT_TRUE(g->getComponent<BTGuardian>()->isActive());
  EXPECT_TRUE(moves.count("rotateToPlayer") || moves.count("run")) << ::testing::PrintToString(moves);
  // They stood facing away from where the player now is: the first has turned or moved since.
  const bool turned = std::fabs(guardians[0]->getTransform()->getFront().z - 1.0f) > 1e-3f;
  const bool moved = guardians[0]->getPosition().distanceXZ(postA) > 0.1f;
  EXPECT_TRUE(turned || moved);

  // The player's blows: 100 each, so the second one kills.
  for (int hit = 0; hit < 2; ++hit) {
    for (Entity* g : guardians) strike(g, 100, Vector3(0, 0, 1), Vector3(0, 1, 2), true);
    for (int i = 0; i < 20; ++i) frame();
  }
  // Each lies still, then goes after three seconds of its own updates.
  for (int i = 0; i < 400 && (guardians[0]->isEnabled() || guardians[1]->isEnabled()); ++i) frame();
  GameTimer::get().delta = usualStep;
  EventDispatcher::get().unsubscribe("combat_ended", listenerKey(&ended));
  for (Entity* g : guardians) {
    EXPECT_FALSE(g->isEnabled()) << g->getName();
    EXPECT_FLOAT_EQ(g->getComponent<BTGuardian>()->getLife(), 0.0f) << g->getName();
  }
  EXPECT_EQ(ended, std::vector<std::string>{"arena"});
}

TEST_F(LevelRun, TheArenasFireflyWakesAGuardianWhenThePlayerStepsOntoItsFloor) {
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(kLevel);
  for (int i = 0; i < 3; ++i) frame();
  EntityManager& entities = EntityManager::get();
  Entity* fly = entities.getEntityByName("firefly0");
  ASSERT_NE(fly, nullptr);
  AIFirefly* firefly = fly->getComponent<AIFirefly>();
  ASSERT_NE(firefly, nullptr);
  EXPECT_EQ(fly->getTag(), "firefly");
  EXPECT_EQ(firefly->getGroup(), "arena");
  EXPECT_EQ(firefly->getPaths().size(), 2u);
  ParticleGroupComp* glow = fly->getComponent<ParticleGroupComp>();
  ASSERT_NE(glow, nullptr);
  EXPECT_TRUE(glow->isPlaying());
  SoundComp* hum = fly->getComponent<SoundComp>();
  ASSERT_NE(hum, nullptr);
  // The script's trail of the player.
  Entity* trail = entities.getEntityByName("player_trail");
  ASSERT_NE(trail, nullptr);
  ASSERT_NE(trail->getComponent<FollowerBehavior>(), nullptr);
  EXPECT_EQ(trail->getComponent<FollowerBehavior>()->getFollowed(), entities.getEntityByName("player")->getTransform());

  // It hovers: a few frames later it is elsewhere, still above its floor.
  const Vector3 before = fly->getPosition();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_GT(fly->getPosition().distance(before), 0.0f);
  EXPECT_EQ(firefly->getState(), "idle");
  EXPECT_TRUE(hum->isActive());
  EXPECT_TRUE(hum->isSoundActive("fireflies")) << "it hums as it hovers";

  // The player set down on the arena floor: the firefly flies into a guardian and wakes it.
  // Game time runs faster so the flight takes fewer of these slow frames.
  struct FastClock {
    FastClock() { GameTimer::get().timeScale = 4.0f; }
    ~FastClock() { GameTimer::get().timeScale = 1.0f; }
  } fast;
  Entity* player = entities.getEntityByName("player");
  ASSERT_NE(player, nullptr);
  player->findComponent<PhysicBodyComp>()->setPosition(Vector3(0.0f, 1.0f, -33.0f));
  for (int i = 0; i < 20 && firefly->getTarget() == nullptr; ++i) frame();
  ASSERT_NE(firefly->getTarget(), nullptr) << firefly->getState();
  EXPECT_EQ(firefly->getTarget()->getTag(), "enemy");
  BTGuardian* woken = firefly->getTarget()->findComponent<BTGuardian>();
  ASSERT_NE(woken, nullptr);
  EXPECT_FALSE(woken->isActive());
  for (int i = 0; i < 300 && !woken->isActive(); ++i) frame();
  EXPECT_TRUE(woken->isActive());
  EXPECT_EQ(firefly->getState(), "inside");
  EXPECT_FALSE(hum->isActive()) << "inside the head its hum is muted";
}

}  // namespace
