// The animation update's hand-off on real threads: the sample characters, two of
// each sharing a core model, posed and their bone palettes filled by two
// std::threads on disjoint shares as the parallel loop's workers do it. Run by the ThreadSanitizer pass,
// where the loop itself runs on one thread (oneTBB's hand-offs are invisible to
// the sanitizer), so this is where a race between characters would show.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <cal3d/loader.h>
#include <cal3d/skeleton.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/GameTimer.h"

namespace {

TEST(AnimationThreads, TwoWorkersUpdateCharactersThatShareCoreModels)
{
    for (const char* model : {"hun", "po"})
        if (!std::ifstream(std::string("data/animation/") + model + "/" + model + ".csf").good())
            GTEST_SKIP() << "data/animation/" << model << " not generated (build the chargen_data target)";
    CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
    GameTimer::get().delta = 1.0f / 60.0f;
    AnimationManager& manager = AnimationManager::get();
    manager.clear();
    // Interleaved, so each worker's share holds both characters.
    std::vector<std::unique_ptr<AnimationComp>> comps;
    for (const char* model : {"hun", "po", "hun", "po"}) {
        comps.push_back(std::make_unique<AnimationComp>());
        AnimationComp& anim = *comps.back();
        anim.createCoreModel(model);
        anim.loadAnimationParams(model);
        ASSERT_TRUE(anim.createModel()) << model;
        anim.init();
        // Every bone in one palette: the update fills it after posing.
        std::vector<uint32_t> bones(anim.getModel()->getSkeleton()->getVectorBone().size());
        for (size_t b = 0; b < bones.size(); ++b)
            bones[b] = static_cast<uint32_t>(b);
        anim.getModel()->setPaletteBones({bones});
    }
    ASSERT_EQ(manager.getComponentCount(), comps.size());
    comps[0]->playAction("dash");
    comps[1]->playAction("jump");
    comps[3]->playCycle("run");

    for (int frame = 0; frame < 30; ++frame) {
        std::thread a([&] { manager.updateRange(0, 2); });
        std::thread b([&] { manager.updateRange(2, 4); });
        a.join();
        b.join();
    }
    // Both shares ran: every character stands up, its palette filled from that pose.
    for (auto& anim : comps) {
        EXPECT_GT(anim->getBonePosition("Bip001 Head").y, 1.0f);
        ModelWrapper* model = anim->getModel();
        EXPECT_TRUE(model->palettesCurrent());
        const int head = model->getBoneId("Bip001 Head");
        ASSERT_GE(head, 0);
        std::vector<float> rows(12);
        model->fillSkinningPalette({static_cast<uint32_t>(head)}, rows.data());
        EXPECT_EQ(std::vector<float>(model->getPalette(0) + 12 * head, model->getPalette(0) + 12 * head + 12), rows);
    }

    comps.clear();
    manager.clear();
    CalLoader::setLoadingMode(0);
}

}  // namespace
