#pragma once
// Instance frames of a render batch: the live particles' 84-byte records of
// every registered system gathered into one block per system name, uploaded
// into one dynamic buffer and drawn as one range (one instanced draw) each.
#include <string>
#include <vector>

#include "game/particles/Particle.h"

class BaseTexture;
class Mesh;
class ParticleSystem;
struct ParticleBuffer;
struct ParticleGroupEntry;

/// The records gathered for one frame.
struct ParticleInstanceList {
  /// One zeroed spare record.
  ParticleInstanceList() : records(1) {}
  /// Appends n records, growing to ceil((length + n + 1) x 1.5) when fewer than n are free.
  void append(const ParticleInstance* src, int n);

  std::vector<ParticleInstance> records;
  int count = 0;
};

/// One draw call: the records [start, start + instanceCount) with one system's draw settings.
struct ParticleDrawRange {
  /// Copies the system's draw settings (mesh, texture, technique, flags) and marks the range pending.
  void setup(const ParticleSystem& system, int start, int count);
  /// Sets the range's shader parameters on the shared effect.
  void setParameters() const;
  /// Draws the range from the frame's buffer when pending, then clears pending.
  void draw(ParticleBuffer* buffer);

  std::string name = "noname";
  bool configured = false;
  bool pending = false;
  Mesh* mesh = nullptr;
  std::string meshName;
  bool meshLookedUp = false;  ///< mesh was asked for meshName (it may be null: a mesh that failed to load)
  BaseTexture* texture = nullptr;
  std::string textureName;
  unsigned texturesReleased = 0;  ///< the texture manager's release count when texture was looked up
  const char* technique = "tech_cpu_particle_alpha";
  int start = 0;
  int instanceCount = 0;
  bool zenable = true;
  bool softParticles = true;
  float softParticlesScale = 1000.0f;
  bool billboardRotation = true;
  int mixColorTextureType = 0;
  int facingType = 0;
  int tilesX = 1, tilesY = 1;
};

/// Technique of a system by its blend type.
const char* techniqueForBlendType(const ParticleSystem& system);

/// One buffer of a batch's ring with its records and ranges.
struct ParticleInstanceFrame {
  /// Capacity 1024, 16 ranges reserved.
  ParticleInstanceFrame();
  ParticleInstanceFrame(const ParticleInstanceFrame&) = delete;
  ParticleInstanceFrame& operator=(const ParticleInstanceFrame&) = delete;
  ParticleInstanceFrame(ParticleInstanceFrame&& other) noexcept;
  /// Releases the buffer.
  ~ParticleInstanceFrame();
  /// Makes the buffer (n x 84 bytes) and sizes the record list to n.
  void setCapacity(int n);
  /// No records, no ranges.
  void clear();
  /// Clears, then releases the buffer.
  void release();
  /// The used range of that name, else a new one when create is set, else null.
  ParticleDrawRange* findRange(const std::string& name, bool create);
  /// Sets up the range of the system's name over the next n records.
  void addRange(int n, const ParticleSystem& system);
  /// Copies the used records into the buffer.
  void upload();
  /// Draws every used range, then resets the stream frequencies.
  void draw();

  ParticleBuffer* vertexBuffer = nullptr;
  ParticleInstanceList instances;
  int instanceTotal = 0;
  std::vector<ParticleDrawRange> ranges;
  int rangeCount = 0;
  int capacity = 1024;
};

/// A system of a registered group, with the group's entry.
struct ParticleBatchEntry {
  ParticleGroupEntry* entry = nullptr;
  ParticleSystem* system = nullptr;
};

/// All systems of one name in a batch: drawn as one range.
struct ParticleBatchItem {
  ParticleBatchItem();
  /// Adds the pair unless the system is already listed; the item takes the system's name.
  void addEntry(ParticleGroupEntry* entry, ParticleSystem* system);
  /// Removes the system's pair (the last pair moves into its place).
  void removeEntry(const ParticleSystem* system);
  /// Appends the records of every drawable entry to list while it holds fewer than limit
  /// (the rest are dropped); returns how many, and the last contributor.
  int fill(ParticleInstanceList& list, int limit, const ParticleSystem*& last) const;

  std::string name = "noname";
  std::vector<ParticleBatchEntry> entries;
  int count = 0;
};

/// The items of a batch, one per system name.
struct ParticleBatchItems {
  /// 100 empty items.
  ParticleBatchItems();
  /// Adds every system of the entry's group to the item of its name.
  void registerGroup(ParticleGroupEntry* entry);
  /// Removes every system of the entry's group from its item.
  void unregisterGroup(ParticleGroupEntry* entry);
  /// Every item's entry count = 0.
  void clearEntries();
  /// Gathers every item into the (cleared) frame, one range per item that adds records; records
  /// past the frame's capacity are dropped.
  void fillFrame(ParticleInstanceFrame& frame) const;
  /// The item of that name, created when asked; null otherwise.
  ParticleBatchItem* find(const std::string& name, bool create);

  std::vector<ParticleBatchItem> items;
  int count = 0;
};
