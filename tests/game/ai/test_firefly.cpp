// The firefly: its idle paths read from the spline folder, and the walk of a
// level's arena under a scripted clock: the player steps onto the floor, the
// firefly claims and wakes the dormant guardians one after another, is spat
// out by a ragdolled one, and flies off when none is left. Real Bullet world
// (the floor is found by a sweep, the player's touch by the contact events);
// the guardians are recording stand-ins that only note their waking.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/ai/AIFirefly.h"
#include "game/ai/AIManager.h"
#include "game/ai/BTGuardian.h"
#include "game/animation/SplineComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "tests/game/physics/PhysicsFixture.h"

namespace {

std::vector<std::string> g_debugLines;

void captureDebug(LogLevel level, const char* text) {
  if (level == LogLevel::Debugger) g_debugLines.push_back(text);
}

// A guardian that only records its waking: the firefly's side of the hand-over.
class RecordingGuardian : public BTGuardian {
 public:
  void activate() override {
    Component::activate();
    ++wakings;
  }
  int wakings = 0;
};

// A scratch folder with its own data/splines/, made the working folder for the test.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/nerith_firefly_XXXXXX";
    path_ = mkdtemp(pattern);
    repo_ = std::filesystem::current_path().string();
    std::filesystem::create_directories(path_ + "/data/splines");
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "chdir " << path_;
  }
  ~ScratchFolder() {
    if (chdir(repo_.c_str()) != 0) ADD_FAILURE() << "chdir back";
    std::filesystem::remove_all(path_);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/data/splines/" + name) << text;
  }
  const std::string& repo() const { return repo_; }

 private:
  std::string path_;
  std::string repo_;
};

// A binary fraction, so the scripted clock sums exactly: 8 frames are 1.0 s.
constexpr float kStep = 0.125f;
const Vector3 kHome(0.0f, 3.0f, 0.0f);

class FireflyTest : public PhysicsFixture {
 protected:
  void SetUp() override {
    PhysicsFixture::SetUp();
    g_debugLines.clear();
    previousSink_ = Log::setSink(&captureDebug);
    EventDispatcher::get().clear();
    AIManager::get().clear();
    GameTimer::get().delta = kStep;
  }
  void TearDown() override {
    EntityManager::get().clear();
    EventDispatcher::get().clear();
    AIManager::get().clear();
    PhysicsFixture::TearDown();
    Log::setSink(previousSink_);
  }

  /// The arena floor (its top at y = 0) that names the group.
  Entity* addArena() { return addBox("arena", Vector3(0, -0.5f, 0), Vector3(10, 0.5f, 10), 0.0f)->getOwner(); }

  /// A firefly at home, built as its template does (without glow and sound), level loaded.
  AIFirefly* addFirefly(const std::string& name, const Vector3& at = kHome) {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag("firefly");
    e->setPosition(at);
    auto* firefly = new AIFirefly;
    e->addComponent(firefly);
    EntityManager::get().addEntity(e);
    e->init();
    return firefly;
  }
  /// A dormant guardian of the group, as its builder leaves it: the tree switched off.
  RecordingGuardian* addGuardian(const std::string& name, const std::string& group, const Vector3& at) {
    Entity* e = new Entity;
    e->setName(name);
    e->setTag("enemy");
    e->setPosition(at);
    auto* tree = new RecordingGuardian;
    tree->groupName = group;
    e->addComponent<BTGuardian>(tree);
    tree->deactivate();
    EntityManager::get().addEntity(e);
    return tree;
  }
  static void sendLoaded() {
    Event loaded(EventNames::SCENE_LOADED);
    EventDispatcher::get().sendEvent(loaded);
  }
  static void sendAbout(const std::string& name, Entity* enemy) {
    Event event(name);
    event.params["target"] = enemy;
    EventDispatcher::get().sendEvent(event);
  }
  /// Updates the firefly until it leaves the state (at most limit frames); the frames run.
  static int framesIn(AIFirefly* firefly, const std::string& state, int limit = 200) {
    int n = 0;
    while (firefly->getState() == state && n < limit) {
      firefly->update();
      ++n;
    }
    return n;
  }
  /// Updates the firefly until it reaches the state (at most limit frames).
  static bool runUntil(AIFirefly* firefly, const std::string& state, int limit = 200) {
    for (int n = 0; n < limit && firefly->getState() != state; ++n) firefly->update();
    return firefly->getState() == state;
  }
  /// The player's capsule dropped onto the floor: the contact events wake the firefly.
  void dropPlayerOnto(const Vector3& at) {
    addCharacter("player", at);
    frames(30);
  }

  Log::Sink previousSink_ = nullptr;
};

// ---------------------------------------------------------------- idle paths

TEST_F(FireflyTest, LoadsEveryFileBeginningWithFireflyAsAPath) {
  ScratchFolder scratch;
  // Document order, nested vertices included, missing coordinates read as 0.
  scratch.write("firefly_a.xml",
                "<path><vertex x='1' y='2' z='3'/><group><vertex x='4' z='5'><vertex y='6'/></vertex></group></path>");
  scratch.write("Firefly_b.xml", "<path><vertex x='9'/></path>");  // capital F: not a firefly path
  scratch.write("other.xml", "<path><vertex x='9'/></path>");
  // Broken after two points: the two stay, and the reader's error is printed.
  scratch.write("firefly_broken.xml", "<path><vertex x='7'/><vertex x='8'/><vertex");
  std::filesystem::create_directories("data/splines/firefly_folder");

  AIFirefly firefly;
  ASSERT_EQ(firefly.loadPaths(), 2u);
  const SplineComp& good = *firefly.getPaths()[0];  // listed by name: "firefly_a" before "firefly_broken"
  const std::vector<Vector3> expected = {{1, 2, 3}, {4, 0, 5}, {0, 6, 0}};
  ASSERT_EQ(good.getPointCount(), expected.size());
  for (uint32_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(good.getPoint(i).x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(good.getPoint(i).y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(good.getPoint(i).z, expected[i].z) << i;
  }
  const SplineComp& broken = *firefly.getPaths()[1];
  ASSERT_EQ(broken.getPointCount(), 2u);
  EXPECT_FLOAT_EQ(broken.getPoint(1).x, 8.0f);
  ASSERT_EQ(g_debugLines.size(), 1u);
  EXPECT_EQ(g_debugLines[0].rfind("XML parser failed ", 0), 0u) << g_debugLines[0];
  EXPECT_NE(g_debugLines[0].find("firefly_broken.xml"), std::string::npos) << g_debugLines[0];
}

TEST_F(FireflyTest, AMissingFolderLoadsNothingAndSaysSo) {
  AIFirefly firefly;
  EXPECT_EQ(firefly.loadPaths("/nonexistent/splines/"), 0u);
  ASSERT_EQ(g_debugLines.size(), 1u);
  EXPECT_EQ(g_debugLines[0], "Error open dir //nonexistent/splines/\n");
}

TEST_F(FireflyTest, TheShippedPathsAreLoops) {
  AIFirefly firefly;
  ASSERT_GE(firefly.loadPaths(), 1u);  // the repository's data/splines/
  for (const SplineComp* path : firefly.getPaths()) EXPECT_GE(path->getPointCount(), 4u);
  EXPECT_TRUE(g_debugLines.empty());
}

TEST_F(FireflyTest, IdlesAlongItsPathAroundHome) {
  ScratchFolder scratch;
  scratch.write("firefly_ring.xml",
                "<p><vertex x='1'/><vertex z='1'/><vertex x='-1'/><vertex z='-1'/></p>");
  AIFirefly* firefly = addFirefly("firefly0");
  sendLoaded();  // no floor below: a path is drawn, and there is only one
  ASSERT_EQ(firefly->getPaths().size(), 1u);
  EXPECT_TRUE(firefly->getGroup().empty());
  Vector3 lowest(100, 100, 100), highest(-100, -100, -100);
  for (int i = 0; i < 60; ++i) {  // 7.5 s: a whole lap of four points at 1.5 s a segment
    firefly->update();
    const Vector3 p = firefly->getOwner()->getPosition();
    EXPECT_NEAR(p.y, kHome.y, 1e-4f);
    EXPECT_LE(p.distanceXZ(kHome), 1.5f);
    lowest = Vector3(std::min(lowest.x, p.x), 0, std::min(lowest.z, p.z));
    highest = Vector3(std::max(highest.x, p.x), 0, std::max(highest.z, p.z));
  }
  // It went round: both sides of home on both axes.
  EXPECT_LT(lowest.x, -0.5f);
  EXPECT_GT(highest.x, 0.5f);
  EXPECT_LT(lowest.z, -0.5f);
  EXPECT_GT(highest.z, 0.5f);
  EXPECT_EQ(firefly->getState(), "idle");
}

TEST_F(FireflyTest, WithoutPathFilesItStaysAtHome) {
  ScratchFolder scratch;  // an empty data/splines/
  AIFirefly* firefly = addFirefly("firefly0");
  sendLoaded();  // would draw a path index out of zero paths
  EXPECT_TRUE(firefly->getPaths().empty());
  for (int i = 0; i < 100; ++i) firefly->update();
  const Vector3 p = firefly->getOwner()->getPosition();
  EXPECT_FLOAT_EQ(p.distance(kHome), 0.0f);
  EXPECT_EQ(firefly->getState(), "idle");
}

// ------------------------------------------------------- the arena's sequence

TEST_F(FireflyTest, WakesTheArenasGuardiansOneAfterAnotherThenFliesOff) {
  ScratchFolder scratch;
  Entity* arena = addArena();
  AIFirefly* firefly = addFirefly("firefly0");
  RecordingGuardian* near = addGuardian("guardian_a", "arena", Vector3(3, 0, 0));
  RecordingGuardian* far = addGuardian("guardian_b", "arena", Vector3(-6, 0, 2));
  RecordingGuardian* stranger = addGuardian("elsewhere", "other_floor", Vector3(1, 0, 0));
  RecordingGuardian* remote = addGuardian("remote", "arena", Vector3(60, 0, 0));
  sendLoaded();
  EXPECT_EQ(firefly->getGroup(), "arena");

  // Something other than the player touching the floor does not wake it; the player does.
  addBox("crate", Vector3(2, 0.6f, 2), Vector3(0.5f, 0.5f, 0.5f), 1.0f);
  frames(30);
  EXPECT_EQ(firefly->getState(), "idle");
  dropPlayerOnto(Vector3(-2, 1.5f, -2));
  ASSERT_EQ(firefly->getState(), "selectEnemy");

  // The nearest dormant guardian of its own arena is claimed under the firefly's name.
  firefly->update();
  EXPECT_EQ(firefly->getTarget(), near->getOwner());
  EXPECT_EQ(AIManager::get().getAttackSlot("firefly0"), static_cast<int>(near->getOwnerId()));
  EXPECT_EQ(firefly->getState(), "calculatePoints");
  firefly->update();
  ASSERT_EQ(firefly->getState(), "movingToEnemy");

  // The flight through the control points lasts 1.0 s, then it closes in on the head.
  EXPECT_EQ(framesIn(firefly, "movingToEnemy"), 8);  // 1.0 s: seven frames of flight, the eighth hands over
  EXPECT_EQ(firefly->getState(), "movingToInside");
  const int closing = framesIn(firefly, "movingToInside");
  EXPECT_LE(closing, 15);
  EXPECT_EQ(firefly->getState(), "activateEnemy");
  EXPECT_EQ(near->wakings, 0);
  firefly->update();
  EXPECT_EQ(near->wakings, 1);
  EXPECT_TRUE(near->isActive());
  EXPECT_EQ(firefly->getState(), "inside");

  // Inside, it rides along with the guardian's head.
  near->getOwner()->setPosition(Vector3(4, 0, 1));
  firefly->update();
  EXPECT_FLOAT_EQ(firefly->getOwner()->getPosition().distance(Vector3(4, 0, 1)), 0.0f);

  // The guardian dies: on to the next dormant one of the arena.
  near->life = 0.0f;
  firefly->update();
  EXPECT_EQ(firefly->getState(), "selectEnemy");
  ASSERT_TRUE(runUntil(firefly, "inside"));
  EXPECT_EQ(firefly->getTarget(), far->getOwner());
  EXPECT_EQ(far->wakings, 1);
  EXPECT_EQ(AIManager::get().getAttackSlot("firefly0"), static_cast<int>(far->getOwnerId()));

  // The last one starts dying: nothing dormant is left within reach, so it flies off.
  sendAbout(EventNames::ENEMY_START_DYING, far->getOwner());
  EXPECT_EQ(firefly->getState(), "selectEnemy");
  firefly->update();
  EXPECT_EQ(firefly->getState(), "selectDir");
  firefly->update();
  EXPECT_EQ(firefly->getState(), "runAway");
  EXPECT_NEAR(firefly->getRunDirection().length(), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(firefly->getRunDirection().y, 0.0f);
  const Vector3 leaving = firefly->getOwner()->getPosition();
  EXPECT_EQ(framesIn(firefly, "runAway", 39), 39);
  EXPECT_TRUE(firefly->getOwner()->isEnabled());
  firefly->update();  // the fortieth frame: 5.0 s
  EXPECT_FALSE(firefly->getOwner()->isEnabled());
  EXPECT_NEAR(firefly->getOwner()->getPosition().distance(leaving), 4.0f, 1e-3f);  // 0.1 a frame
  EXPECT_EQ(AIManager::get().getAttackSlot("firefly0"), -1);
  EXPECT_EQ(stranger->wakings + remote->wakings, 0);

  // A reset brings it back home, enabled and idle, with the fireflies' claims released.
  AIManager::get().attackSlots["firefly1"] = 7;
  firefly->getOwner()->onSceneReset();
  EXPECT_TRUE(firefly->getOwner()->isEnabled());
  EXPECT_EQ(firefly->getState(), "idle");
  EXPECT_EQ(firefly->getTarget(), nullptr);
  EXPECT_FLOAT_EQ(firefly->getOwner()->getPosition().distance(kHome), 0.0f);
  EXPECT_EQ(AIManager::get().getAttackSlot("firefly1"), -1);
  (void)arena;
}

TEST_F(FireflyTest, LeavesAGuardianClaimedByAnotherFireflyAlone) {
  ScratchFolder scratch;
  AIFirefly* firefly = addFirefly("firefly0");
  addFirefly("firefly1", Vector3(20, 3, 0));
  RecordingGuardian* guardian = addGuardian("guardian_a", "arena", Vector3(3, 0, 0));
  firefly->setGroup("arena", Vector3());
  AIManager::get().attackSlots["firefly1"] = static_cast<int>(guardian->getOwnerId());
  firefly->requestState("selectEnemy");
  for (int i = 0; i < 10; ++i) firefly->update();
  EXPECT_EQ(firefly->getState(), "selectEnemy");
  EXPECT_EQ(firefly->getTarget(), nullptr);
  // The other firefly lets go: now it is ours.
  AIManager::get().attackSlots["firefly1"] = -1;
  firefly->update();
  EXPECT_EQ(firefly->getTarget(), guardian->getOwner());
}

TEST_F(FireflyTest, AGuardianWokenOnTheWayIsLeftForTheNextDormantOne) {
  ScratchFolder scratch;
  AIFirefly* firefly = addFirefly("firefly0");
  RecordingGuardian* first = addGuardian("guardian_a", "arena", Vector3(3, 0, 0));
  RecordingGuardian* second = addGuardian("guardian_b", "arena", Vector3(8, 0, 0));
  firefly->setGroup("arena", Vector3());
  firefly->requestState("selectEnemy");
  ASSERT_TRUE(runUntil(firefly, "movingToEnemy"));
  firefly->update();
  first->getOwner()->enable();  // a script woke it
  firefly->update();
  EXPECT_EQ(firefly->getState(), "selectEnemy");
  ASSERT_TRUE(runUntil(firefly, "inside"));
  EXPECT_EQ(firefly->getTarget(), second->getOwner());
  EXPECT_EQ(second->wakings, 1);
}

TEST_F(FireflyTest, IsSpatOutByARagdolledGuardianAndAbandonsOneThatFellOffTheArena) {
  ScratchFolder scratch;
  AIFirefly* firefly = addFirefly("firefly0");
  RecordingGuardian* guardian = addGuardian("guardian_a", "arena", Vector3(3, 0, 0));
  firefly->setGroup("arena", Vector3(0, -0.5f, 0));
  firefly->requestState("selectEnemy");
  ASSERT_TRUE(runUntil(firefly, "inside"));

  // Events about other entities, or with a "target" of another type, change nothing.
  Entity other;
  sendAbout(EventNames::ENEMY_ON_RAGDOLL, &other);
  Event scripted(EventNames::ENEMY_ON_RAGDOLL);
  scripted.params["target"] = 3;
  EventDispatcher::get().sendEvent(scripted);
  EXPECT_EQ(firefly->getState(), "inside");

  sendAbout(EventNames::ENEMY_ON_RAGDOLL, guardian->getOwner());
  EXPECT_EQ(firefly->getState(), "spitFirefly");
  EXPECT_EQ(framesIn(firefly, "spitFirefly"), 4);  // 0.5 s
  EXPECT_EQ(firefly->getState(), "navigateToEnemySmashed");
  firefly->update();
  EXPECT_EQ(firefly->getState(), "navigateToEnemySmashed");  // the body is still on the arena
  guardian->getOwner()->setPosition(Vector3(3, -2.6f, 0));   // 2.1 below the floor
  firefly->update();
  EXPECT_EQ(firefly->getState(), "selectEnemy");
}

TEST_F(FireflyTest, ClosesInOnTheHeadWithoutOvershootingAtAnyFrameRate) {
  // The step toward the head grows with the time spent; a long frame must land, not swing past.
  for (const float dt : {1.0f / 60.0f, 0.1f, 0.5f, 1.5f}) {
    ScratchFolder scratch;
    GameTimer::get().delta = dt;
    AIFirefly* firefly = addFirefly("firefly0", Vector3(0, 3, 0));
    addGuardian("guardian_a", "arena", Vector3(3.3f, 0.7f, -1.9f));
    firefly->setGroup("arena", Vector3());
    firefly->requestState("selectEnemy");
    ASSERT_TRUE(runUntil(firefly, "movingToInside", 400)) << dt;
    float last = firefly->getOwner()->getPosition().distanceXZ(Vector3(3.3f, 0.7f, -1.9f));
    int frames = 0;
    while (firefly->getState() == "movingToInside" && frames < 400) {
      firefly->update();
      const float now = firefly->getOwner()->getPosition().distanceXZ(Vector3(3.3f, 0.7f, -1.9f));
      EXPECT_LE(now, last + 1e-5f) << dt;
      last = now;
      ++frames;
    }
    EXPECT_EQ(firefly->getState(), "activateEnemy") << dt;
    // On the head once the gain reaches 1 (1.25 s), seen there the frame after.
    EXPECT_LE((frames - 1) * dt, 1.25f + dt) << dt;
    EntityManager::get().clear();
    AIManager::get().clear();
    EventDispatcher::get().clear();
  }
}

TEST_F(FireflyTest, TheFloorTouchWakesOnlyAnIdleFireflyOfThatFloor) {
  ScratchFolder scratch;
  AIFirefly* firefly = addFirefly("firefly0");
  firefly->setGroup("arena", Vector3());
  Entity player, arena, otherFloor, stone;
  player.setName("player");
  arena.setName("arena");
  otherFloor.setName("bridge");
  stone.setName("stone");
  struct Case {
    Entity* target;
    Entity* other;
    bool wakes;
  };
  const Case cases[] = {
      {&stone, &arena, false},     // not the player
      {&player, &otherFloor, false},  // another floor
      {nullptr, &arena, false},    // no target at all
      {&player, &arena, true},
  };
  for (const Case& c : cases) {
    firefly->requestState("idle");
    firefly->update();
    Event touch(EventNames::COLLISION_ENTER);
    if (c.target != nullptr) touch.params["target"] = c.target;
    touch.params["other"] = c.other;
    EventDispatcher::get().sendEvent(touch);
    EXPECT_EQ(firefly->getState(), c.wakes ? "selectEnemy" : "idle") << (c.target ? c.target->getName() : "none");
  }
  // Already on its way: a second touch changes nothing.
  firefly->requestState("movingToEnemy");
  firefly->update();
  Event touch(EventNames::COLLISION_ENTER);
  touch.params["target"] = &player;
  touch.params["other"] = &arena;
  EventDispatcher::get().sendEvent(touch);
  EXPECT_EQ(firefly->getState(), "movingToEnemy");
}

}  // namespace
