// An audit of the player's camera over the whole level, in-process on the stepped clock. Po is put
// down over every surface she can stand on, the statues' heads among them, facing four ways, with
// the look input taken to the lowest, middle and highest pitch; then the level is played at random
// (fixed streams) with the movement keys, jump and the mouse, as a new player would: po from the
// start, hun from the start, po from the causeway to the arena; and po is put down over the same
// surfaces and close round the start's obstacles, where the mouse must turn the camera on wherever
// a view of her with room lies ahead. Every view is checked the same way: the eye stands outside
// her and above her feet, her chest and head are in the picture and not both behind the level, and
// she is not a speck seen from far overhead; along the walk her distance from the eye does not
// jump outward (along a turn, unless the camera cut round an obstacle). Each check prints its
// count (the walk's per run) and its first failures with their positions.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>
#include <tbb/global_control.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/InputManager.h"
#include "game/gameplay/RevealTheHiddenComp.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/PhysicBodyComp.h"
#include "platform/window/InputInjector.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"

namespace {

using platform::InputInjector;

// The character as the checks see her, from her feet.
constexpr float kChestHeight = 1.0f;
constexpr float kHeadHeight = 1.7f;
constexpr float kBoxHeight = 1.8f;
constexpr float kBoxHalfWidth = 0.3f;
// Nearer than this to her chest the picture is taken from inside her.
constexpr float kNearest = 1.0f;
// Her box spans at least this share of the picture's height (overhead views make her a speck).
constexpr float kSmallest = 1.0f / 8.0f;
// A frame-to-frame growth of her distance from the eye past this is a jump out, not a trail.
constexpr float kJumpOut = 1.0f;
// Feet lower than this are under every surface of the level: she is falling off it.
constexpr float kBelowTheLevel = -0.5f;
// The camera's collision filter: the level's static geometry, the platforms it moves and its
// blocks and crates.
constexpr int kCameraGroup = 2 | 8;
// Frames the camera is given to settle at a pitch, and frames left out after a respawn (its fade).
constexpr int kSettle = 25;
constexpr int kAfterRespawn = 30;
// The look input, pixels of mouse movement a frame: data/config.xml inverts the mouse, so a
// negative one lowers the camera. A pixel turns it by about 1/3000 radian.
constexpr float kThrow = 400.0f;
constexpr float kPixelsPerRadian = 4000.0f;
constexpr int kPitchFrames = 40;
// The mouse turning the camera round her: pixels a frame for a turn's frames, about 0.58 radian
// on open ground. A frame turning the camera past kCut about her cut round an obstacle at once.
constexpr int kTurnPixels = 40;
constexpr int kTurnFrames = 40;
constexpr float kCut = 0.2f;
// A frame turning the camera back against the input by more than this swung it back.
constexpr float kSwingBack = 0.1f;
constexpr float kTwoPi = 6.2831853f;
// Frames a turn waits after the camera is put behind her: it trails in from further out, and by
// then stands within the controller's band of distances.
constexpr int kBehindFrames = 12;
// Nothing stands within reach of the camera here: the turn every other is measured against.
const Vector3 kOpenGround(10.0f, 0.0f, -12.0f);
// A stopped turn had somewhere to go when a view with room lies this far on (radians) or nearer:
// looked for every kAheadStep, at each raise over level, at each distance from her head. The
// sphere is as wide as the camera's own and sweeps from where the camera's does, so that no view
// is asked for that the camera cannot take.
constexpr float kAhead = 2.0943951f;
constexpr float kAheadStep = 0.0523599f;
constexpr float kAheadRaises[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kAheadDistances[] = {1.8f, 3.0f};
constexpr float kProbeRadius = 0.2f;
constexpr float kPivotHeight = 1.6f;

enum Check { kInside, kBelowFeet, kOutOfPicture, kBehindLevel, kSpeck, kJumpsOut, kChecks };
const char* const kCheckNames[kChecks] = {
    "eye within 1.0 of her chest",   "eye not above her feet", "chest or head out of the picture",
    "chest and head behind the level", "her box under 1/8 of the picture", "distance jumps out > 1.0",
};

// What the checks found over a set of views, split into the walk's runs: counts per
// check and run, and each run's first failures at a few places apart (a fault held for many
// frames, or at every facing, shows once).
struct Tally {
  static constexpr int kRuns = 3;
  static constexpr float kApart = 1.5f;
  int current = 0;  // the run now being checked
  size_t examplesPerRun = 5;
  const char* runNames[kRuns] = {};
  int views = 0;
  int skipped = 0;  // standing points where she did not stand, or walk frames left out
  int failed[kChecks][kRuns] = {};
  std::vector<std::string> examples[kChecks][kRuns];
  std::vector<Vector3> places[kChecks][kRuns];

  void fail(Check c, const Vector3& feet, const std::string& where) {
    ++failed[c][current];
    if (examples[c][current].size() >= examplesPerRun) return;
    for (const Vector3& p : places[c][current])
      if (p.distance(feet) < kApart) return;
    examples[c][current].push_back(where);
    places[c][current].push_back(feet);
  }
  int total(int c) const {
    int n = 0;
    for (int p = 0; p < kRuns; ++p) n += failed[c][p];
    return n;
  }
  // Prints one line per check (with the runs' counts when there are several) and its first
  // failures, and expects each count to be zero.
  void report(const char* what, bool withJumps) const {
    std::printf("[camera audit] %s: %d views checked, %d left out\n", what, views, skipped);
    for (int c = 0; c < kChecks; ++c) {
      if (c == kJumpsOut && !withJumps) continue;
      std::printf("[camera audit] %s: %-34s %5d of %d", what, kCheckNames[c], total(c), views);
      for (int p = 0; p < kRuns && runNames[p] != nullptr; ++p)
        std::printf("%s%s %d", p == 0 ? "  (" : ", ", runNames[p], failed[c][p]);
      std::printf("%s\n", runNames[0] != nullptr ? ")" : "");
      for (int p = 0; p < kRuns; ++p)
        for (const std::string& e : examples[c][p]) std::printf("[camera audit]     %s\n", e.c_str());
    }
    std::fflush(stdout);
    for (int c = 0; c < kChecks; ++c) EXPECT_EQ(total(c), 0) << what << ": " << kCheckNames[c];
  }
};

std::string point(const Vector3& p) {
  char s[64];
  std::snprintf(s, sizeof s, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return s;
}

// A surface she stands on: a grid of points over its top, at the height she should stand at.
struct Surface {
  const char* name;
  float x0, x1, z0, z1;  // the grid's extent (already inside the edges)
  float y;               // her feet's height there
  float step;            // grid spacing; one point when the extent is a point
  // Instead: the top of this entity's body, the grid's extent offsets from its middle, followed as
  // it moves.
  const char* on = nullptr;
};

// From data/scenes/scene0 and the boxes the build makes for them (tools/scenemeshes,
// tools/collisionmesh). Points over things in the way are dropped by the drop itself.
const Surface kSurfaces[] = {
    // Around the start, between the mirror ball, the candles, the clay block and the hidden
    // platform: densest, where the camera has least room.
    {"start", -1.0f, 1.0f, 4.0f, 6.0f, 0.0f, 1.0f},
    {"start ground", -16.0f, 16.0f, -16.0f, 16.0f, 0.0f, 8.0f},
    {"by the pillars", -4.0f, 4.0f, -1.0f, 1.0f, 0.0f, 2.0f},
    {"by the candles", 2.0f, 5.0f, 5.0f, 8.5f, 0.0f, 1.5f},
    {"by the clay block", -3.5f, -1.5f, 1.5f, 3.5f, 0.0f, 2.0f},
    {"by the glass pane", 5.5f, 5.5f, 3.0f, 5.0f, 0.0f, 2.0f},
    {"by the wall mirror", -2.5f, -2.5f, 8.3f, 9.7f, 0.0f, 1.4f},
    {"stairs", 0.0f, 0.0f, -10.0f, -6.0f, 0.25f, 2.0f},
    {"low ledge", -6.0f, -6.0f, -6.0f, -6.0f, 1.5f, 1.0f},
    {"high ledge", -6.0f, -6.0f, -10.0f, -10.0f, 3.0f, 1.0f},
    {"po's tower", 10.0f, 10.0f, -2.0f, -2.0f, 3.0f, 1.0f},
    {"hidden platform", -3.0f, -2.0f, 5.0f, 5.0f, 1.2f, 1.0f},
    {"po's ledges", 7.0f, 13.0f, 10.0f, 13.0f, 6.5f, 3.0f},
    {"causeway", -3.0f, 3.0f, -25.0f, -21.0f, 0.0f, 2.0f},
    {"arena", -4.0f, 4.0f, -35.0f, -27.0f, 0.05f, 2.0f},
    // The statues' heads, once they are awake.
    {"guardian_a's head", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, "guardian_a"},
    {"guardian_b's head", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, "guardian_b"},
    // The lift rising and sinking by the start, beside the crate it carries.
    {"lift", 1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 2.0f, "lift_platform"},
    {"jet's ledge", -2.0f, 2.0f, 16.0f, 20.0f, 8.0f, 2.0f},
    {"plateau", 9.0f, 13.0f, 16.0f, 20.0f, 8.0f, 2.0f},
    {"last stretch", -2.0f, 2.0f, -45.0f, -38.0f, 0.05f, 3.5f},
};

// Close round the start's pillars and the mirror ball, past the candles and the clay block, where
// obstacles stand nearest her on every side. The spacing keeps (2, 5) between the ball and the
// candles and (3.5, 0.5) against the right pillar among the points; a finer grid costs a second
// a point.
const Surface kRoundTheStart = {"round the start", -4.0f, 5.0f, -1.0f, 9.0f, 0.0f, 1.5f};

const struct Facing {
  const char* name;
  float yaw;
} kFacings[] = {{"+z", 0.0f}, {"+x", 1.5707964f}, {"-z", 3.1415927f}, {"-x", -1.5707964f}};

// A small fixed generator: the same play on every machine and standard library.
struct Random {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int in(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
};

// A key held and let go for random stretches of frames, as a player does.
struct HeldKey {
  int vk;
  int downMin, downMax, upMin, upMax;
  bool down = false;
  int left = 0;

  void frame(Random& r) {
    if (--left > 0) return;
    down = !down;
    InputInjector::key(vk, down);
    left = down ? r.in(downMin, downMax) : r.in(upMin, upMax);
  }
  void release() {
    if (down) InputInjector::key(vk, false);
    down = false;
    left = 0;
  }
};

class CameraAudit : public PlayerCameraLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startPlayedLevel());
    ASSERT_NO_FATAL_FAILURE(takePlayerCamera());
  }
  void TearDown() override {
    for (HeldKey& k : keys) k.release();
    endLevel();
  }

  // The share of the picture's height her box spans; 1 when some of it is behind the eye (then
  // she fills the picture, which the nearness check reports).
  float boxShare(const Vector3& feet) const {
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner = feet + Vector3(i & 1 ? kBoxHalfWidth : -kBoxHalfWidth, i & 2 ? kBoxHeight : 0.0f,
                                            i & 4 ? kBoxHalfWidth : -kBoxHalfWidth);
      float c[4];
      clip(corner, c);
      if (!(c[3] > 1e-4f)) return 1.0f;
      lo = std::min(lo, c[1] / c[3]);
      hi = std::max(hi, c[1] / c[3]);
    }
    return (hi - lo) * 0.5f;  // the picture spans -1 to 1
  }
  // A hidden platform out of sight is solid but not drawn: it hides nothing.
  static bool hidesNothing(const btCollisionObject* o) {
    const PhysicBodyComp* body = ColliderComp::bodyOf(o);
    const Entity* owner = body != nullptr ? body->getOwner() : nullptr;
    const RevealTheHiddenComp* hidden = owner != nullptr ? owner->getComponent<RevealTheHiddenComp>() : nullptr;
    return hidden != nullptr && !hidden->isShown();
  }
  // The line from the eye to the point crosses the level's geometry (the camera's group).
  static bool blocked(const Vector3& eye, const Vector3& p) {
    btCollisionWorld* world = BulletPhysicsManager::get().getWorld();
    const btVector3 from(eye.x, eye.y, eye.z), to(p.x, p.y, p.z);
    btCollisionWorld::AllHitsRayResultCallback hits(from, to);
    hits.m_collisionFilterGroup = 1;
    hits.m_collisionFilterMask = kCameraGroup;
    world->rayTest(from, to, hits);
    for (int i = 0; i < hits.m_collisionObjects.size(); ++i)
      if (!hidesNothing(hits.m_collisionObjects[i])) return true;
    return false;
  }
  // This frame's view through every check but the walk's jump; `where` names it in a failure.
  void checkView(Tally& t, const std::string& where) {
    ++t.views;
    const Vector3 eye = camera->getPosition();
    const Vector3 feet = player->getPosition();
    const Vector3 chest = feet + Vector3(0.0f, kChestHeight, 0.0f);
    const Vector3 head = feet + Vector3(0.0f, kHeadHeight, 0.0f);
    const std::string at = where + " " + character() + " " + point(feet) + ", eye " + point(eye);
    char d[48];
    std::snprintf(d, sizeof d, ", %.2f from her chest", eye.distance(chest));
    if (eye.distance(chest) < kNearest) t.fail(kInside, feet, at + d);
    if (!(eye.y > feet.y)) t.fail(kBelowFeet, feet, at);
    if (!inView(chest) || !inView(head)) t.fail(kOutOfPicture, feet, at);
    if (blocked(eye, chest) && blocked(eye, head)) t.fail(kBehindLevel, feet, at);
    const float share = boxShare(feet);
    if (share < kSmallest) {
      char s[48];
      std::snprintf(s, sizeof s, ", her box %.3f of the picture", share);
      t.fail(kSpeck, feet, at + s);
    }
  }
  std::string character() const { return player->getComponent<AIPlayer>()->getState(); }
  // Her distance from the eye this frame (from her chest), its growth past kJumpOut since the
  // last frame's (< 0: none to compare with) failed.
  float checkJumpOut(Tally& t, float last, const std::string& where) {
    const Vector3 feet = player->getPosition();
    const Vector3 eye = camera->getPosition();
    const float distance = eye.distance(feet + Vector3(0.0f, kChestHeight, 0.0f));
    if (last >= 0.0f && distance - last > kJumpOut) {
      char d[48];
      std::snprintf(d, sizeof d, ", her distance %.2f -> %.2f", last, distance);
      t.fail(kJumpsOut, feet, where + " " + character() + " " + point(feet) + ", eye " + point(eye) + d);
    }
    return distance;
  }

  // Drives the look input until the camera's elevation is near the goal (radians), or as near
  // as it goes (the limits and the ground stop it).
  void pitchTo(float goal) {
    float last = 1e9f;
    for (int i = 0; i < kPitchFrames; ++i) {
      const float e = controller->elevation();
      if (std::fabs(e - goal) < 0.03f || std::fabs(e - last) < 1e-3f) return;
      last = e;
      const float pixels = std::min(std::max((goal - e) * kPixelsPerRadian, -kThrow), kThrow);
      InputInjector::mouseMove(0, static_cast<int>(pixels));
      frame();
    }
  }
  // The death watch is at rest and the respawn's fade is over.
  void waitForLife() {
    if (watch->getState() == "idle") return;
    runUntil([&] { return watch->getState() == "idle"; }, 600);
    frames(kAfterRespawn);
  }

  // Whether she stands at the point: on the ground there (or, on a statue, whose body is no
  // ground to hers, at rest at its height) and the death watch at rest.
  bool standsAt(const Vector3& at, bool onGround) const {
    const Vector3 feet = player->getPosition();
    return watch->getState() == "idle" && (body->isOnGround() || !onGround) && feet.distanceXZ(at) < 0.5f &&
           std::fabs(feet.y - at.y) < 0.3f;
  }
  // The top of the entity's body, at its middle.
  static Vector3 topOf(const Entity* e) {
    const btCollisionObject* o = e->findComponent<PhysicBodyComp>()->getCollisionObject();
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    return Vector3((lo.x() + hi.x()) * 0.5f, hi.y(), (lo.z() + hi.z()) * 0.5f);
  }
  // Drops her onto the point; whether she stands there, and not inside the level: dropped into a
  // thin solid (a pane of glass), she is not pushed out of it.
  bool putDown(const Vector3& at, bool onGround) {
    bool stands = false;
    if (onGround) {
      stands = standAt(at) && standsAt(at, true);
    } else {
      body->setTransform(at + Vector3(0, 0.5f, 0), D3DXQUATERNION(0, 0, 0, 1));
      player->getTransform()->setPosition(at);
      frames(kSettle);
      stands = standsAt(at, false);
    }
    return stands && solidAround(player->getPosition() + Vector3(0.0f, kChestHeight, 0.0f)).empty();
  }
  // A point of a surface she was put down at; on a carrier, `offset` from the middle of its top.
  struct Spot {
    const char* surface;
    Vector3 at;
    const Entity* carrier;
    Vector3 offset;
    bool onGround;
  };
  // Whether she still stands where she was put down (on a carrier, where it has taken the point).
  bool stillStands(const Spot& p) const {
    return standsAt(p.carrier != nullptr ? topOf(p.carrier) + p.offset : p.at, p.onGround);
  }
  // A standing view, checked while she still stands at the spot.
  void checkStanding(Tally& t, const Spot& p, const std::string& where) {
    if (stillStands(p))
      checkView(t, where);
    else
      ++t.skipped;
  }
  // Switches character with the right mouse button, as a player does (the program's message
  // pump hands buttons to the input; here the test does). A switch waits while the one in play
  // is busy (landing, say): the player clicks again.
  void switchTo(const char* name) {
    AIPlayer* who = player->getComponent<AIPlayer>();
    waitForLife();
    for (int click = 0; click < 10 && who->getState() != name; ++click) {
      InputManager::get().setMouseButton(1, true);
      frame();
      InputManager::get().setMouseButton(1, false);
      runUntil([&] { return who->getState() == name; }, 20);
    }
    ASSERT_EQ(who->getState(), name) << "the right mouse button did not switch";
  }
  // Puts the player down at the point facing the way given, the camera behind, for a run.
  void beginRunAt(const Vector3& at, float yaw) {
    waitForLife();
    placeAt(at, yaw);
  }
  // Po put down over each point of the surfaces; `visit` runs where she stands, and a point where
  // she does not leaves `views` out.
  void overSurfaces(Tally& t, const std::vector<Surface>& surfaces, int views,
                    const std::function<void(const Spot&)>& visit) {
    // A statue's body stands only once it is awake: both are woken with their trees held, so
    // that she can stand on their heads and the fight does not knock her off the arena's points.
    AIManager::get().pauseEnemy = true;
    for (const char* name : {"guardian_a", "guardian_b"}) {
      Entity* guardian = EntityManager::get().getEntityByName(name);
      ASSERT_NE(guardian, nullptr) << name;
      guardian->enable();
    }
    frames(2);
    for (const Surface& s : surfaces) {
      const Entity* carrier = s.on != nullptr ? EntityManager::get().getEntityByName(s.on) : nullptr;
      if (s.on != nullptr) {
        ASSERT_NE(carrier, nullptr) << s.on;
        ASSERT_NE(carrier->findComponent<PhysicBodyComp>(), nullptr) << s.on;
        ASSERT_NE(carrier->findComponent<PhysicBodyComp>()->getCollisionObject(), nullptr) << s.on;
      }
      // A character's body is no ground to hers: on a statue she rests without it.
      const bool onGround = carrier == nullptr || carrier->findComponent<CharacterControllerComp>() == nullptr;
      for (float x = s.x0; x <= s.x1 + 1e-3f; x += s.step) {
        for (float z = s.z0; z <= s.z1 + 1e-3f; z += s.step) {
          const Vector3 offset(x, 0.0f, z);
          const Vector3 at = carrier != nullptr ? topOf(carrier) + offset : Vector3(x, s.y, z);
          if (!putDown(at, onGround)) {
            t.skipped += views;
            waitForLife();
            continue;
          }
          visit(Spot{s.name, at, carrier, offset, onGround});
        }
      }
    }
  }
  // Po put down over each surface's points, at each facing and pitch, each view checked.
  void auditStanding(Tally& t) {
    const float middle = (controller->minElevation + controller->maxElevation) * 0.5f;
    overSurfaces(t, {std::begin(kSurfaces), std::end(kSurfaces)}, 4 * 3, [&](const Spot& p) {
      for (const Facing& f : kFacings) {
        behindHer(f.yaw);
        const std::string where = std::string(p.surface) + " facing " + f.name;
        pitchTo(controller->minElevation);
        frames(kSettle);
        checkStanding(t, p, where + ", lowest pitch:");
        pitchTo(middle);
        frames(kSettle);
        checkStanding(t, p, where + ", middle pitch:");
        pitchTo(controller->maxElevation);
        frames(kSettle);
        checkStanding(t, p, where + ", highest pitch:");
      }
    });
  }

  // The camera's yaw about her feet (radians, atan2 of x over z).
  float yawAbout() const {
    const Vector3 d = camera->getPosition() - player->getPosition();
    return std::atan2(d.x, d.z);
  }
  // What the mouse did to the camera over a turn, in its direction about her.
  struct Turn {
    float on = 0.0f;       // radians turned with the input, in all
    float against = 0.0f;  // the most one frame turned against it
    int cuts = 0;          // frames that turned past kCut
    float last = 0.0f;     // the last frame's turn with the input
    float endYaw = 0.0f;   // the yaw about her it ended at
  };
  // Moves the mouse across by `pixels` a frame for `count` frames, each view checked and her
  // distance from the eye not jumping out but where the camera cut round. `sense` is the sign of
  // the yaw the input turns toward (+1 where not known yet).
  Turn turnBy(int pixels, int count, float sense, Tally& t, const std::string& where) {
    Turn turn;
    float was = yawAbout();
    float lastDistance = -1.0f;
    for (int i = 0; i < count; ++i) {
      InputInjector::mouseMove(pixels, 0);
      frame();
      const std::string at = where + " frame " + std::to_string(i) + ":";
      checkView(t, at);
      const float now = yawAbout();
      const float step = std::remainder(now - was, kTwoPi) * sense;
      was = now;
      turn.on += step;
      turn.last = step;
      turn.against = std::max(turn.against, -step);
      const bool cut = std::fabs(step) > kCut;
      if (cut) ++turn.cuts;
      lastDistance = checkJumpOut(t, cut ? -1.0f : lastDistance, at);
    }
    turn.endYaw = was;
    return turn;
  }
  // The camera's turn about her (radians, signed as yawAbout) for the mouse moved right on open
  // ground: the measure of every other turn, its sign the way the mouse right turns.
  float openTurn(Tally& t) {
    EXPECT_TRUE(standAt(kOpenGround));
    behindHer(0.0f);
    frames(kBehindFrames);
    return turnBy(kTurnPixels, kTurnFrames, 1.0f, t, "open ground, mouse right,").on;
  }
  // Whether a sphere as wide as the camera's moves freely from one point to the other through
  // the level's geometry (the camera's group, a hidden platform not drawn left out).
  static bool sweepsFree(const Vector3& from, const Vector3& to) {
    struct LevelHit : btCollisionWorld::ClosestConvexResultCallback {
      LevelHit(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {
        m_collisionFilterGroup = 1;
        m_collisionFilterMask = kCameraGroup;
      }
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestConvexResultCallback::needsCollision(proxy) &&
               !hidesNothing(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      }
    };
    const btVector3 a(from.x, from.y, from.z), b(to.x, to.y, to.z);
    btTransform start, end;
    start.setIdentity();
    end.setIdentity();
    start.setOrigin(a);
    end.setOrigin(b);
    const btSphereShape sphere(kProbeRadius);
    LevelHit hit(a, b);
    BulletPhysicsManager::get().getWorld()->convexSweepTest(&sphere, start, end, hit);
    return !hit.hasHit();
  }
  // Whether a view of her with room lies within kAhead on from the yaw about her, the way of
  // `sense`: the camera's sphere reaches it from her head, and her chest is seen from there.
  bool roomAhead(float yaw, float sense) const {
    const Vector3 feet = player->getPosition();
    const Vector3 head = feet + Vector3(0.0f, kPivotHeight, 0.0f);
    const Vector3 chest = feet + Vector3(0.0f, kChestHeight, 0.0f);
    for (float on = kAheadStep; on <= kAhead + 1e-3f; on += kAheadStep) {
      const float y = yaw + sense * on;
      for (float raise : kAheadRaises) {
        const Vector3 along(std::sin(y) * std::cos(raise), std::sin(raise), std::cos(y) * std::cos(raise));
        for (float distance : kAheadDistances) {
          const Vector3 view = head + along * distance;
          if (sweepsFree(head, view) && !blocked(view, chest)) return true;
        }
      }
    }
    return false;
  }

  // One run of random play on a fixed stream: keys held for random stretches and the mouse moved
  // in random sweeps; every frame of the player's camera checked outside a death and its
  // respawn's fade.
  void auditWalk(Tally& t, int index, uint32_t stream, int frameCount, const char* run) {
    t.current = index;
    t.runNames[index] = run;
    Random r{stream};
    keys = {{'W', 10, 120, 5, 60},       {'S', 5, 40, 40, 300},  {'A', 5, 50, 20, 150},
            {'D', 5, 50, 20, 150},       {platform::VK_SPACE, 1, 12, 15, 120}};
    int mouseLeft = 0, mouseDx = 0, mouseDy = 0;
    int quiet = 0;  // frames still left out after a respawn
    float lastDistance = -1.0f;
    for (int i = 0; i < frameCount; ++i) {
      for (HeldKey& k : keys) k.frame(r);
      if (--mouseLeft <= 0) {
        const bool still = r.in(0, 2) == 0;
        mouseDx = still ? 0 : r.in(-40, 40);
        mouseDy = still ? 0 : r.in(-25, 25);
        mouseLeft = r.in(5, 45);
      }
      if (mouseDx != 0 || mouseDy != 0) InputInjector::mouseMove(mouseDx, mouseDy);
      frame();
      // Below every surface she has fallen off the level: the death watch takes over at
      // kFallHeight, and the fall down to it is the death's beginning.
      if (watch->getState() != "idle" || player->getPosition().y < kBelowTheLevel) quiet = kAfterRespawn;
      if (quiet > 0 || hooks.getActiveCamera() != camera) {
        if (quiet > 0) --quiet;
        ++t.skipped;
        lastDistance = -1.0f;
        continue;
      }
      char where[48];
      std::snprintf(where, sizeof where, "%s frame %d:", run, i);
      checkView(t, where);
      const float distance = checkJumpOut(t, lastDistance, where);
      if (lastDistance >= 0.0f && lastDistance - distance > kJumpOut) ++jumpsIn;
      lastDistance = distance;
    }
    for (HeldKey& k : keys) k.release();
  }

  std::vector<HeldKey> keys;
  int jumpsIn = 0;  // frames of the walk whose distance jumped inward by more than kJumpOut
};

// First in the program: the guardians keep some of their state from one level's load to the next
// (their shared random stream), so the walk, played before anything wakes them, is the same whether
// it runs alone or after the standing views.
TEST_F(CameraAudit, RandomPlayAsPoAndHun) {
  // On several threads the awake guardians' moves differ from run to run (the order the
  // parallel updates finish in reaches them), and with them the fight's frames; on one the
  // play is the same on every run and every machine.
  const tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
  constexpr int kFrames = 9000;
  Tally t;
  t.examplesPerRun = 2;
  // Po from where the level starts, over its ground and the mechanisms ahead of it.
  auditWalk(t, 0, 1u, kFrames, "po run 1");
  // Hun from the start again: his course is the same ground, tried as a new player would.
  ASSERT_NO_FATAL_FAILURE(switchTo("hun"));
  ASSERT_NO_FATAL_FAILURE(beginRunAt(Vector3(0.0f, 0.0f, 1.0f), 0.0f));
  auditWalk(t, 1, 2u, kFrames, "hun run");
  // Po again from the causeway, facing the arena: its check trigger makes the arena's checkpoint
  // hers, so the run plays round the arena, its doorway and its fight.
  ASSERT_NO_FATAL_FAILURE(switchTo("po"));
  ASSERT_NO_FATAL_FAILURE(beginRunAt(Vector3(0.0f, 0.0f, -21.0f), 3.1415927f));
  auditWalk(t, 2, 3u, kFrames, "po run 2");
  EXPECT_GT(t.views, kFrames * 2) << "most of the walk was left out";
  t.report("walk", true);
  // Pulled in by a wall in one frame: the jump's other half, not failed by itself.
  std::printf("[camera audit] walk: (distance jumps in > 1.0          %5d of %d)\n", jumpsIn, t.views);
}

TEST_F(CameraAudit, StandingOverEverySurfaceAtEveryFacingAndPitch) {
  // The audit's own line of sight: the mirror ball hides what lies behind it, the hidden
  // platform (solid, but not drawn) nothing, and a line from inside the checkpoint's block
  // meets the block.
  EXPECT_TRUE(blocked(Vector3(1.8f, 1.1f, 0.5f), Vector3(1.8f, 1.1f, 6.0f)));
  EXPECT_FALSE(blocked(Vector3(-2.5f, 3.0f, 5.0f), Vector3(-2.5f, 0.5f, 5.0f)));
  EXPECT_TRUE(blocked(Vector3(3.5f, 0.5f, 6.5f), Vector3(3.5f, 0.5f, 8.5f)));
  Tally t;
  auditStanding(t);
  EXPECT_GT(t.views, 300) << "too few points stood on; the level moved?";
  t.report("standing", false);
}

// Po put down over every surface and close round the start's obstacles, facing four ways, the
// camera behind her afresh and then turned by the mouse right or left: each turn goes on at least
// half as far as on open ground, over an obstacle or cutting round it, unless no view of her with
// room lies within 120 degrees on from where the camera stopped (a wall at her back).
TEST_F(CameraAudit, TheMouseTurnsTheCameraOnWhereverAViewWithRoomLiesAhead) {
  // The probe: out from beside the right pillar there is room, into the pillar there is none,
  // and a hidden platform not drawn is no obstacle.
  EXPECT_TRUE(sweepsFree(Vector3(3.0f, 1.6f, 0.85f), Vector3(3.0f, 1.6f, 3.0f)));
  EXPECT_FALSE(sweepsFree(Vector3(3.0f, 1.6f, 0.85f), Vector3(3.0f, 1.6f, -1.0f)));
  EXPECT_TRUE(sweepsFree(Vector3(-2.5f, 3.0f, 5.0f), Vector3(-2.5f, 0.5f, 5.0f)));
  // The same views on every run, as in the walk: the parallel updates' order reaches the physics.
  const tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
  Tally t;
  const float open = openTurn(t);
  ASSERT_GT(std::fabs(open), 0.3f) << "the mouse does not turn the camera on open ground";
  const float right = open > 0.0f ? 1.0f : -1.0f;
  std::vector<Surface> surfaces(std::begin(kSurfaces), std::end(kSurfaces));
  surfaces.push_back(kRoundTheStart);
  int turns = 0, stops = 0, stoppedWithRoom = 0, bothWays = 0, cuts = 0, swungBack = 0;
  overSurfaces(t, surfaces, 4 * 2 * kTurnFrames, [&](const Spot& p) {
    for (const Facing& f : kFacings) {
      int stopped = 0;
      for (const int way : {1, -1}) {
        behindHer(f.yaw);
        frames(kBehindFrames);
        if (!stillStands(p)) {
          t.skipped += kTurnFrames;
          continue;
        }
        const char* mouse = way > 0 ? "mouse right" : "mouse left";
        const std::string where = std::string(p.surface) + " facing " + f.name + ", " + mouse + ",";
        const Turn turn = turnBy(way * kTurnPixels, kTurnFrames, way * right, t, where);
        ++turns;
        cuts += turn.cuts;
        // A cut is one step: the camera does not go back and forth between an obstacle's sides.
        if (turn.against > kSwingBack) {
          ++swungBack;
          std::printf("[camera audit] turning: swung back %.2f at %s %s facing %s, %s\n", turn.against, p.surface,
                      point(p.at).c_str(), f.name, mouse);
        }
        if (turn.on >= 0.5f * std::fabs(open)) continue;
        ++stops;
        ++stopped;
        const bool room = roomAhead(turn.endYaw, way * right);
        if (room) ++stoppedWithRoom;
        std::printf("[camera audit] turning: stop %s %s facing %s, %s: turned %.2f, %s (her feet %s)\n", p.surface,
                    point(p.at).c_str(), f.name, mouse, turn.on, room ? "passable" : "no room ahead",
                    point(player->getPosition()).c_str());
      }
      if (stopped == 2) {
        ++bothWays;
        std::printf("[camera audit] turning: stopped both ways %s %s facing %s\n", p.surface, point(p.at).c_str(),
                    f.name);
      }
    }
  });
  std::printf("[camera audit] turning: open ground turns %.2f; %d turns, %d stops (%d passable, %d both ways), "
              "%d cuts, %d swung back\n",
              std::fabs(open), turns, stops, stoppedWithRoom, bothWays, cuts, swungBack);
  EXPECT_GT(turns, 1000) << "too few points stood on; the level moved?";
  EXPECT_EQ(stoppedWithRoom, 0) << "the camera stopped where a view with room lay ahead";
  EXPECT_EQ(swungBack, 0) << "the camera swung back against the mouse";
  t.report("turning", true);
}

// Turned by the mouse into a tall pillar right against her side, whose far side lies more than a
// third of a turn on: there is nowhere to go, so the camera stops at the pillar as at a wall,
// with her in view, never swinging back; turned back, it answers from the first frame, however
// far the mouse went on into the pillar.
TEST_F(CameraAudit, TurnedIntoAPillarAgainstHerSideTheCameraStopsThereAndTurnsBackAtOnce) {
  Tally t;
  const float right = openTurn(t) > 0.0f ? 1.0f : -1.0f;
  // The pillar at the start's right (a 1 x 4 x 1 box at (3, 0, 0)) 0.35 from her side, on her
  // right: the mouse right turns the camera into it.
  ASSERT_NO_FATAL_FAILURE(beginRunAt(Vector3(3.0f, 0.0f, 0.85f), 1.5707964f));
  const Turn into = turnBy(kTurnPixels, 60, right, t, "turning into the pillar,");
  EXPECT_FALSE(roomAhead(into.endYaw, right)) << "the pillar's far side is within reach: no stop to test here";
  EXPECT_GT(into.on, 0.1f) << "the camera did not turn up to the pillar";
  EXPECT_LT(std::fabs(into.last), 1e-3f) << "the camera did not stop at the pillar";
  EXPECT_EQ(into.cuts, 0) << "the camera jumped";
  EXPECT_LT(into.against, kSwingBack) << "the camera swung back against the input";
  const Turn back = turnBy(-kTurnPixels, 1, -right, t, "turning back,");
  EXPECT_GT(back.on, 0.002f) << "turning back did nothing";
  t.report("pillar", true);
}

}  // namespace
