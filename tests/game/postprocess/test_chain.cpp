// The chain runs the active components in the byte order of their names, each reading
// the picture the last drawing pass left and writing into the other half of the
// ping-pong pair; a component that draws nothing leaves the next one the same picture.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/postprocess/BlackFadein.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/FinalWhiteFadein.h"
#include "tests/game/postprocess/PostFixture.h"

namespace {

struct Visit {
  std::string name;
  Texture* read;
  Surface* bound;
};

// Records what it read and where it was drawing; draws nothing itself.
class RecordingComp : public IPostProcessComp {
 public:
  RecordingComp(std::string name, bool draws, std::vector<Visit>* log) : name_(std::move(name)), draws_(draws), log_(log) {}
  bool render(RenderTexture* source, RenderTexture*) override {
    Surface* bound = nullptr;
    d3dDevice->GetRenderTarget(0, &bound);
    log_->push_back({name_, source->getTexture(), bound});
    if (bound) bound->Release();
    return draws_;
  }
  int starts = 0;
  void start(float d, const Vector3* p, const PostProcessParams* m) override {
    ++starts;
    IPostProcessComp::start(d, p, m);
  }

 private:
  std::string name_;
  bool draws_;
  std::vector<Visit>* log_;
};

class ChainGL : public PostGL {
 protected:
  void SetUp() override {
    PostGL::SetUp();
    PostProcessManager& m = PostProcessManager::get();
    m.reset();
    m.getSwapTarget().create(kW, kH, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
    m.getHdrChain().init();
    scene = target(D3DFMT_A16B16G16R16F);
  }
  RecordingComp* add(const std::string& name, bool draws, bool active = true) {
    comps.emplace_back(new RecordingComp(name, draws, &log));
    RecordingComp* c = comps.back().get();
    if (!active) c->deactivate();
    PostProcessManager::get().registerNamed(name, c);
    return c;
  }
  void TearDown() override {
    comps.clear();
    PostGL::TearDown();
  }
  RenderTexture* scene = nullptr;
  std::vector<Visit> log;
  std::vector<std::unique_ptr<RecordingComp>> comps;
};

TEST_F(ChainGL, ComponentsRunInNameOrderAndPingPongOnlyWhenTheyDraw) {
  PostProcessManager& m = PostProcessManager::get();
  RenderTexture& swap = m.getSwapTarget();
  // Capitals sort first, as in the level's "BlackFadein" ... "radial_blur".
  add("radial_blur", true);
  add("displacement_map", false);
  add("cinematic_post_process", true);
  add("BlackFadein", true);
  add("FinalWhiteFadein", true, false);
  m.render(scene);

  // The HDR stage drew the scene into the swap target, so the components start from it.
  const std::vector<Visit> expected = {
      {"BlackFadein", swap.texture, scene->surface},
      {"cinematic_post_process", scene->texture, swap.surface},
      {"displacement_map", swap.texture, scene->surface},  // draws nothing: no swap
      {"radial_blur", swap.texture, scene->surface},
  };
  ASSERT_EQ(log.size(), expected.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].name, expected[i].name) << i;
    EXPECT_EQ(log[i].read, expected[i].read) << expected[i].name;
    EXPECT_EQ(log[i].bound, expected[i].bound) << expected[i].name;
  }
  // The anti-aliasing pass reads the last picture drawn.
  EXPECT_EQ(m.getSource(), scene);
}

TEST_F(ChainGL, WithNoComponentActiveTheAntiAliasingReadsTheHdrStagesPicture) {
  add("radial_blur", true, false);
  PostProcessManager::get().render(scene);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(PostProcessManager::get().getSource(), &PostProcessManager::get().getSwapTarget());
}

TEST_F(ChainGL, TheAntiAliasingIsSmaaAtTheHighestGraphicQualityAndFxaaBelowIt) {
  PostProcessManager& m = PostProcessManager::get();
  m.getSmaa().init();
  m.getFxaa().init(kW, kH);
  std::vector<D3DXHANDLE> passes;
  setPassObserver([](D3DXHANDLE technique, int, int, void* user) {
    static_cast<std::vector<D3DXHANDLE>*>(user)->push_back(technique);
  }, &passes);
  Effect* fx = postEffect();
  const D3DXHANDLE smaaWeights = fx->GetTechniqueByName("BlendWeightCalculation"), fxaa = fx->GetTechniqueByName("tech_fxaa");
  const int saved = Config::get().graphicQuality;
  for (int quality : {0, 1, 2}) {
    Config::get().graphicQuality = quality;
    passes.clear();
    m.render(scene);
    const bool smaa = std::find(passes.begin(), passes.end(), smaaWeights) != passes.end();
    const bool fxaaRan = std::find(passes.begin(), passes.end(), fxaa) != passes.end();
    EXPECT_EQ(smaa, quality >= 2) << quality;
    EXPECT_EQ(fxaaRan, quality < 2) << quality;
  }
  Config::get().graphicQuality = saved;
  setPassObserver(nullptr, nullptr);
  m.getSmaa().releaseDeviceResources();  // its tables belong to this test's device
}

TEST_F(ChainGL, TriggerStartsOnlyRegisteredNamesAndAddsNoEntry) {
  PostProcessManager& m = PostProcessManager::get();
  EXPECT_FALSE(m.trigger("radial_blur", 1.0f, nullptr, nullptr));  // nothing registered at all
  RecordingComp* blur = add("radial_blur", true, false);
  EXPECT_FALSE(m.trigger("no_such_effect", 1.0f, nullptr, nullptr));
  EXPECT_EQ(m.getComponents().count("no_such_effect"), 0u);
  EXPECT_TRUE(m.trigger("radial_blur", 1.0f, nullptr, nullptr));
  EXPECT_EQ(blur->starts, 1);
  EXPECT_TRUE(blur->isActive());
}

TEST_F(ChainGL, RegistrationKeepsTheLastUnderANameAndForgetsDestroyedComponents) {
  PostProcessManager& m = PostProcessManager::get();
  add("fade", true);
  RecordingComp* second = add("fade", true);
  ASSERT_EQ(m.getComponents().size(), 1u);
  EXPECT_EQ(m.getComponents().at("fade"), second);
  comps.clear();  // the component goes with its entity
  EXPECT_TRUE(m.getComponents().empty());
  m.render(scene);  // and no pass calls it
  EXPECT_TRUE(log.empty());
}

TEST_F(ChainGL, ALevelBootRegistersItsEffectsAndAnUnloadForgetsThem) {
  PostProcessManager& m = PostProcessManager::get();
  const int uploads = m.getSmaa().tableUploads();
  for (int level = 0; level < 2; ++level) {
    m.init();
    std::vector<std::string> names;
    for (const auto& e : m.getComponents()) names.push_back(e.first);
    EXPECT_EQ(names, (std::vector<std::string>{"FinalWhiteFadein", "cinematic_post_process", "displacement_map",
                                               "radial_blur"}));
    EXPECT_TRUE(m.trigger("cinematic_post_process", 0.0f, nullptr, nullptr));
    m.reset();
    EXPECT_TRUE(m.getComponents().empty());
    EntityManager::get().clear();
  }
  // The tables' textures were made once for both levels.
  EXPECT_EQ(m.getSmaa().tableUploads() - uploads, 1);
}

}  // namespace
