// The help prompts of the sample level, played in-process on the stepped clock, on a first visit
// and again after the level was left for the title and started anew in the same run: the first
// touch of the clay step shows the smash prompt, and the check trigger on the causeway stops
// the game on the combat prompt. The game stands still only while that prompt is drawn; left
// unconfirmed, the prompt's time ends the stop, and its picture fades out over the running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/ai/GameAssistenceComp.h"
#include "game/core/Config.h"
#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/SceneManager.h"
#include "game/logic/LogicController.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/CollisionEventKeys.h"
#include "tests/game/app/LevelSuite.h"

namespace {

constexpr float kRunSpeed = 4.5f;  // about the player's run, units per second

class LevelPrompts : public SteppedLevel {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startPlayedLevel());
  }
  void TearDown() override {
    GameTimer::get().timeScale = 1.0f;
    endLevel();
  }

  // The prompt's group for this machine's device and the configured language.
  static std::string prompt(GameAssistenceComp::Prompt which) {
    return GameAssistenceComp::promptName(which, ControlSettings::get().isPadConnected(),
                                          GameAssistenceComp::suffixFor(Config::get().language));
  }

  // The strongest alpha a group of that name is drawn with on the screen after the last update,
  // as the drawing takes it: listed and drawable, each live particle of each running system
  // whose middle lies on the screen (the screen stage draws in the screen's own -1..1 square).
  // 0 when nothing of it is drawn there.
  static float drawnAlpha(const std::string& name) {
    float strongest = 0.0f;
    for (const PoolList<ParticleGroupEntry>& list : ParticleSystemManager::get().activeLists)
      for (uint32_t i = 0; i < list.count; ++i) {
        const ParticleGroupEntry* entry = list.items[i];
        if (entry->group->name != name || !entry->alive) continue;
        for (const ParticleSystem& s : entry->group->systems) {
          if (s.finished) continue;
          for (int j = 0; j < s.liveCount; ++j) {
            const ParticleInstance& drawn = s.instances[static_cast<size_t>(j)];
            if (std::fabs(drawn.position.x) < 1.0f && std::fabs(drawn.position.y) < 1.0f)
              strongest = std::max(strongest, drawn.alpha);
          }
        }
      }
    return strongest;
  }

  // The physics step's report of the player's first touch of a level piece.
  void touch(const char* piece) {
    Entity* entity = EntityManager::get().getEntityByName(piece);
    ASSERT_NE(entity, nullptr) << piece;
    Event event(EventNames::COLLISION_FIRST_ENTER);
    event.params[CollisionEventKeys::TYPE] = std::string(piece);
    event.params[CollisionEventKeys::TARGET] = player;
    event.params[CollisionEventKeys::OTHER] = entity;
    EventDispatcher::get().sendEvent(event);
  }

  // One visit's prompts: the smash prompt on the clay step, then the combat prompt on the run
  // up the causeway, left unconfirmed. Every frame the game stands still, the combat prompt is
  // drawn; the stop lasts the prompt's time, and the game does not stop again after it.
  void playThePrompts(int visit) {
    touch("p_floating_b002");
    ASSERT_TRUE(runUntil([] { return drawnAlpha(prompt(GameAssistenceComp::kSmash)) > 0.9f; }, 60))
        << "visit " << visit << ": no smash prompt";
    EXPECT_EQ(GameTimer::get().timeScale, 1.0f) << "visit " << visit << ": the smash prompt holds nothing";

    const std::string combat = prompt(GameAssistenceComp::kCombat);
    ASSERT_TRUE(standAt(Vector3(0, 0, -17.0f)));
    ASSERT_TRUE(runUntil([] { return GameTimer::get().timeScale == 0.0f; }, 60, Vector3(0, 0, -kRunSpeed)))
        << "visit " << visit << ": the check trigger did not stop the game; the player is at z "
        << player->getPosition().z;
    int frozen = 0, unseen = 0, faint = 0;
    float weakest = 1.0f;
    for (int i = 0; i < 600; ++i) {
      frame();
      if (GameTimer::get().delta != 0.0f) break;  // this frame the game went on
      ++frozen;
      const float alpha = drawnAlpha(combat);
      weakest = std::min(weakest, alpha);
      if (!(alpha > 0.0f)) ++unseen;
      // Past its fade-in (the first tenth of its life) the prompt stands at full strength.
      if (frozen * kDt > 1.0f && alpha < 0.9f) ++faint;
    }
    EXPECT_EQ(unseen, 0) << "visit " << visit << ": frozen frames without the prompt, of " << frozen;
    EXPECT_EQ(faint, 0) << "visit " << visit << ": frozen frames with a faded prompt, of " << frozen
                        << "; the weakest alpha " << weakest;
    // The prompt's own time: 6.8 s, then the game goes on by itself.
    EXPECT_GT(frozen * kDt, 6.5f) << "visit " << visit;
    EXPECT_LT(frozen * kDt, 7.0f) << "visit " << visit;
    EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
    // Its picture fades out over the running game, which never stops for it again.
    bool fadedOut = false;
    for (int i = 0; i < 90; ++i) {
      frame();
      EXPECT_NE(GameTimer::get().delta, 0.0f) << "visit " << visit << ": stopped again " << i << " frames on";
      if (drawnAlpha(combat) == 0.0f) {
        fadedOut = true;
        break;
      }
    }
    EXPECT_TRUE(fadedOut) << "visit " << visit << ": the combat prompt stays on the screen";
  }
};

TEST_F(LevelPrompts, EachVisitShowsItsPromptsAndTheGameStandsStillOnlyWhileTheCombatPromptIsDrawn) {
  // Before the prompts the player's steps raise dust where they land, in groups started by name
  // and placed in the world, as any play's first moves do.
  ASSERT_TRUE(standAt(Vector3(2.0f, 0, 2.0f)));
  for (int i = 0; i < 6; ++i)
    ParticleSystemManager::get().spawnGroup("step_dust", true, player->getPosition(), D3DXQUATERNION(0, 0, 0, 1));
  frames(60);
  ASSERT_NO_FATAL_FAILURE(playThePrompts(1));

  // Back to the title, then "Start": the level anew in the same run, its prompts again.
  SceneManager& scenes = SceneManager::get();
  scenes.changeScene(0);
  ASSERT_TRUE(runUntil([&] { return scenes.getCurrentIndex() == 0; }, 30));
  frames(30);
  scenes.changeScene(1);
  ASSERT_TRUE(runUntil([&] { return scenes.getCurrentIndex() == 1; }, 30));
  frames(19);
  ASSERT_NO_FATAL_FAILURE(findPlayer());
  EXPECT_EQ(GameTimer::get().timeScale, 1.0f);
  ASSERT_NO_FATAL_FAILURE(playThePrompts(2));
}

}  // namespace
