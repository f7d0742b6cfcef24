// The player's moves in seconds, whatever the frame rate: the sample level played in-process on
// stepped clocks of 60, 10 and 5 frames a second. The air jet lifts po to the same height and
// carries a run onto its ledge, a run let go slides the same distance and a jump follows the same
// arc in seconds, at each rate; the camera trails a run as far behind and a mouse movement turns
// it as far, so W held from the end of the opening flight runs the same way, onto the jet's
// ledge; a slow machine plays the same game as a fast one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/InputManager.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/physics/CharacterControllerComp.h"
#include "platform/window/InputInjector.h"
#include "platform/window/Keyboard.h"
#include "platform/window/VirtualKey.h"
#include "tests/game/app/LevelSuite.h"

namespace {

using platform::InputInjector;

const Vector3 kJet(0.0f, 0.0f, 13.0f);  // the air jet ahead of the start; its ledge lies behind it

struct Measured {
  float hover = 0.0f;  // the highest the jet lifts po standing in its column
  float slide = 0.0f;  // how far a steady run goes on once the key is let go
  float arc = 0.0f;    // the height of a jump from the ground a second after it left the ground
  float behind = 0.0f;  // the camera's distance from po (across the ground) after a second's run
  float turn = 0.0f;    // the camera's turn a second after a mouse movement began
  bool onLedge = false;
  Vector3 rideEnd;
  bool respawned = false;
  int framesInGrass = -1;  // frames of a run from the first checkpoint to the jet with the camera in a grass tuft
  bool flightEnded = false;
  bool onLedgeFromFlight = false;  // W held from the end of the opening flight reached the ledge
  Vector3 flightRunEnd;
};

// A grass tuft of the level: its foot and its scale (the tuft is 0.6 across and 0.8 high).
struct Tuft {
  Vector3 at;
  float across = 0.0f;
  float high = 0.0f;
};

class FrameRate : public SteppedLevel {
 protected:
  void TearDown() override {
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    InputInjector::key('W', false);
    InputInjector::key(platform::VK_SPACE, false);
    if (running) endLevel();
  }
  bool runFor(float seconds, const std::function<bool()>& done = [] { return false; }) {
    const float end = now + seconds;
    while (now < end - frameDt * 0.5f) {
      step();
      if (done()) return true;
    }
    return false;
  }
  // Puts po's body down at the point (from half a unit above), facing +z, and her camera behind
  // her as at a respawn: a camera left where she was would turn the keys' directions.
  void placeAt(const Vector3& at) {
    body->setTransform(at + Vector3(0, 0.5f, 0), D3DXQUATERNION(0, 0, 0, 1));
    player->getTransform()->setPosition(at);
    player->getTransform()->setRotation(D3DXQUATERNION(0, 0, 0, 1));
    EntityManager::get().getEntityByName("mainCamera")->getComponent<ThirdPCameraController>()->follow("player");
  }
  ThirdPCameraController* camera() const {
    return EntityManager::get().getEntityByName("mainCamera")->getComponent<ThirdPCameraController>();
  }
  CameraComp* mainLens() const {
    Entity* entity = EntityManager::get().getEntityByName("mainCamera");
    return entity != nullptr ? entity->getComponent<CameraComp>() : nullptr;
  }
  // Where the player's camera looks across the ground, radians about the vertical.
  float lookYaw() const {
    const Vector3& f = mainLens()->front;
    return std::atan2(f.x, f.z);
  }
  std::vector<Tuft> grass() const {
    std::vector<Tuft> tufts;
    for (int i = 1;; ++i) {
      char name[24];
      std::snprintf(name, sizeof name, "grass_%02d", i);
      Entity* e = EntityManager::get().getEntityByName(name);
      if (e == nullptr) break;
      const TransformComp* t = e->getTransform();
      tufts.push_back({t->getPosition(), 0.6f * t->getLeft().length(), 0.8f * t->getUp().length()});
    }
    return tufts;
  }
  // The eye stands in a tuft, or so near its blades that they fill the picture.
  static bool inGrass(const Vector3& eye, const std::vector<Tuft>& tufts) {
    for (const Tuft& t : tufts)
      if (eye.distanceXZ(t.at) < t.across * 0.5f + 0.3f && eye.y < t.at.y + t.high + 0.2f) return true;
    return false;
  }
  bool onJetLedge() const {
    const Vector3 p = player->getPosition();
    return p.z > 16.0f && std::fabs(p.y - 8.0f) < 0.3f && body->isOnGround();
  }
  Measured play(float fps) {
    Measured m;
    frameDt = 1.0f / fps;
    running = true;
    startLevel();
    runFor(1.0f);
    findPlayer();
    if (player == nullptr || body == nullptr) return m;
    EXPECT_EQ(player->getComponent<AIPlayer>()->getState(), "po");

    if (mainLens() == nullptr) {
      ADD_FAILURE() << "the level has no main camera";
      return m;
    }
    respawns = 0;
    EventDispatcher::get().subscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, [this](Event&) { respawns++; },
                                     listenerKey(this));

    // The opening flight left to end by itself, then W held: the run goes where the player's
    // camera looks as it takes over, straight onto the air jet's vent and up onto its ledge.
    m.flightEnded = runFor(12.0f, [&] { return hooks.getActiveCamera() == mainLens(); });
    InputInjector::key('W', true);
    m.onLedgeFromFlight = m.flightEnded && runFor(10.0f, [&] { return onJetLedge(); });
    InputInjector::key('W', false);
    m.flightRunEnd = player->getPosition();

    // A death sends po back to the first checkpoint, her camera behind her at her foot height;
    // W from there toward the air jet keeps the camera out of the level's grass.
    const std::vector<Tuft> tufts = grass();
    EXPECT_GT(tufts.size(), 10u);
    killPlayer();
    m.respawned = runFor(6.0f, [&] { return respawns > 0; });
    if (m.respawned) {
      runFor(0.5f);
      m.framesInGrass = 0;
      InputInjector::key('W', true);
      runFor(4.0f, [&] {
        if (inGrass(mainLens()->getPosition(), tufts)) m.framesInGrass++;
        return player->getPosition().z > 11.0f;
      });
      InputInjector::key('W', false);
    }

    // A run ahead from the start for a second and a half, then the key let go; the camera has
    // come round behind po first.
    placeAt(Vector3());
    runFor(2.0f);
    InputInjector::key('W', true);
    runFor(1.0f);
    // From where the camera last placed itself about her: the physics step after it moves her on
    // by the frame's run before the frame is drawn.
    m.behind = mainLens()->getPosition().distanceXZ(camera()->lastTargetPosition);
    runFor(0.5f);
    InputInjector::key('W', false);
    const Vector3 released = player->getPosition();
    runFor(2.0f);
    m.slide = player->getPosition().distanceXZ(released);

    // A mouse movement of 360 pixels right over 0.6 s (as many pixels a frame at each rate),
    // and where the camera looks a second after it began.
    placeAt(Vector3());
    runFor(2.0f);
    InputManager::get().onFocusGained();
    step();  // the movement counts from the frame after the pointer is held
    const float yawBefore = lookYaw();
    const int moves = static_cast<int>(std::lround(0.6f * fps));
    for (int i = 0; i < moves; ++i) {
      InputInjector::mouseMove(360 / moves, 0);
      step();
    }
    runFor(1.0f - moves * frameDt);
    m.turn = std::remainder(lookYaw() - yawBefore, 6.2831853f);

    // A jump from standing: where its arc has come down to a second after it left the ground.
    placeAt(Vector3());
    runFor(1.0f);
    const float ground = player->getPosition().y;
    InputInjector::key(platform::VK_SPACE, true);
    float left = -1.0f;
    runFor(2.0f, [&] {
      if (left < 0.0f && player->getPosition().y > ground + 0.01f) {
        left = now - frameDt;  // it left the ground as the frame began
        InputInjector::key(platform::VK_SPACE, false);  // held on, the fall would turn into a glide
      }
      return left >= 0.0f && now >= left + 1.0f - frameDt * 0.5f;
    });
    m.arc = player->getPosition().y - ground;
    runFor(1.5f);

    // Standing in the column: the lift, the hover band and two seconds of hover.
    placeAt(kJet);
    runFor(4.0f, [&] {
      m.hover = std::max(m.hover, player->getPosition().y - kJet.y);
      return false;
    });

    // Run at the jet from in front of it: the column carries po up its ledge's face onto its top.
    placeAt(kJet - Vector3(0, 0, 4));
    runFor(0.5f);
    InputInjector::key('W', true);
    m.onLedge = runFor(8.0f, [&] { return onJetLedge(); });
    InputInjector::key('W', false);
    m.rideEnd = player->getPosition();
    running = false;
    EventDispatcher::get().unsubscribe(EventNames::RESPAWN_TO_LAST_CHECKPOINT, listenerKey(this));
    endLevel();
    return m;
  }
  bool running = false;
  int respawns = 0;
};

TEST_F(FrameRate, JetLiftReleasedRunAndCameraAgreeAt60_10And5FramesASecond) {
  const float rates[] = {60.0f, 10.0f, 5.0f};
  Measured at60;
  for (float fps : rates) {
    SCOPED_TRACE(testing::Message() << fps << " frames a second");
    const Measured m = play(fps);
    EXPECT_TRUE(m.flightEnded);
    EXPECT_TRUE(m.onLedgeFromFlight) << "W from the end of the opening flight took po to (" << m.flightRunEnd.x << ", "
                                     << m.flightRunEnd.y << ", " << m.flightRunEnd.z << ")";
    EXPECT_TRUE(m.respawned);
    EXPECT_EQ(m.framesInGrass, 0) << "the camera passed through the grass on the way from the checkpoint";
    EXPECT_TRUE(m.onLedge) << "the jet carried po to (" << m.rideEnd.x << ", " << m.rideEnd.y << ", " << m.rideEnd.z
                           << ")";
    if (fps == 60.0f) {
      at60 = m;
      // The lift stops at the hovering height, 8 above the jet, and bobs half a unit about it.
      EXPECT_GT(m.hover, 7.9f);
      EXPECT_LT(m.hover, 9.5f);
      EXPECT_GT(m.slide, 0.2f);
      EXPECT_GT(m.arc, 1.0f);
      // Its usual distance, a little over the near end of its band, and a visible turn.
      EXPECT_GT(m.behind, 3.0f);
      EXPECT_LT(m.behind, 6.0f);
      EXPECT_GT(std::fabs(m.turn), 0.05f);
    } else {
      EXPECT_NEAR(m.behind, at60.behind, 0.1f * at60.behind);
      EXPECT_NEAR(m.turn, at60.turn, 0.1f * std::fabs(at60.turn));
      EXPECT_NEAR(m.hover, at60.hover, 0.1f * at60.hover);
      EXPECT_NEAR(m.slide, at60.slide, 0.1f * at60.slide);
      EXPECT_NEAR(m.arc, at60.arc, 0.1f * at60.arc);
    }
    ASSERT_FALSE(HasFatalFailure());
  }
}

}  // namespace
