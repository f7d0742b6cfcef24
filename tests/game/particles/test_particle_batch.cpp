// Render batches through a recording device: one instanced draw per system
// name with its technique, parameters and stream offset, the three-frame ring
// and the capacity of a frame's buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "game/core/Entity.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleMeshCache.h"
#include "game/particles/ParticleRenderBatch.h"
#include "platform/d3d9/D3D9Types.h"
#include "tests/game/particles/ParticleFixtures.h"
#include "tests/game/particles/RecordingParticleDevice.h"

namespace {

class ParticleBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ptest::install();
    // Every particle device call in these tests reaches the recording device.
    ParticleDevice::install(&device);
  }
  void TearDown() override {
    // The batch is destroyed first, while the recording device is still installed, so anything it
    // gives back on the way goes to that device.
    batch.reset();
    ParticleDevice::install(nullptr);
  }

  // A live group of one system named name with n particles.
  ParticleGroupEntry* makeGroup(const std::string& name, int n, int blendType = 0) {
    entities.emplace_back(new Entity);
    ParticleGroupComp* g = new ParticleGroupComp;
    entities.back()->addComponent(g);
    ParticleSystem& s = g->addSystem();
    s.name = name;
    s.blendType = blendType;
    // All n particles spawn on the first update with a life of 10 s, so the step below leaves n
    // live.
    ptest::burst(s, n);
    s.activate();
    ptest::step(s);
    // Marked alive, so the batch takes it as drawable.
    entries.emplace_back(new ParticleGroupEntry{g, true});
    return entries.back().get();
  }
  void makeBatch(int frames, int capacity) {
    batch.reset(new ParticleRenderBatch);
    batch->setFrameCount(frames);
    batch->setCapacity(capacity);
    batch->createFrames();
  }

  ptest::RecordingParticleDevice device;
  std::unique_ptr<ParticleRenderBatch> batch;
  std::vector<std::unique_ptr<Entity>> entities;
  std::vector<std::unique_ptr<ParticleGroupEntry>> entries;
};

TEST_F(ParticleBatch, OneInstancedDrawPerSystemNameWithItsTechniqueAndOffset) {
  makeBatch(1, 100);
  // The two sparks groups share one draw of 3 + 4 = 7 instances; smoke's 2 follow, so the 9
  // records of 84 bytes go up in one upload of 756 bytes and smoke starts at byte 588.
  batch->add(makeGroup("sparks", 3, 1));
  batch->add(makeGroup("smoke", 2, 0));
  batch->add(makeGroup("sparks", 4, 1));  // a second copy of the same description
  ParticleGroupEntry* hidden = makeGroup("glass", 5, 2);
  hidden->alive = false;  // not drawable this frame
  batch->add(hidden);
  // entries[0] and entries[2] are the two sparks groups; the draw is expected to carry facingType
  // 1, the later one's.
  entries[0]->group->systems[0].facingType = 2;
  entries[2]->group->systems[0].facingType = 1;  // the last contributor's settings draw the name
  batch->render();
  ASSERT_EQ(device.draws.size(), 2u);
  const ptest::RecordingParticleDevice::Draw& sparks = device.draws[0];
  EXPECT_EQ(sparks.technique, "tech_cpu_particle_additive");
  EXPECT_EQ(sparks.frequency0, D3DSTREAMSOURCE_INDEXEDDATA | 7u);  // the mesh indexed once per instance
  EXPECT_EQ(sparks.frequency1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);  // one record per instance
  EXPECT_EQ(sparks.byteOffset, 0);
  EXPECT_EQ(sparks.mesh, ParticleMeshCache::get().getRenderMesh("particle"));
  for (const char* p : {"facingType=1", "billboardRotation=true", "softparticles=true",
                        "total_frames_x=1.000000", "inv_total_frames_y=1.000000", "mixColorTextureType=0"})
    EXPECT_NE(std::find(sparks.params.begin(), sparks.params.end(), p), sparks.params.end()) << p;
  const ptest::RecordingParticleDevice::Draw& smoke = device.draws[1];
  EXPECT_EQ(smoke.technique, "tech_cpu_particle_alpha");
  EXPECT_EQ(smoke.frequency0, D3DSTREAMSOURCE_INDEXEDDATA | 2u);
  EXPECT_EQ(smoke.frequency1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
  EXPECT_EQ(smoke.byteOffset, 7 * 84);  // right after the sparks' records
  EXPECT_EQ(device.uploads, std::vector<int>{9 * 84});
  // After the frame both streams step once per vertex again and stream 1 is let go.
  ASSERT_GE(device.frequencies.size(), 2u);
  // The last two frequency calls put stream 0 then stream 1 back to 1, and the instance offset of
  // -1 shows stream 1 was bound to no buffer.
  EXPECT_EQ(device.frequencies[device.frequencies.size() - 2], std::make_pair(0, 1u));
  EXPECT_EQ(device.frequencies.back(), std::make_pair(1, 1u));
  EXPECT_EQ(device.instanceOffset, -1);

  // Blend types 0 to 2 pick their own techniques; 3 and the out-of-range -1 both fall to the fog
  // one.
  const struct {
    int blend;
    const char* technique;
  } techniques[] = {{0, "tech_cpu_particle_alpha"}, {1, "tech_cpu_particle_additive"},
                    {2, "tech_cpu_particle_opaque"}, {3, "tech_cpu_particle_alpha_fog"},
                    {-1, "tech_cpu_particle_alpha_fog"}};
  for (const auto& t : techniques) {
    ParticleSystem s;
    s.blendType = t.blend;
    EXPECT_STREQ(techniqueForBlendType(s), t.technique) << t.blend;
  }
}

TEST_F(ParticleBatch, TileCountsReachTheShaderAndZeroBecomesOne) {
  makeBatch(1, 100);
  ParticleGroupEntry* e = makeGroup("atlas", 1);
  e->group->systems[0].tilesX = 4;
  // tilesX 4 gives an inverse of 0.25; tilesY 0 is sent as 1 so its inverse is 1 rather than a
  // division by zero.
  e->group->systems[0].tilesY = 0;
  e->group->systems[0].zenable = false;
  batch->add(e);
  batch->render();
  for (const char* p : {"total_frames_x=4.000000", "total_frames_y=1.000000", "inv_total_frames_x=0.250000",
                        "inv_total_frames_y=1.000000"})
    EXPECT_NE(std::find(device.params.begin(), device.params.end(), p), device.params.end()) << p;
  // Depth testing is off for that range only.
  EXPECT_EQ(device.zChanges, (std::vector<bool>{false, true}));
}

TEST_F(ParticleBatch, WithThreeFramesWhatIsFilledIsDrawnTwoFramesLater) {
  makeBatch(3, 100);
  batch->add(makeGroup("late", 2));
  // Filled on the first render, the two particles appear only on the third; the two renders before
  // it draw nothing.
  batch->render();
  batch->render();
  EXPECT_TRUE(device.draws.empty());
  batch->render();
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].count(), 2);
}

TEST_F(ParticleBatch, RecordsPastTheBufferAreDroppedAndTheRangesTrimmed) {
  // Capacity counts records: 128 of 84 bytes gives an upload of 10752 bytes. The first group takes
  // records 0 to 99, the second only the 28 left of its 100, and the third would start at 200,
  // past the end, so it gets no draw.
  makeBatch(1, 128);
  batch->add(makeGroup("first", 100));
  batch->add(makeGroup("second", 100));
  batch->add(makeGroup("third", 20));
  batch->render();
  EXPECT_EQ(device.uploads, std::vector<int>{128 * 84});
  ASSERT_EQ(device.draws.size(), 2u);  // the third starts past the end: nothing to draw
  EXPECT_EQ(device.draws[0].count(), 100);
  EXPECT_EQ(device.draws[1].count(), 28);
}

TEST_F(ParticleBatch, AClearedBatchDrawsNothingAndFinishedSystemsAddNothing) {
  makeBatch(1, 100);
  ParticleGroupEntry* e = makeGroup("done", 3);
  batch->add(e);
  batch->add(e);  // registering twice adds each system once
  // A finished system adds no records, so nothing is drawn even though the group is registered.
  e->group->systems[0].finished = true;
  batch->render();
  EXPECT_TRUE(device.draws.empty());
  e->group->systems[0].finished = false;
  // After clear the frames hold no buffers, so the live group added again uploads and draws
  // nothing.
  batch->clear();
  batch->add(e);
  batch->render();  // frames without buffers after clear
  EXPECT_TRUE(device.draws.empty());
  EXPECT_TRUE(device.uploads.empty());
}

TEST_F(ParticleBatch, SortedBatchesDrawTheFarthestGroupFirst) {
  makeBatch(1, 100);
  batch->setDepthSorted(true);
  // Frames are made again after switching to depth sorting.
  batch->createFrames();
  const float distances[] = {5, 20, 10};
  std::vector<ParticleGroupEntry*> made;
  for (float d : distances) {
    ParticleGroupEntry* e = makeGroup("same", 1);
    // Each group sits at z = -d, so the expected order below is d = 20, 10, 5.
    e->group->getTransform()->setPosition(Vector3(0, 0, -d));
    batch->add(e);
    made.push_back(e);
  }
  batch->render();
  const ParticleBatchItem* item = batch->drawList.find("same", false);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->count, 3);
  EXPECT_EQ(item->entries[0].entry, made[1]);  // 20
  EXPECT_EQ(item->entries[1].entry, made[2]);  // 10
  EXPECT_EQ(item->entries[2].entry, made[0]);  // 5
}

}  // namespace
