// The camera and level-control templates, loaded from one scene: what each
// object becomes (components, tag, lens), and the mask manager's pass over the
// masks once the scene has loaded.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/DemoSceneVictoryCondComp.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/CheckpointComp.h"
#include "game/gameplay/GameHandler.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/MaskGlowReactor.h"
#include "game/gameplay/MaskManager.h"
#include "game/gameplay/MirrorManager.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/gameplay/WispsComp.h"
#include "game/gameplay/cameras/CinematicCameraControllerComp.h"
#include "game/gameplay/cameras/CollisionCameraComponent.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/sound/FlashEyesSoundManager.h"
#include "game/sound/SoundComp.h"

namespace {

// Degrees-to-radians factor, pi / 180, used to compare each lens's fov with the degrees written in
// its row.
constexpr float kDeg = 0.017453292f;

// Fixture for the camera and level-control templates. Teardown clears the gameplay, AI and entity
// managers so nothing registered during one test survives into the next.
class LevelControlTemplates : public ::testing::Test {
 protected:
  void SetUp() override { registerSceneBuilders(); }
  void TearDown() override {
    GameplayManager::get().clear();
    AIManager::get().clear();
    EntityManager::get().clear();
  }
  // Wraps the given objects in a scene root, so each test lists only its obj elements.
  static void parse(const std::string& objects) {
    XMLSceneParser parser;
    std::istringstream in("<scene>" + objects + "</scene>");
    ASSERT_TRUE(parser.xmlParseStream(in, "scene"));
    EntityManager::get().findPlayer();  // initialises what the scene made, as a level load does
  }
  static Entity* named(const char* name) { return EntityManager::get().getEntityByName(name); }
  // Lists the components' type names in the order the entity holds them, so rows check attach
  // order as well as presence.
  static std::vector<std::string> componentNames(const Entity* e) {
    std::vector<std::string> names;
    for (const Component* c : e->getComponents()) names.push_back(c->getTypeName());
    return names;
  }
};

// Every template is parsed into one scene. Each row then names the entity to find, its tag, its
// exact component list, and for cameras the lens in degrees with its planes.
TEST_F(LevelControlTemplates, EachTemplateBuildsItsComponentsTagAndLens) {
  parse(
      "<obj template=\"mainCamera\" name=\"anything\"/>"
      "<obj template=\"camera\" name=\"fixed\"><transform transform=\"1 0 0 0 1 0 0 0 1 0 2 0\"/>"
      "<properties fov=\"45\" near=\"2\" far=\"50\"/></obj>"
      "<obj template=\"camera_rigidanim\" name=\"lens45\"><properties fov=\"45\" near=\"2\" far=\"50\"/></obj>"
      "<obj template=\"camera_rigidanim\" name=\"arena_camera\"/>"
      "<obj template=\"eventMonitor\" name=\"monitor\"/>"
      "<obj template=\"victory_condition\" name=\"victory\"/>"
      "<obj template=\"wisps\" name=\"wisps\"/>"
      "<obj template=\"mask_manager\" name=\"masks\"/>"
      "<obj template=\"game_handler\" name=\"handler\"/>"
      "<obj template=\"mirror_manager\" name=\"mirrors\"/>"
      "<obj template=\"checkpoint\" name=\"check\"/>");
  // mainCamera is listed by the name the template gives it, not by the scene's anything. The
  // properties for fixed ask for fov 45, near 2 and far 50, yet its row expects 60, 1 and 500,
  // while lens45 with the same properties gets them back. So the camera template keeps its own
  // lens and camera_rigidanim takes the scene's. arena_camera has no properties and expects 70, 1
  // and 5000.
  struct Row {
    const char* name;
    const char* tag;
    std::vector<std::string> components;
    float fovDegrees;  // 0: no camera
    float znear, zfar;
  } rows[] = {
      {"mainCamera", "mainCamera",
       {"TransformComp", "ThirdPCameraController", "CameraComp", "CollisionCameraComponent", "SoundComp"}, 70, 0.1f, 180},
      {"fixed", "camera", {"TransformComp", "CameraComp", "CollisionCameraComponent"}, 60, 1, 500},
      {"lens45", "camera", {"TransformComp", "CameraComp", "CinematicCameraControllerComp", "RigidAnimationComp"}, 45, 2,
       50},
      {"arena_camera", "camera",
       {"TransformComp", "CameraComp", "CinematicCameraControllerComp", "RigidAnimationComp"}, 70, 1, 5000},
      {"monitor", "eventMonitor", {"TransformComp"}, 0, 0, 0},
      {"victory", "victoryCondition", {"TransformComp", "DemoSceneVictoryCondComp"}, 0, 0, 0},
      {"wisps", "wispsController", {"TransformComp", "WispsComp", "SoundComp"}, 0, 0, 0},
      {"masks", "mask_manager", {"TransformComp", "MaskManager", "FlashEyesSoundManager"}, 0, 0, 0},
      {"handler", "game_handler", {"TransformComp", "GameHandler"}, 0, 0, 0},
      {"mirrors", "mirror_manager", {"TransformComp", "MirrorManager"}, 0, 0, 0},
      {"check", "checkpoint", {"TransformComp", "CheckpointComp"}, 0, 0, 0},
  };
  for (const Row& r : rows) {
    const Entity* e = named(r.name);
    ASSERT_NE(e, nullptr) << r.name;
    EXPECT_EQ(e->getTag(), r.tag) << r.name;
    EXPECT_EQ(componentNames(e), r.components) << r.name;
    const CameraComp* lens = e->getComponent<CameraComp>();
    // Rows with fov 0 stop after the tag and component checks, so their lens fields are never
    // read.
    if (r.fovDegrees == 0.0f) continue;
    ASSERT_NE(lens, nullptr) << r.name;
    // The lens holds fov in radians, so 45 degrees times kDeg is about 0.7854.
    EXPECT_NEAR(lens->fov, r.fovDegrees * kDeg, 1e-5f) << r.name;
    EXPECT_FLOAT_EQ(lens->znear, r.znear) << r.name;
    EXPECT_FLOAT_EQ(lens->zfar, r.zfar) << r.name;
  }
  // The lens of the fixed camera looks along its entity's front from where it stands.
  EXPECT_EQ(named("fixed")->getComponent<CameraComp>()->getPosition(), Vector3(0, 2, 0));
  // With the identity rotation in its transform, the camera's front is the +z axis.
  EXPECT_NEAR(named("fixed")->getComponent<CameraComp>()->front.z, 1.0f, 1e-6f);
  // The rigid-animated camera waits for a script to play its keyframes (named after it).
  const RigidAnimationComp* track = named("arena_camera")->getComponent<RigidAnimationComp>();
  // The keyframes are loaded, with a positive duration, but nothing plays them yet.
  EXPECT_FALSE(track->isPlaying());
  // The failure message names the keyframe file expected to supply the duration.
  EXPECT_GT(track->getTrack().duration, 0.0f) << "data/animation/rigid/arena_camera.xml";
  // The cinematic controller stays idle while the track is not playing.
  EXPECT_EQ(named("arena_camera")->getComponent<CinematicCameraControllerComp>()->getState(), "idle");
  const SoundComp* cues = named("mainCamera")->getComponent<SoundComp>();
  EXPECT_EQ(cues->getName(), "mainCameraSound");
  // The main camera's sound component carries seven entries.
  EXPECT_EQ(cues->getEntries().size(), 7u);
  EXPECT_EQ(named("wisps")->getComponent<SoundComp>()->getName(), "WispsSoundController");
  EXPECT_NE(named("wisps")->getComponent<SoundComp>()->findEntry("fadeout_shadow"), nullptr);
  EXPECT_EQ(named("masks")->getComponent<FlashEyesSoundManager>()->getName(), "maskManagerSound");
}

// The scene has a mask manager and five atrezzo props whose names do or do not contain maskpo or
// maskhun, and the manager equips masks by those names.
TEST_F(LevelControlTemplates, TheMaskManagerEquipsMasksByNameAndStopsAListAtAnEquippedOne) {
  parse(
      "<obj template=\"mask_manager\" name=\"masks\"/>"
      "<obj template=\"atrezzo\" name=\"maskpo1\"/><obj template=\"atrezzo\" name=\"mask_po\"/>"
      "<obj template=\"atrezzo\" name=\"old_maskpo2\"/>"
      "<obj template=\"atrezzo\" name=\"maskhun1\"/><obj template=\"atrezzo\" name=\"maskhun2\"/>");
  // The first maskhun is already equipped: the rest of its list is left alone.
  MaskGlowReactor* earlier = new MaskGlowReactor;
  // Added before onSceneLoaded runs, so the manager finds this reactor already in place.
  named("maskhun1")->addComponent(earlier);
  // Called directly here; it attaches reactors to the matching masks and retags them.
  named("masks")->getComponent<MaskManager>()->onSceneLoaded();
  // mask_po is left alone because it lacks the substring maskpo. maskhun1 keeps its hand-added
  // reactor and its atrezzo tag, since the manager only retags masks it equips itself.
  struct Row {
    const char* name;
    bool equipped;
    const char* tag;
  } rows[] = {{"maskpo1", true, "mask_glow_reactor"},
              {"old_maskpo2", true, "mask_glow_reactor"},  // the name contains "maskpo"
              {"mask_po", false, "atrezzo"},
              {"maskhun1", true, "atrezzo"},
              {"maskhun2", false, "atrezzo"}};
  for (const Row& r : rows) {
    const MaskGlowReactor* reactor = named(r.name)->findComponent<MaskGlowReactor>();
    // Compared as a boolean, so one row form covers both equipped and unequipped masks.
    EXPECT_EQ(reactor != nullptr, r.equipped) << r.name;
    EXPECT_EQ(named(r.name)->getTag(), r.tag) << r.name;
    // The hand-added reactor is default-built, so only reactors attached by the manager are
    // checked for controller, state and tuning file.
    if (reactor != nullptr && reactor != earlier) {
      EXPECT_EQ(reactor->controllerName, "mask_controller") << r.name;
      EXPECT_EQ(reactor->getState(), "idleState") << r.name;
      EXPECT_EQ(reactor->tuningFile(), "data/gameplay/mask_controller.xml");
    }
  }
}

}  // namespace
