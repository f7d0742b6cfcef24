// The player's life symbols: which row of the character's table the life
// falls in, the flare and settling of a hit, the reload that fills the life,
// and the table file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "game/ai/AIPlayer.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/LifeEffect.h"
#include "game/render/MeshRenderComp.h"

namespace {

// Fixture with a po entity holding a mesh and a player entity holding the AIPlayer controller and
// the LifeEffect. Both symbol tables are replaced with three known rows so the tests can predict
// alpha.
class LifeEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
    po = new Entity;
    po->setTag("po");
    poMesh = new MeshRenderComp;
    po->addComponent(poMesh);
    player = new Entity;
    player->setTag("player");
    controller = new AIPlayer;
    player->addComponent(controller);
    life = new LifeEffect;
    player->addComponent(life);
    EntityManager::get().addEntity(po);
    EntityManager::get().addEntity(player);
    // Both calls come after the two entities are added to the manager.
    life->init();
    life->onSceneLoaded();
    // Rows (alpha, life): 0.2 up to a quarter, 0.5 up to half, 1.0 up to full.
    const LifeEffect::Row rows[] = {{0.2f, 0.25f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    // Rows past the third copy the full-life row, so any life above half lands on alpha 1.0.
    for (int i = 0; i < LifeEffect::kRows; ++i) life->poSymbols[i] = life->hunSymbols[i] = rows[i < 3 ? i : 2];
    // Short durations let counts of 0.1 s steps cross each stage of a hit or reload.
    life->hitHighAllDuration = 1.0f;
    life->hitFadeOneDuration = 1.0f;
    life->reloadLifeDuration = 1.5f;
  }
  void TearDown() override {
    EntityManager::get().clear();
    GameplayManager::get().clear();
  }
  // One frame of dt seconds.
  void step(float dt) {
    GameTimer::get().delta = dt;
    life->update();
  }
  // Slot 0 of the life variables holds the phase and slot 2 holds the lit symbols' alpha.
  float phase() const { return life->getLifeVars()[0]; }
  float alpha() const { return life->getLifeVars()[2]; }

  Entity* po = nullptr;
  Entity* player = nullptr;
  MeshRenderComp* poMesh = nullptr;
  AIPlayer* controller = nullptr;
  LifeEffect* life = nullptr;
};

}  // namespace

// 300 is full life, the value the reload fills to, so after two frames the phase is idle and alpha
// is 1.0.
TEST_F(LifeEffectTest, AHitFlaresWithTheOldSymbolsAndThenSettlesOnTheNewRow) {
  controller->playerLife = 300.0f;
  step(0.1f);
  step(0.1f);
  EXPECT_EQ(phase(), 0.0f);
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  EXPECT_FLOAT_EQ(life->getLifeVars()[1], 0.7f);

  // 150 of 300 is half, which is the 0.5 row, so the drop starts a hit.
  controller->playerLife = 150.0f;
  step(0.1f);
  EXPECT_EQ(phase(), 2.0f);  // the first half at once
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  // Eleven more frames make 1.2 s, past the 1.0 s first half, giving phase 3.
  for (int i = 0; i < 11; ++i) step(0.1f);
  EXPECT_EQ(phase(), 3.0f);
  EXPECT_FLOAT_EQ(alpha(), 1.0f) << "the lit symbols change only when the hit is over";
  // Twelve more frames make 2.4 s in all, past both halves, so the new row's alpha of 0.5 finally
  // shows.
  for (int i = 0; i < 12; ++i) step(0.1f);
  EXPECT_EQ(phase(), 0.0f);
  EXPECT_FLOAT_EQ(alpha(), 0.5f);

  // A further drop within the same row starts nothing.
  controller->playerLife = 140.0f;
  step(0.1f);
  step(0.1f);
  EXPECT_EQ(phase(), 0.0f);
  EXPECT_EQ(life->getState(), "idleState");
}

TEST_F(LifeEffectTest, AReloadDuringAHitFillsTheLifeAndStartsNoFurtherHit) {
  // 60 / 300 = 0.2 falls in the first row, so two frames start hit phase 2.
  controller->playerLife = 60.0f;
  step(0.1f);
  step(0.1f);
  ASSERT_EQ(phase(), 2.0f);
  // The reload takes over at once and switches to phase 1.
  life->startReloadLife();
  EXPECT_EQ(phase(), 1.0f);
  // 17 frames make 1.7 s, past the 1.5 s reload.
  for (int i = 0; i < 17; ++i) step(0.1f);
  EXPECT_FLOAT_EQ(controller->playerLife, 300.0f);
  for (int i = 0; i < 5; ++i) step(0.1f);
  EXPECT_EQ(phase(), 0.0f);
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  // Equal indices mean no row change is left pending.
  EXPECT_EQ(life->currentIndex, life->previousIndex);
}

TEST_F(LifeEffectTest, SwitchingTheVisibleCharacterSwitchesTheTable) {
  const LifeEffect::Row hunRows[] = {{0.1f, 0.25f}, {0.3f, 0.5f}, {0.9f, 1.0f}};
  for (int i = 0; i < LifeEffect::kRows; ++i) life->hunSymbols[i] = hunRows[i < 3 ? i : 2];
  controller->playerLife = 300.0f;
  step(0.1f);
  step(0.1f);
  EXPECT_FLOAT_EQ(alpha(), 1.0f);
  // Switching off po's mesh puts hun on screen. Both full-life rows are row 2, so only the alpha
  // changes, to hun's 0.9.
  poMesh->deactivate();  // hun in play: his table, the same row number, so no hit
  step(0.1f);
  EXPECT_EQ(phase(), 0.0f);
  EXPECT_FLOAT_EQ(alpha(), 0.9f);
}

TEST(LifeEffectTable, RowsMissedAboveAndBelowFullLife) {
  LifeEffect::Row table[LifeEffect::kRows];
  for (int i = 0; i < LifeEffect::kRows; ++i) table[i] = {0.5f, 0.9f};
  // 7 is a sentinel that shows whether the call wrote the index.
  int index = 7;
  EXPECT_FLOAT_EQ(LifeEffect::symbolAlpha(table, 1.2f, &index), 1.0f);
  EXPECT_EQ(index, 7) << "no row matched: the index is left alone";
  EXPECT_FLOAT_EQ(LifeEffect::symbolAlpha(table, 0.95f, &index), 0.0f);
  EXPECT_FLOAT_EQ(LifeEffect::symbolAlpha(table, 0.3f, &index), 0.5f);
  EXPECT_EQ(index, 0);
}

// Writes ten po rows with alphas 0.0 to 0.9, so row 8 gets 0.8. The hun table is absent from the
// file and keeps 1.0.
TEST(LifeEffectTable, TheFileFillsNineRowsAndIgnoresATenth) {
  const char* path = "life_effect_test_table.xml";
  {
    std::ofstream out(path);
    out << "<reload_life_effect><bloom_weights reloadLifeDuration=\"2\"/><symbols_map_po>";
    for (int i = 0; i < 10; ++i) out << "<alpha_life_po alpha=\"0." << i << "\" life=\"0.5\"/>";
    out << "</symbols_map_po></reload_life_effect>";
  }
  LifeEffect life;
  life.load(path);
  // Removed before the checks, so the file is gone whatever they find.
  std::remove(path);
  EXPECT_FLOAT_EQ(life.reloadLifeDuration, 2.0f);
  EXPECT_FLOAT_EQ(life.poSymbols[8].alpha, 0.8f);
  EXPECT_FLOAT_EQ(life.hunSymbols[8].alpha, 1.0f);
}
