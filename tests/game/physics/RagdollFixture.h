#pragma once
// A real Bullet world with a floor, and the generated sample characters, run
// from a scratch folder whose data/animation is the repository's: tests write
// their own ragdoll descriptions to data/ragdolls/ there.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <cal3d/loader.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/SkeletonWrapper.h"
#include "game/physics/RagdollComp.h"
#include "tests/game/physics/PhysicsFixture.h"

class RagdollFixture : public PhysicsFixture {
 protected:
  void SetUp() override {
    char cwd[4096];
    repo = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
    if (!std::ifstream(repo + "/data/animation/hun/hun.csf").good())
      GTEST_SKIP() << "data/animation/hun not generated (build the chargen_data target)";
    char pattern[] = "/tmp/nerith_ragdoll_XXXXXX";
    scratch = mkdtemp(pattern);
    std::filesystem::create_directories(scratch + "/data/ragdolls");
    std::filesystem::create_directory_symlink(repo + "/data/animation", scratch + "/data/animation");
    for (const char* name : {"hun", "guardian"})
      std::filesystem::copy_file(repo + "/data/ragdolls/" + name + ".xml",
                                 scratch + "/data/ragdolls/" + name + ".xml");
    if (chdir(scratch.c_str()) != 0) FAIL() << "chdir";
    CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
    GameTimer::get().delta = kDt;
    PhysicsFixture::SetUp();
    addFloor();
  }
  void TearDown() override {
    if (scratch.empty()) return;
    PhysicsFixture::TearDown();
    AnimationManager::get().clear();
    CalLoader::setLoadingMode(0);
    if (chdir(repo.c_str()) != 0) ADD_FAILURE() << "chdir back";
    std::filesystem::remove_all(scratch);
  }

  void writeDescription(const std::string& name, const std::string& text) {
    std::ofstream(scratch + "/data/ragdolls/" + name + ".xml") << text;
  }

  /// A character of the model standing at position, animated once; its ragdoll (of the
  /// description) switched off before it is attached, as the builders do.
  Entity* makeCharacter(const std::string& name, const std::string& model, const std::string& ragdollName,
                        const Vector3& position) {
    Entity* e = makeEntity(name, position);
    auto* anim = new AnimationComp;
    anim->createCoreModel(model);
    anim->loadAnimationParams(model);
    anim->createModelInstance();
    e->addComponent(anim);
    auto* ragdoll = new RagdollComp;
    ragdoll->setRagdollName(ragdollName);
    ragdoll->deactivate();
    e->addComponent(ragdoll);
    e->init();
    anim->update();
    return e;
  }
  static RagdollComp* ragdollOf(Entity* e) { return e->getComponent<RagdollComp>(); }
  static AnimationComp* animationOf(Entity* e) { return e->getComponent<AnimationComp>(); }

  std::string repo;
  std::string scratch;
};
