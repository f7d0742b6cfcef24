#pragma once
// A test of the particle manager on the test data's groups and the hand-driven clock.
#include <gtest/gtest.h>

#include "game/particles/ParticleGroupLibrary.h"
#include "game/particles/ParticleSystemManager.h"
#include "tests/game/particles/ParticleTestClock.h"

class ParticleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ptest::install();
    ParticleGroupLibrary::get().setFolder("tests/data/particles/");
    manager.init();
  }
  void TearDown() override {
    manager.clear();
    ParticleGroupLibrary::get().setFolder("data/particles/");
  }
  ParticleSystemManager& manager = ParticleSystemManager::get();
};
