// The culling index over overlapping boxes and the shadow casters a split
// camera gathers.
#include <gtest/gtest.h>

#include <functional>

#include "game/core/FrustumCulling.h"
#include "game/render/CullIndex.h"
#include "game/render/ShadowCasterSet.h"
#include "tests/game/render/RenderFixtures.h"

using namespace fixtures;

namespace {

// Builds a static record whose box spans the given x, z rectangle and runs from 0 to 1 in y. The
// world box is a copy of the local box because no owner moves it. The record is allocated with new
// and handed to the index by the caller.
CullRecord* staticRecord(float x0, float z0, float x1, float z1) {
  CullRecord* r = new CullRecord;
  r->localBox.setMinMax(Vector3(x0, 0, z0), Vector3(x1, 1, z1));
  r->worldBox = r->localBox;
  return r;
}

// Counts every entry in the subtree that points to r, so a record copied into several leaves is
// counted once per leaf.
int countLeavesHolding(const SpatialNode& n, const CullRecord* r) {
  int hits = 0;
  for (const SpatialEntry& e : n.entries) hits += e.record == r;
  for (const SpatialNode* c : n.children) hits += countLeavesHolding(*c, r);
  return hits;
}

// A leaf has depth 0. Any other node is one deeper than its deepest child, so a root with four
// leaf children has depth 1.
int depthOf(const SpatialNode& n) {
  int d = 0;
  for (const SpatialNode* c : n.children) d = std::max(d, depthOf(*c));
  return n.children.empty() ? 0 : d + 1;
}

// Planes that see everything in x, z within [-half, half] and y within [-half, half].
void boxPlanes(D3DXPLANE planes[6], float half) {
  // Row-vector order gives scale then translate: x and y map to [-1, 1] and z to [0, 1]. For
  // example, with half = 10, z = -10 goes to -0.5 + 0.5 = 0.
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 1.0f / half, 1.0f / half, 0.5f / half);
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 0, 0, 0.5f);
  D3DXMatrixMultiply(&m, &m, &t);
  computeFrustumPlanes(planes, m);
}

}  // namespace

TEST(CullIndex, SplitsOnlyAtSixtyFourEntries) {
  // Running 63 and 64 pins the split threshold: one record fewer keeps the root a single leaf.
  for (int n : {63, 64}) {
    CullIndex index;
    // Each box is 0.5 wide at x = i, so the records sit side by side along x without overlapping.
    for (int i = 0; i < n; ++i) index.add(staticRecord(float(i), 0, float(i) + 0.5f, 0.5f));
    index.build();
    EXPECT_EQ(index.getRoot().hasChildren, n >= 64 ? 1 : 0) << n << " records";
    EXPECT_EQ(index.getRoot().children.size(), n >= 64 ? 4u : 0u) << n << " records";
  }
}

TEST(CullIndex, StraddlingRecordLivesInTwoLeavesStampedOnceAndLeavesBoth) {
  CullIndex index;
  // 64 small boxes spread over [0, 64] in x and z so the root splits at 32.
  for (int i = 0; i < 64; ++i) index.add(staticRecord(float(i), float(i), float(i) + 0.5f, float(i) + 0.5f));
  // x from 31 to 33 crosses the split at 32 while z from 1 to 2 stays in the lower half, so
  // exactly two leaves hold it.
  CullRecord* straddler = staticRecord(31.0f, 1.0f, 33.0f, 2.0f);  // across x = 32, inside z < 32
  index.add(straddler);
  index.build();
  ASSERT_TRUE(index.getRoot().hasChildren);
  EXPECT_EQ(countLeavesHolding(index.getRoot(), straddler), 2);

  D3DXPLANE planes[6];
  boxPlanes(planes, 1000.0f);
  // The box seen by these planes reaches 1000 in every direction, so every record is inside.
  // Although the straddler is met in two leaves, it must carry this cull's stamp.
  const int stamp = index.cull(planes);
  EXPECT_EQ(straddler->stamp, stamp);
  // Each cull returns a stamp one higher than the last, so a record left from an earlier pass
  // never matches.
  EXPECT_EQ(index.cull(planes), stamp + 1);

  index.remove(straddler);
  EXPECT_EQ(index.getStaticRecords().size(), 64u);
  for (const SpatialNode* c : index.getRoot().children) {
    for (const SpatialEntry& e : c->entries) EXPECT_NE(e.id, 65);
  }
}

TEST(CullIndex, PileOfIdenticalBoxesStopsSplitting) {
  // Every entry overlaps every quarter: splitting would copy the pile forever.
  CullIndex index;
  // The far box makes 501 entries, so the root has to split. The 500 identical boxes then keep
  // landing together, and only the depth limit ends the splitting.
  for (int i = 0; i < 500; ++i) index.add(staticRecord(0, 0, 10, 10));
  index.add(staticRecord(100, 100, 101, 101));
  index.build();
  EXPECT_LE(depthOf(index.getRoot()), SpatialNode::kMaxDepth);
  D3DXPLANE planes[6];
  boxPlanes(planes, 1000.0f);
  const int stamp = index.cull(planes);
  for (CullRecord* r : index.getStaticRecords()) EXPECT_EQ(r->stamp, stamp);
}

TEST(CullIndex, OnlyRecordsInsideTheFrustumAreStamped) {
  CullIndex index;
  CullRecord* near = staticRecord(-1, -1, 1, 1);
  CullRecord* far = staticRecord(500, 500, 501, 501);
  index.add(near);
  index.add(far);
  index.build();
  D3DXPLANE planes[6];
  // Planes with half = 10 hold the box at ±1 but not the one at 500.
  boxPlanes(planes, 10.0f);
  const int stamp = index.cull(planes);
  EXPECT_EQ(near->stamp, stamp);
  EXPECT_NE(far->stamp, stamp);
}

TEST(CullIndex, DynamicRecordFollowsItsOwner) {
  Entity owner;
  CullIndex index;
  CullRecord* r = new CullRecord;
  r->owner = &owner;
  r->dynamic = true;
  r->localBox.setMinMax(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
  index.add(r);
  index.build();
  D3DXPLANE planes[6];
  boxPlanes(planes, 10.0f);

  // At x = 9.4 the unit box spans 8.9 to 9.9, still inside the bound of 10. At 50 and -20 it lies
  // wholly outside.
  struct Case { float x; bool seen; } cases[] = {{0, true}, {50, false}, {9.4f, true}, {-20, false}};
  for (const Case& c : cases) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, c.x, 0, 0);
    owner.getTransform()->setWorldMatrix(m);
    // Each cull must rebuild the world box from the owner's new matrix, which the centre check
    // confirms.
    const int stamp = index.cull(planes);
    EXPECT_EQ(r->stamp == stamp, c.seen) << "owner at x = " << c.x;
    EXPECT_FLOAT_EQ(r->worldBox.center.x, c.x);
  }
}

TEST(ShadowCasterSet, GathersOnlyActiveCastingVisibleCasters) {
  auto mesh = makeMesh();
  Entity* camHolder = nullptr;
  CameraComp* cam = makeCamera(camHolder, Vector3(0, 0, 10), Vector3(0, 0, 0));

  // Skinned (AnimationComp) and rigid (RigidAnimationComp) casters, in and out of view.
  struct Case { const char* anim; float x; bool active; bool casts; bool gathered; } cases[] = {
      {"AnimationComp", 0, true, true, true},       {"AnimationComp", 0, false, true, false},
      {"AnimationComp", 0, true, false, false},     {"AnimationComp", 500, true, true, false},
      {"RigidAnimationComp", 0, true, true, true},  {"RigidAnimationComp", 0, false, true, false},
      {"RigidAnimationComp", 500, true, true, false}};
  ShadowCasterSet set;
  std::vector<std::unique_ptr<Entity>> entities;
  for (const Case& c : cases) {
    // The animation component's name picks the caster kind. The test only asks whether a caster
    // appears in either visible list.
    entities.emplace_back(makeEntity(mesh.get(), c.x, 0, 0));
    entities.back()->addComponent(c.anim, new Component);
    MeshRenderComp* comp = entities.back()->getComponent<MeshRenderComp>();
    comp->setCastsShadow(c.casts);
    if (!c.active) comp->deactivate();
    set.add(comp);
  }
  set.build();
  set.gatherShadowCasters(cam);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const MeshRenderComp* comp = entities[i]->getComponent<MeshRenderComp>();
    bool found = false;
    for (const ShadowCaster* s : set.getVisibleSkinned()) found |= s->component == comp;
    for (const ShadowCaster* s : set.getVisibleRigid()) found |= s->component == comp;
    EXPECT_EQ(found, cases[i].gathered) << "case " << i;
  }

  // Removing a rigid caster releases its record and leaves the rest gatherable.
  set.remove(entities[4]->getComponent<MeshRenderComp>());
  set.gatherShadowCasters(cam);
  // The rigid list still holds the inactive and the far rigid casters after the removal; only the
  // visible lists are filtered.
  EXPECT_EQ(set.getRigidCasters().size(), 2u);
  EXPECT_TRUE(set.getVisibleRigid().empty());
  // The skinned case that is active, casting and in view is the only one left visible.
  EXPECT_EQ(set.getVisibleSkinned().size(), 1u);
  delete camHolder;
}
