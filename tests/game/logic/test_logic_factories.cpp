// The logic controller's entity factories as boot stores them, the level boot
// from the scene manager's current scene, and the script's camera switch.
#include "tests/game/logic/LogicFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "game/core/Application.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityBuilder.h"
#include "game/core/EntityManager.h"
#include "game/core/Game.h"
#include "game/core/SceneDescriptor.h"
#include "game/core/SceneHooks.h"
#include "game/core/SceneManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/TriggerbodyComp.h"

namespace {

// The game's player builder names and tags the entity it is given.
class PlayerBuilder : public EntityBuilder {
 public:
  // Only the start of the entity is overridden. Name and tag are always set to "player", whatever
  // name the factory was asked for, and the player tests rely on this fixed name.
  void beginEntity(Entity* e) override {
    e->setName("player");
    e->setTag("player");
  }
};
// This is the function handed to XMLSceneParser::registerPlayerBuilder. Each call returns a new
// builder, owned by the caller through the unique_ptr.
std::unique_ptr<EntityBuilder> makePlayerBuilder() { return std::unique_ptr<EntityBuilder>(new PlayerBuilder); }

class TestGame : public Game {
 public:
  // The boot is empty, so the Game object serves only to supply a screen size in the camera test.
  void boot() override {}
};

// The setup order matters. The player builder and the logic-entities file are set before
// LogicController::boot(), which stores the factories that createBot uses.
class LogicFactoriesTest : public LogicFixture {
 protected:
  void SetUp() override {
    LogicFixture::SetUp();
    XMLSceneParser::clearBuilders();
    XMLSceneParser::registerPlayerBuilder(&makePlayerBuilder);
    LogicController::get().setLogicEntitiesFile("data/scenes/logicEntities.xml");
    LogicManager::get().boot("testlevel");
    LogicController::get().boot();
  }
  // TearDown restores the default logic-entities file and zeroes the Application globals.
  // Individual tests change them, and these statics outlive each test.
  void TearDown() override {
    EntityManager::get().clear();
    XMLSceneParser::clearBuilders();
    LogicController::get().setLogicEntitiesFile("data/scenes/logicEntities.xml");
    Application::game = nullptr;
    Application::width = 0;
    Application::height = 0;
    LogicFixture::TearDown();
  }
  // Counts the entities with a tag by collecting them into a vector. It shows how many copies of
  // the file's entities exist after each load.
  static int countTagged(const char* tag) {
    std::vector<Entity*> found;
    EntityManager::get().getEntitiesByTag(found, tag);
    return static_cast<int>(found.size());
  }
};

// The Lua comparison expects createBot('player', ...) to return the id of the entity tagged
// "player". Loading the file is also expected to create exactly one "hun" entity and one "po"
// entity.
TEST_F(LogicFactoriesTest, PlayerFactoryReadsTheLogicEntitiesAndKeepsTheFirstPlayer) {
  EXPECT_EQ(eval("SLB.LogicControl.get():createBot('player', 'whatever') == "
                 "SLB.LogicControl.get():getEntityByTag('player'):getId()"),
            "true");
  const Entity* first = EntityManager::get().getEntityByTag("player");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getName(), "player");  // the name given to the factory is not used
  EXPECT_EQ(countTagged("hun"), 1);
  EXPECT_EQ(countTagged("po"), 1);

  // A second call reads the file again; the player found is still the first one.
  const int again = LogicController::get().createBot("player", "other");
  EXPECT_EQ(again, static_cast<int>(first->getId()));
  EXPECT_EQ(countTagged("hun"), 2);
}

TEST_F(LogicFactoriesTest, PlayerFactoryWithoutAPlayerGivesMinusOne) {
  struct Case {
    const char* file;
    bool withPlayerBuilder;
  };
  // There are two ways of having no player. The first case points at another file under the test
  // data and keeps the player builder. The second reads the usual file with no player builder
  // registered. Both expect -1 and no script error.
  for (const Case& c : {Case{"tests/game/logic/data/no_such_entities.xml", true},
                        Case{"data/scenes/logicEntities.xml", false}}) {
    EntityManager::get().clear();
    XMLSceneParser::clearBuilders();
    if (c.withPlayerBuilder) XMLSceneParser::registerPlayerBuilder(&makePlayerBuilder);
    LogicController::get().setLogicEntitiesFile(c.file);
    EXPECT_EQ(LogicController::get().createBot("player", "player"), -1) << c.file;
  }
  EXPECT_EQ(LogicManager::get().getLastError(), "");
}

TEST_F(LogicFactoriesTest, CameraFactoryMakesARegisteredCameraOverTheScreenProportions) {
  struct Case {
    int gameWidth, gameHeight;  // 0: no game object
    int windowWidth, windowHeight;
    float aspect;
  };
  TestGame game;
  // The cases show where the aspect comes from. A game object's screen size (1280/720) takes
  // precedence over the window (800/600). Without a game, the window gives 800/600. With a zero
  // window, the expected aspect is 1.
  for (const Case& c : {Case{1280, 720, 800, 600, 1280.0f / 720.0f}, Case{0, 0, 800, 600, 800.0f / 600.0f},
                        Case{0, 0, 0, 0, 1.0f}}) {
    game.setScreenSize(c.gameWidth, c.gameHeight);
    Application::game = c.gameWidth ? &game : nullptr;
    Application::width = c.windowWidth;
    Application::height = c.windowHeight;
    // Each case gets its own name, so the camera it makes can be told apart; the first case gives
    // "cam1280x800".
    const std::string name = "cam" + std::to_string(c.gameWidth) + "x" + std::to_string(c.windowWidth);
    const int id = LogicController::get().createBot("camera", name);
    ASSERT_GE(id, 0);
    // createBot returns an int while the entity manager takes an unsigned id, so the id is checked
    // to be non-negative before the cast.
    Entity* camera = EntityManager::get().getEntityById(static_cast<unsigned>(id));
    ASSERT_NE(camera, nullptr) << "the camera is registered";
    EXPECT_EQ(camera->getName(), name);
    EXPECT_EQ(camera->getTag(), "camera");
    const CameraComp* lens = camera->getComponent<CameraComp>();
    ASSERT_NE(lens, nullptr);
    // Every lens value except aspect is expected to be the same in all three cases.
    EXPECT_FLOAT_EQ(lens->fov, 1.2217305f);
    EXPECT_FLOAT_EQ(lens->aspect, c.aspect);
    EXPECT_FLOAT_EQ(lens->znear, 0.1f);
    EXPECT_FLOAT_EQ(lens->zfar, 5000.0f);
  }
  // The same name twice gives a second entity; lookups by name find the first.
  const int first = LogicController::get().createBot("camera", "dup");
  const int second = LogicController::get().createBot("camera", "dup");
  EXPECT_NE(first, second);
  EXPECT_EQ(LogicController::get().getEntityId("dup"), first);
}

TEST_F(LogicFactoriesTest, TriggerFactoryMakesARegisteredTriggerOfTheName) {
  // The trigger factory is expected to name the entity after its argument, initialise it, and give
  // it both a trigger body and a collider.
  const int id = LogicController::get().createBot("trigger", "gate");
  ASSERT_GE(id, 0);
  Entity* made = LogicController::get().getEntityById(id);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getName(), "gate");
  EXPECT_TRUE(made->isInitialised());
  EXPECT_NE(made->getComponent<TriggerbodyComp>(), nullptr);
  EXPECT_NE(made->getComponent<ColliderComp>(), nullptr);
}

TEST_F(LogicFactoriesTest, TypesWithoutAFactoryAreReportedAndGiveMinusOne) {
  // Neither type has a factory. Before each type, the captured log lines are cleared and
  // Log::resetOnce is called, so the single line about that type is counted on its own.
  for (const char* type : {"entityFollower", "dragon"}) {
    logLines().clear();
    Log::resetOnce();
    EXPECT_EQ(eval(std::string("SLB.LogicControl.get():createBot('") + type + "', 'n')"), "-1") << type;
    ASSERT_EQ(logLines().size(), 1u) << type;
    EXPECT_NE(logLines()[0].find(std::string("no factory makes entities of type \"") + type + "\""),
              std::string::npos)
        << logLines()[0];
  }
  // An unknown type is only logged and is not a script error, so getLastError stays empty.
  EXPECT_EQ(LogicManager::get().getLastError(), "");
}

TEST_F(LogicFactoriesTest, ClearDropsTheFactoriesAndBootStoresThemAgain) {
  LogicController& lc = LogicController::get();
  // After clear(), the camera factory is gone and createBot gives -1. Calling boot() alone brings
  // it back.
  lc.clear();
  EXPECT_EQ(lc.createBot("camera", "c1"), -1);
  lc.boot();
  EXPECT_GE(lc.createBot("camera", "c1"), 0);
}

// The scene's boot runs the level host through the hooks, as the game wires it.
class BootingHooks : public SceneHooks {
 public:
  // Captures the scene name that is current when the level boots, then runs onBoot as the game's
  // hook does. This lets the test see which level was loaded.
  void levelBoot() override {
    sceneNameAtBoot = SceneManager::get().getCurrentSceneName();
    LogicManager::get().onBoot();
  }
  // Records each requested camera name and reports success. This list is the only place the test
  // observes the camera switch.
  bool levelSetCamera(const std::string& name) override {
    cameras.push_back(name);
    return true;
  }
  std::string sceneNameAtBoot;
  std::vector<std::string> cameras;
};

TEST_F(LogicFactoriesTest, BootsTheCurrentSceneAndSwitchesItsCamera) {
  BootingHooks hooks;
  // The hooks are installed before the scene change, so the levelBoot that the change triggers
  // reaches this object.
  SceneHooks::set(&hooks);
  SceneManager& scenes = SceneManager::get();
  scenes.init();
  // The new scene's index equals the count taken before adding it, so changeScene selects exactly
  // the added "testlevel".
  const int index = scenes.getSceneCount();
  scenes.addScene(SceneDescriptor("testlevel", true));
  // After the change, runs is expected to be 1, not 42. from_file is expected to be "level", which
  // shows that the level file ran once in a new state.
  LogicManager::get().doString("runs = 41");  // a fresh state forgets this
  scenes.changeScene(index);
  scenes.update();
  EXPECT_EQ(hooks.sceneNameAtBoot, "testlevel");
  EXPECT_EQ(eval("runs"), "1");
  EXPECT_EQ(eval("from_file"), "level");

  LogicController& lc = LogicController::get();
  lc.createBot("camera", "shot");
  struct Case {
    bool cascade;
    const char* name;
    std::vector<std::string> cameras;
  };
  // An unknown camera name gives no hook call. A known name calls the hook directly, or, when on
  // the cascade, only after the one-second wait has passed.
  for (const Case& c : {Case{false, "nobody", {}}, Case{false, "shot", {"shot"}}, Case{true, "shot", {"shot"}}}) {
    hooks.cameras.clear();
    lc.resetCascade();
    lc.executeOnCascade = c.cascade;
    if (c.cascade) lc.wait(1.0f);  // the switch waits its turn
    lc.changeActualCameraTo(c.name);
    if (c.cascade) {
      EXPECT_TRUE(hooks.cameras.empty());
      lc.stepCascade(1.0f);  // the wait ends
      lc.stepCascade(0.0f);  // the recorded text runs
    }
    EXPECT_EQ(hooks.cameras, c.cameras) << c.name << " cascade " << c.cascade;
  }
  // The cascade flag and queue are reset so they don't carry into later tests. Then the scene
  // manager is shut down and the hooks pointer cleared, the reverse of setup.
  lc.executeOnCascade = false;
  lc.resetCascade();
  EXPECT_EQ(LogicManager::get().getLastError(), "");
  scenes.shutdown();
  SceneHooks::set(nullptr);
}

}  // namespace

namespace {

// A level scene named "testlevel" made current through the scene manager.
class LogicSceneCameraTest : public LogicFactoriesTest {
 protected:
  // hooks is a member, so it lives as long as the scene manager that calls it. lc is defined as a
  // script global for the test chunks.
  void SetUp() override {
    LogicFactoriesTest::SetUp();
    enterTestLevel(&hooks);
    ASSERT_TRUE(LogicManager::get().doString("SLB.using(SLB) lc = LogicControl.get()"));
  }
  // Cascade state, the scene manager and the hooks pointer are undone before the base TearDown
  // clears entities and builders.
  void TearDown() override {
    LogicController::get().executeOnCascade = false;
    LogicController::get().resetCascade();
    SceneManager::get().shutdown();
    SceneHooks::set(nullptr);
    LogicFactoriesTest::TearDown();
  }
  static Entity* add(const char* name, const char* tag, Vector3 at) {
    Entity* e = new Entity();
    e->setName(name);
    e->setTag(tag);
    e->getTransform()->setPosition(at);
    EntityManager::get().addEntity(e);
    return e;
  }
  BootingHooks hooks;
};

// The main camera is at (0,3,-4) and the hero at (0,3,0), so the hero lies 4 units straight ahead
// along +z at the same height. The follow camera is therefore expected at the main camera's
// position, with front.z close to 1.
TEST_F(LogicSceneCameraTest, FollowCameraLooksFromTheMainCameraAtItsTarget) {
  add("main", "mainCamera", {0, 3, -4});
  add("hero", "player", {0, 3, 0});
  struct Case {
    const char* code;
    const char* made;  // the camera entity made, or null
  };
  for (const Case& c : {Case{"lc:activateFollowCamera('lost', 'nobody', 1)", nullptr},
                        Case{"lc:activateFollowCamera('cine', 'hero', 1)", "cine"}}) {
    hooks.cameras.clear();
    ASSERT_TRUE(LogicManager::get().doString(c.code)) << LogicManager::get().getLastError();
    // An unknown target is expected to create no camera entity and no camera switch.
    if (!c.made) {
      EXPECT_EQ(LogicController::get().getEntityId("lost"), -1);
      EXPECT_TRUE(hooks.cameras.empty());
      continue;
    }
    Entity* camera = EntityManager::get().getEntityByName(c.made);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getTag(), "camera");
    EXPECT_EQ(camera->getTransform()->getPosition(), Vector3(0, 3, -4));
    const CameraComp* lens = camera->getComponent<CameraComp>();
    ASSERT_NE(lens, nullptr);
    EXPECT_NEAR(lens->front.z, 1.0f, 1e-5f);  // towards the hero
    EXPECT_EQ(hooks.cameras, std::vector<std::string>{c.made});
  }
}

// The first camera holds the cascade for 2 seconds. After 1.9 seconds plus a zero step, both
// entries remain. The extra 0.1 reaches 2 and removes the first entry, and the next step runs the
// second camera.
TEST_F(LogicSceneCameraTest, FollowCameraHoldsTheCascadeForItsSeconds) {
  add("main", "mainCamera", {0, 0, -4});
  add("hero", "player", {0, 0, 0});
  LogicController& lc = LogicController::get();
  ASSERT_TRUE(LogicManager::get().doString(
      "lc.executeOnCascade = true\n"
      "lc:activateFollowCamera('first', 'hero', 2)\n"
      "lc:activateFollowCamera('second', 'hero', 0.5)"));
  ASSERT_EQ(lc.getCascade().size(), 2u);
  // The recorded text quotes the string arguments and keeps the seconds as they were written in
  // the call.
  EXPECT_EQ(lc.getCascade()[0].text, "activateFollowCamera(\"first\",\"hero\",2)");
  EXPECT_EQ(hooks.cameras, std::vector<std::string>{"first"});  // the head acts at once
  lc.stepCascade(1.9f);
  lc.stepCascade(0.0f);
  EXPECT_EQ(lc.getCascade().size(), 2u) << "still within the first one's seconds";
  lc.stepCascade(0.1f);  // two seconds: the first is removed
  lc.stepCascade(0.0f);  // the second runs
  EXPECT_EQ(hooks.cameras, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(LogicManager::get().getLastError(), "");
}

}  // namespace
