#pragma once
// Draws every registered particle group of one render stage: gathers the
// groups' live particles into one frame of a small ring of instance frames
// and draws each system name with one instanced call. With three frames, what
// is filled in frame n is uploaded in n+1 and drawn in n+2, so a buffer is
// never written in the frame the GPU reads it.
#include <vector>

#include "game/particles/ParticleInstanceBuffers.h"

class ParticleGroupComp;
class TransformComp;
struct ParticleGroupEntry;

/// An entry of a depth-sorted batch with what sorting needs.
struct SortedParticleEntry {
  ParticleGroupEntry* entry = nullptr;
  ParticleGroupComp* group = nullptr;
  TransformComp* transform = nullptr;
};

/// The sorted entries, stored like a PoolList.
struct SortedParticleList {
  SortedParticleList() : items(1) {}
  /// Appends, growing to ceil((length + 1) x 1.5) when full.
  void add(const SortedParticleEntry& e);
  /// Moves the last live item into slot i.
  void removeAt(int i);
  /// Removes the first item of the entry's group.
  void remove(const ParticleGroupEntry* entry);

  std::vector<SortedParticleEntry> items;
  int count = 0;
};

class ParticleRenderBatch {
 public:
  void setCapacity(int n) { capacity = n; }
  void setDepthSorted(bool sorted) { depthSorted = sorted; }
  void setFrameCount(int n) { frameCount = n; }
  /// Makes the ring of frames with their buffers; sortedEntries gets 1024 slots.
  void createFrames();
  /// Adds the entry's systems to the draw list (and to the sorted list when sorted).
  void add(ParticleGroupEntry* entry);
  /// Takes the entry's systems out again.
  void remove(ParticleGroupEntry* entry);
  /// Fills the current frame, uploads the next and draws the one after.
  void render();
  /// Forgets every entry and releases the frames' buffers (until createFrames).
  void clear();
  /// Orders sortedEntries farthest from the camera first (bubble passes, stable).
  void sortByDistance();
  /// Draws one empty particle (no size, no pixel) of each system name listed: llvmpipe builds
  /// the shader state of each system's technique and texture then, in the frame after a load,
  /// not in the first frame that shows its particles.
  void drawEachSystemOnce();

  bool depthSorted = false;
  int frameCount = 3;
  int capacity = 6000;
  int currentFrame = 0;
  ParticleBatchItems drawList;
  std::vector<ParticleInstanceFrame> frames;
  SortedParticleList sortedEntries;
};
