// The animation debug views on the generated character po: bone lines where the
// posed bones are, the Cal3D-skinned mesh around them, and the "animInfo" switch
// that shows both over the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <cal3d/cal3d.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationManager.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/services/IDebugDraw.h"

namespace {

// Keeps what is drawn.
class RecordingDraw : public IDebugDraw {
 public:
  // Counts the world transforms set, so the animInfo pass can be shown to set exactly one.
  void setWorldTransform(const D3DXMATRIX&) override { ++worldSets; }
  void drawDebugAxes() override {}
  void drawDebugViewCone(float, uint32_t, float) override {}
  void drawDebugFrustum(const CameraComp&, uint32_t) override {}
  void drawDebugText(float, float, uint32_t, const char*) override {}
  void drawDebugLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, uint32_t colour) override {
    lines.push_back({from, to, colour});
  }
  // Checks each batch the way a renderer would need it: a 32-byte stride and every index below the
  // vertex count. It then tracks the lowest and highest y, taken as the second float of each
  // vertex, and records the cull mode in force at the draw.
  void drawIndexedTriangleList(const void* vertices, uint32_t vertexCount, uint32_t vertexStride,
                               const uint32_t* indices, uint32_t triangleCount) override {
    triangles += triangleCount;
    EXPECT_EQ(vertexStride, 32u);
    for (uint32_t i = 0; i < triangleCount * 3; ++i) ASSERT_LT(indices[i], vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
      const float* p = reinterpret_cast<const float*>(static_cast<const char*>(vertices) + v * vertexStride);
      top = std::max(top, p[1]);
      bottom = std::min(bottom, p[1]);
    }
    cullWhenDrawn = cull;
  }
  void clearTexture(uint32_t) override { ++textureClears; }
  CullMode getCullMode() const override { return cull; }
  void setCullMode(CullMode mode) override { cull = mode; }

  struct Line {
    D3DXVECTOR3 from, to;
    uint32_t colour;
  };
  std::vector<Line> lines;
  uint32_t triangles = 0;
  // These start beyond any real height, so the first vertex sets both.
  float top = -1e9f, bottom = 1e9f;
  int worldSets = 0, textureClears = 0;
  // cull starts counter-clockwise, and the second test expects renderDebug to leave it that way.
  CullMode cull = kCullCounterClockwise, cullWhenDrawn = kCullCounterClockwise;
};

class DebugViews : public ::testing::Test {
 protected:
  // Skips when the generated po data are absent. The loading mode is set before any Cal3D file is
  // read and reset in TearDown, and the recorder is installed so the views draw into it.
  void SetUp() override {
    if (!std::ifstream("data/animation/po/po.csf").good() || !std::ifstream("data/animation/po/po.cmf").good())
      GTEST_SKIP() << "data/animation/po not generated (build the chargen_data target)";
    CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
    GameTimer::get().delta = 0.1f;
    IDebugDraw::install(&draw);
  }
  void TearDown() override {
    // Uninstalls the recorder before draw is destroyed. It also clears the manager and turns
    // animInfo off, so the next test starts with no registered component.
    IDebugDraw::install(nullptr);
    CalLoader::setLoadingMode(0);
    AnimationManager::get().animInfo() = false;
    AnimationManager::get().clear();
  }
  RecordingDraw draw;
};

TEST_F(DebugViews, SkeletonLinesJoinTheBonesAndTheSoftwareMeshStandsAroundThem) {
  AnimationComp anim;
  anim.createCoreModel("po");
  anim.loadAnimationParams("po");
  ASSERT_TRUE(anim.createModel());
  anim.update();
  ModelWrapper* model = anim.getModel();

  // Every skeleton line must be red, and one must end within 1e-4 of the posed head bone.
  model->drawSkeleton();
  ASSERT_FALSE(draw.lines.empty());
  const Vector3 head = anim.getBonePosition("Bip001 Head");
  bool headReached = false;
  for (const RecordingDraw::Line& l : draw.lines) {
    EXPECT_EQ(l.colour, 0xFFFF0000u);
    headReached = headReached || (std::fabs(l.to.x - head.x) < 1e-4f && std::fabs(l.to.y - head.y) < 1e-4f &&
                                  std::fabs(l.to.z - head.z) < 1e-4f);
  }
  EXPECT_TRUE(headReached) << "a line ends at the head bone";

  // The game draws converted meshes: until the core mesh is attached there is nothing to skin.
  model->renderSoftware();
  EXPECT_EQ(draw.triangles, 0u);
  ASSERT_TRUE(model->attachSoftwareMeshes("data/animation/po/po.cmf"));
  model->update(0.0f);
  model->renderSoftware();
  EXPECT_GT(draw.triangles, 100u);
  EXPECT_EQ(draw.cullWhenDrawn, IDebugDraw::kCullNone);
  EXPECT_EQ(draw.cull, IDebugDraw::kCullNone) << "left off, as the debug view leaves it";
  // Skinned into the pose: from the feet to above the head bone.
  EXPECT_LT(draw.bottom, 0.3f);
  EXPECT_GT(draw.top, head.y);
  EXPECT_LT(draw.top, head.y + 0.6f);

  EXPECT_TRUE(model->attachSoftwareMeshes("data/animation/po/missing.cmf")) << "tried once: later calls keep the answer";
}

TEST_F(DebugViews, AnimInfoShowsEveryCharacterOverTheFrameAndLeavesTheCullModeAsItWas) {
  // After init the manager holds this one component, which the count check confirms.
  Entity owner;
  owner.setName("po");
  AnimationComp* anim = new AnimationComp;
  anim->createCoreModel("po");
  anim->loadAnimationParams("po");
  ASSERT_TRUE(anim->createModel());
  owner.addComponent(anim);
  owner.init();
  anim->update();
  AnimationManager& manager = AnimationManager::get();
  ASSERT_EQ(manager.getComponentCount(), 1u);

  // With animInfo off, renderDebug draws neither lines nor triangles.
  manager.renderDebug();
  EXPECT_TRUE(draw.lines.empty());
  EXPECT_EQ(draw.triangles, 0u);

  // Switched on, a single pass draws the lines and the skinned mesh and sets the world transform
  // once. It then leaves the cull mode counter-clockwise, where renderSoftware on its own leaves
  // it off.
  manager.animInfo() = true;
  manager.renderDebug();
  EXPECT_FALSE(draw.lines.empty());
  EXPECT_GT(draw.triangles, 100u);
  EXPECT_EQ(draw.worldSets, 1);
  EXPECT_EQ(draw.cull, IDebugDraw::kCullCounterClockwise);
}

}  // namespace
