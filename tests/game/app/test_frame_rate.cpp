// The player's moves in seconds, whatever the frame rate: the sample level played in-process on
// stepped clocks of 60, 10 and 5 frames a second. The air jet lifts po to the same height and
// carries a run onto its ledge, a run let go slides the same distance and a jump follows the same
// arc in seconds, at each rate; a slow machine plays the same game as a fast one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "game/ai/AIPlayer.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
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
  bool onLedge = false;
  Vector3 rideEnd;
};

class FrameRate : public SteppedLevel {
 protected:
  void TearDown() override {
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
  Measured play(float fps) {
    Measured m;
    frameDt = 1.0f / fps;
    running = true;
    startLevel();
    runFor(1.0f);
    findPlayer();
    if (player == nullptr || body == nullptr) return m;
    EXPECT_EQ(player->getComponent<AIPlayer>()->getState(), "po");

    // A run ahead from the start for a second and a half, then the key let go.
    runFor(0.5f);
    InputInjector::key('W', true);
    runFor(1.5f);
    InputInjector::key('W', false);
    const Vector3 released = player->getPosition();
    runFor(2.0f);
    m.slide = player->getPosition().distanceXZ(released);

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
    m.onLedge = runFor(8.0f, [&] {
      const Vector3 p = player->getPosition();
      return p.z > 16.0f && std::fabs(p.y - 8.0f) < 0.3f && body->isOnGround();
    });
    InputInjector::key('W', false);
    m.rideEnd = player->getPosition();
    running = false;
    endLevel();
    return m;
  }
  bool running = false;
};

TEST_F(FrameRate, JetLiftAndReleasedRunAgreeAt60_10And5FramesASecond) {
  const float rates[] = {60.0f, 10.0f, 5.0f};
  Measured at60;
  for (float fps : rates) {
    SCOPED_TRACE(testing::Message() << fps << " frames a second");
    const Measured m = play(fps);
    EXPECT_TRUE(m.onLedge) << "the jet carried po to (" << m.rideEnd.x << ", " << m.rideEnd.y << ", " << m.rideEnd.z
                           << ")";
    if (fps == 60.0f) {
      at60 = m;
      // The lift stops at the hovering height, 8 above the jet, and bobs half a unit about it.
      EXPECT_GT(m.hover, 7.9f);
      EXPECT_LT(m.hover, 9.5f);
      EXPECT_GT(m.slide, 0.2f);
      EXPECT_GT(m.arc, 1.0f);
    } else {
      EXPECT_NEAR(m.hover, at60.hover, 0.1f * at60.hover);
      EXPECT_NEAR(m.slide, at60.slide, 0.1f * at60.slide);
      EXPECT_NEAR(m.arc, at60.arc, 0.1f * at60.arc);
    }
    ASSERT_FALSE(HasFatalFailure());
  }
}

}  // namespace
