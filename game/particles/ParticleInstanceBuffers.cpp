/*
 * Gathers the live particle records of a render batch into frames and draws them with hardware
 * instancing. ParticleBatchItems keeps one item per system name, each listing the registered
 * systems of that name with their group entries. fillFrame copies, item by item, the records of
 * systems whose entry is alive into the frame's list up to its capacity, and opens one draw range
 * per item that added records. The frame then uploads the list into its dynamic buffer and draws
 * each range once, with the settings of that item's last contributing system. Ranges and items are
 * reused across frames: clearing only resets counts, so cached meshes and textures survive.
 */
#include "game/particles/ParticleInstanceBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/particles/ParticleDevice.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleMeshCache.h"
#include "game/particles/ParticleSystem.h"
#include "game/render/ParticleTextureManager.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/Texture.h"

namespace {
constexpr int kFrameCapacity = 1024;
constexpr int kFrameRanges = 16;
constexpr int kItemEntries = 12;
constexpr int kBatchItems = 100;

// Growth rule shared by the vectors here: 16 ranges grow to ceil(17 x 1.5) = 26.
size_t grownSize(size_t length) { return static_cast<size_t>(std::ceil(static_cast<float>(length + 1) * 1.5f)); }
}  // namespace

void ParticleInstanceList::append(const ParticleInstance* src, int n) {
  if (n <= 0) return;
  // count is the number of used records; records.size() is the allocated length, which may be
  // larger.
  const size_t needed = static_cast<size_t>(count + n);
  if (needed > records.size()) {
    // E.g. 1024 records with 1020 used and n = 10: needed is 1030, which exceeds 1024, so the list
    // grows to ceil(1035 x 1.5) = 1553.
    const float grown = static_cast<float>(records.size() + static_cast<size_t>(n) + 1) * 1.5f;
    records.resize(static_cast<size_t>(std::ceil(grown)));
  }
  std::memcpy(&records[static_cast<size_t>(count)], src, sizeof(ParticleInstance) * static_cast<size_t>(n));
  count += n;
}

const char* techniqueForBlendType(const ParticleSystem& system) {
  // Blend types 0, 1 and 2 pick their own technique; every other value gets the fogged alpha one.
  switch (system.blendType) {
    case 0: return "tech_cpu_particle_alpha";
    case 1: return "tech_cpu_particle_additive";
    case 2: return "tech_cpu_particle_opaque";
    default: return "tech_cpu_particle_alpha_fog";
  }
}

void ParticleDrawRange::setup(const ParticleSystem& s, int first, int n) {
  configured = true;
  // The mesh is looked up again only when the system's mesh name changes, so a range reused across
  // frames skips the cache; a null result is kept too, so a missing mesh is not asked for every
  // frame.
  if (!meshLookedUp || meshName != s.meshName) {
    meshLookedUp = true;
    meshName = s.meshName;
    mesh = ParticleMeshCache::get().getRenderMesh(meshName);
  }
  // The texture manager drops its textures when the device goes: after that
  // the name is looked up again instead of keeping a dead pointer.
  ParticleTextureManager& textures = ParticleTextureManager::get();
  if (texture == nullptr || textureName != s.textureName || texturesReleased != textures.releaseCount()) {
    textureName = s.textureName;
    texture = textures.getTexture(textureName, true);
    texturesReleased = textures.releaseCount();
  }
  technique = techniqueForBlendType(s);
  softParticles = s.softParticles;
  softParticlesScale = s.softParticlesScale;
  billboardRotation = s.billboardRotation;
  // A tile count of zero would divide by zero in the atlas lookup.
  tilesX = std::max(1, s.tilesX);
  tilesY = std::max(1, s.tilesY);
  mixColorTextureType = s.mixColorTextureType;
  zenable = s.zenable;
  facingType = s.facingType;
  start = first;
  instanceCount = n;
  // pending makes draw issue this range once per setup.
  pending = true;
}

void ParticleDrawRange::setParameters() const {
  ParticleDevice& d = ParticleDevice::current();
  d.setTexture("texture_diffuse", texture);
  d.setInt("facingType", facingType);
  d.setBool("softparticles", softParticles);
  d.setFloat("softparticlesScale", softParticlesScale);
  d.setBool("billboardRotation", billboardRotation);
  d.setFloat("total_frames_x", static_cast<float>(tilesX));
  d.setFloat("total_frames_y", static_cast<float>(tilesY));
  d.setFloat("inv_total_frames_x", 1.0f / static_cast<float>(tilesX));
  d.setFloat("inv_total_frames_y", 1.0f / static_cast<float>(tilesY));
  d.setInt("mixColorTextureType", mixColorTextureType);
}

void ParticleDrawRange::draw(ParticleBuffer* buffer) {
  if (!pending) return;
  pending = false;
  // Nothing to draw through: a mesh that failed to load, an empty range.
  if (mesh == nullptr || instanceCount <= 0) return;
  ParticleDevice& d = ParticleDevice::current();
  d.setTechnique(technique);
  bool savedZ = true;
  // Depth testing is turned off only for this draw, and the previous state is restored afterwards.
  if (!zenable) {
    savedZ = d.zEnable();
    d.setZEnable(false);
  }
  setParameters();
  // The mesh once per instance: stream 0 indexed instanceCount times, stream 1
  // stepping one record per instance from the range's first record.
  if (d.bindMesh(*mesh) && d.bindInstances(buffer, start * static_cast<int>(sizeof(ParticleInstance)))) {
    d.setStreamFrequency(0, D3DSTREAMSOURCE_INDEXEDDATA | static_cast<unsigned>(instanceCount));
    d.setStreamFrequency(1, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
    d.drawMesh(*mesh);
  }
  if (!zenable) d.setZEnable(savedZ);
}

ParticleInstanceFrame::ParticleInstanceFrame() : ranges(kFrameRanges) { instances.records.resize(kFrameCapacity); }

ParticleInstanceFrame::ParticleInstanceFrame(ParticleInstanceFrame&& o) noexcept
    : vertexBuffer(o.vertexBuffer),
      instances(std::move(o.instances)),
      instanceTotal(o.instanceTotal),
      ranges(std::move(o.ranges)),
      rangeCount(o.rangeCount),
      capacity(o.capacity) {
  // The moved-from frame loses its buffer pointer, so its destructor does not release the buffer
  // this frame now holds.
  o.vertexBuffer = nullptr;
}

ParticleInstanceFrame::~ParticleInstanceFrame() { release(); }

void ParticleInstanceFrame::setCapacity(int n) {
  // Any earlier buffer is released first; the record list keeps at least one entry even for n = 0.
  if (vertexBuffer != nullptr) ParticleDevice::current().releaseInstanceBuffer(vertexBuffer);
  capacity = n;
  vertexBuffer = ParticleDevice::current().createInstanceBuffer(n * static_cast<int>(sizeof(ParticleInstance)));
  instances.records.resize(static_cast<size_t>(std::max(1, n)));
}

void ParticleInstanceFrame::clear() {
  // Records and range slots stay allocated for the next frame.
  instanceTotal = 0;
  instances.count = 0;
  rangeCount = 0;
}

void ParticleInstanceFrame::release() {
  clear();
  if (vertexBuffer != nullptr) ParticleDevice::current().releaseInstanceBuffer(vertexBuffer);
  vertexBuffer = nullptr;
}

ParticleDrawRange* ParticleInstanceFrame::findRange(const std::string& rangeName, bool create) {
  for (int i = 0; i < rangeCount; ++i)
    if (ranges[static_cast<size_t>(i)].name == rangeName) return &ranges[static_cast<size_t>(i)];
  if (!create) return nullptr;
  // Grows while one slot is still free, so rangeCount + 1 stays inside the vector.
  if (static_cast<size_t>(rangeCount) + 1 >= ranges.size()) ranges.resize(grownSize(ranges.size()));
  ParticleDrawRange& r = ranges[static_cast<size_t>(rangeCount++)];
  // A reused slot keeps its name when it matches, which avoids a string copy; its other cached
  // settings are refreshed by setup.
  if (r.name != rangeName) r.name = rangeName;
  return &r;
}

void ParticleInstanceFrame::addRange(int n, const ParticleSystem& system) {
  // The range starts at the records already taken, so ranges follow one another in the buffer in
  // the order they were added.
  findRange(system.name, true)->setup(system, instanceTotal, n);
  instanceTotal += n;
}

void ParticleInstanceFrame::upload() {
  if (instanceTotal == 0 || vertexBuffer == nullptr) return;
  // The fill stops at the capacity, so the records fit the buffer.
  const int written = std::min(instanceTotal, capacity);
  ParticleDevice::current().upload(vertexBuffer, instances.records.data(),
                                   written * static_cast<int>(sizeof(ParticleInstance)));
}

void ParticleInstanceFrame::draw() {
  // A frame without a buffer (released, or the device could not make one) draws nothing.
  if (instanceTotal == 0 || vertexBuffer == nullptr) return;
  ParticleDevice& d = ParticleDevice::current();
  d.setParticleDeclaration();
  for (int i = 0; i < rangeCount; ++i) ranges[static_cast<size_t>(i)].draw(vertexBuffer);
  // Stream frequencies go back to 1 and stream 1 is unbound, so later draws are not instanced.
  d.setStreamFrequency(0, 1);
  d.setStreamFrequency(1, 1);
  d.bindInstances(nullptr, 0);
}

ParticleBatchItem::ParticleBatchItem() : entries(kItemEntries) {}

void ParticleBatchItem::addEntry(ParticleGroupEntry* entry, ParticleSystem* system) {
  // Duplicates are found by system pointer; these pointers point into the group's systems vector,
  // so they stay valid only while that vector is not reallocated.
  for (int i = 0; i < count; ++i)
    if (entries[static_cast<size_t>(i)].system == system) return;
  if (static_cast<size_t>(count) >= entries.size()) entries.resize(grownSize(entries.size()));
  entries[static_cast<size_t>(count++)] = {entry, system};
  if (name != system->name) name = system->name;
}

void ParticleBatchItem::removeEntry(const ParticleSystem* system) {
  for (int i = 0; i < count; ++i)
    if (entries[static_cast<size_t>(i)].system == system) {
      entries[static_cast<size_t>(i)] = entries[static_cast<size_t>(--count)];
      return;
    }
}

int ParticleBatchItem::fill(ParticleInstanceList& list, int limit, const ParticleSystem*& last) const {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const ParticleBatchEntry& e = entries[static_cast<size_t>(i)];
    const ParticleSystem& s = *e.system;
    // Skipped: finished systems, systems whose group was not drawable at its last update, and
    // systems with no live particles.
    if (s.finished || !e.entry->alive || s.liveCount <= 0) continue;
    // E.g. with limit 1024, 1000 records held and 50 live particles, 24 are taken; the next entry
    // finds no room and ends the loop.
    const int taken = std::min(s.liveCount, limit - list.count);
    if (taken <= 0) break;
    list.append(s.instances.data(), taken);
    n += taken;
    // last ends as the final system that added records; its settings are used for the whole range.
    last = &s;
  }
  return n;
}

ParticleBatchItems::ParticleBatchItems() : items(kBatchItems) {}

ParticleBatchItem* ParticleBatchItems::find(const std::string& itemName, bool create) {
  for (int i = 0; i < count; ++i)
    if (items[static_cast<size_t>(i)].name == itemName) return &items[static_cast<size_t>(i)];
  if (!create) return nullptr;
  if (static_cast<size_t>(count) + 1 >= items.size()) items.resize(grownSize(items.size()));
  ParticleBatchItem& item = items[static_cast<size_t>(count++)];
  // A reused item slot gets its name and an empty entry list; entries past count remain but are
  // overwritten on add.
  item.name = itemName;
  item.count = 0;
  return &item;
}

void ParticleBatchItems::registerGroup(ParticleGroupEntry* entry) {
  for (ParticleSystem& s : entry->group->systems) find(s.name, true)->addEntry(entry, &s);
}

void ParticleBatchItems::unregisterGroup(ParticleGroupEntry* entry) {
  for (ParticleSystem& s : entry->group->systems)
    if (ParticleBatchItem* item = find(s.name, false)) item->removeEntry(&s);
}

void ParticleBatchItems::clearEntries() {
  // Items keep their names, so registering again reuses them.
  for (int i = 0; i < count; ++i) items[static_cast<size_t>(i)].count = 0;
}

void ParticleBatchItems::fillFrame(ParticleInstanceFrame& frame) const {
  for (int i = 0; i < count; ++i) {
    // Every item opens at most one range, starting where the previous item's records end.
    const ParticleSystem* last = nullptr;
    const int n = items[static_cast<size_t>(i)].fill(frame.instances, frame.capacity, last);
    if (n > 0) frame.addRange(n, *last);
  }
}
