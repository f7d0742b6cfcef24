/*
 * Runs every particle group in the game. Its constructor is reached only through get(). init()
 * loads textures and groups, sizes two update lists and four render batches, installs render and
 * spawn hooks, and subscribes to scene loads. Each frame, update() first applies the removals and
 * restarts queued earlier, then updates list 1 and list 0 in parallel. Releases and spawns
 * requested during the parallel pass wait under a mutex and run on the main thread after it.
 * renderStage draws one batch, and clear() undoes init so that init can run again.
 */
#include "game/particles/ParticleSystemManager.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/Profiler.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/RenderMutex.h"
#include "game/core/TransformComp.h"
#include "game/core/services/ScriptHooks.h"
#include "game/particles/ParticleDevice.h"
#include "game/particles/ParticleEnv.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupLibrary.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/ParticleTextureManager.h"
#include "game/render/RenderManager.h"

namespace {
// The number of null slots each update list and the restart list are sized to in init.
constexpr size_t kListSlots = 1024;
// The deferred spawns start with this many slots, and requestSpawn doubles the storage when it
// runs out.
constexpr size_t kDeferredSlots = 64;

// Per-batch settings, applied in init to the batch whose index is `stage`. The listing order in
// kBatches therefore has no effect.
struct BatchConfig {
  int stage;
  int capacity;
  bool sorted;
  int frames;
};
// Stage 0 blended world particles, 1 unsorted (additive), 2 the few drawn
// right after 0, 3 on screen after post-processing.
constexpr BatchConfig kBatches[] = {{0, 12288, true, 3}, {2, 1024, true, 1}, {1, 6144, false, 3}, {3, 128, true, 3}};

// True from construction to destruction, so that unlistIfAlive never calls into a manager that has
// already been destroyed.
bool g_alive = false;

// The world stages over the lit picture, in the order the HDR picture takes
// them: 1, then 0 and 2. Stage 3 is drawn by the scene after post-processing.
// Stage 1 lies inside the depth of field; stages 0 and 2 are drawn sharp over it.
void drawStageBlurred() { ParticleSystemManager::get().renderStage(1); }
void drawStagesSharp() {
  ParticleSystemManager& m = ParticleSystemManager::get();
  m.renderStage(0);
  m.renderStage(2);
}

// Installed as the ParticleEnv spawner in init. Spawn requests from the generator pass go through
// requestSpawn, which defers them while the workers run.
void spawnFromGenerator(const std::string& name, const Vector3& position) {
  ParticleSystemManager::get().requestSpawn(name, position);
}
}  // namespace

ParticleSystemManager& ParticleSystemManager::get() {
  // Built on first use and destroyed at program exit.
  static ParticleSystemManager manager;
  return manager;
}

void ParticleSystemManager::unlistIfAlive(ParticleGroupComp* group) {
  if (g_alive) get().unlistGroup(group);
}

ParticleSystemManager::ParticleSystemManager() {
  // The fog leaves the properties registry when the manager goes at exit: the
  // registry must be built first so that it is destroyed after the manager.
  PropertiesRegistry::get();
  D3DXMatrixIdentity(&screenMatrix);
  deferredReleases_.reserve(kDeferredSlots);
  deferredSpawns_.resize(kDeferredSlots);
  g_alive = true;
}

ParticleSystemManager::~ParticleSystemManager() {
  g_alive = false;
  for (PoolList<ParticleGroupEntry>& list : activeLists)
    for (uint32_t i = 0; i < list.count; ++i) delete list.items[i];
  // Clears the advanced-physics hook only while it still points at this manager's object.
  if (ParticleEnv::advancedPhysics() == &advancedPhysics) ParticleEnv::setAdvancedPhysics(nullptr);
  delete screenCameraEntity_;
}

void ParticleSystemManager::init() {
  // A second call does nothing until clear() resets the flag.
  if (initialised) return;
  ScriptHooks::registerParam("particlesON", &particlesON);
  {
    // Textures are device objects: the boot may run on the loading thread,
    // which has the graphics context only while it holds the render mutex.
    lockRenderMutex();
    ParticleTextureManager::get().loadAll();
    unlockRenderMutex();
  }
  ParticleGroupLibrary::get().loadAll();
  groupPool.reserve();
  activeLists.assign(kUpdateLists, PoolList<ParticleGroupEntry>());
  renderBatches.clear();
  renderBatches.resize(kRenderStages);
  // With a graphics device and no other particle device installed (tests
  // install their own), draw through the game's device.
  if (d3dDevice != nullptr && !ParticleDevice::isInstalled()) ParticleDevice::install(&D3DParticleDevice::get());
  // Each config is indexed by its stage field. For example, {2, 1024, true, 1} configures
  // renderBatches[2].
  for (const BatchConfig& c : kBatches) {
    ParticleRenderBatch& b = renderBatches[static_cast<size_t>(c.stage)];
    b.setCapacity(c.capacity);
    b.setDepthSorted(c.sorted);
    b.setFrameCount(c.frames);
  }
  for (ParticleRenderBatch& b : renderBatches) b.createFrames();
  // Preallocates the slots of both update lists. kListSlots null entries are placed in each list.
  for (PoolList<ParticleGroupEntry>& list : activeLists) list.items.resize(kListSlots, nullptr);
  fog.setName("fog_particles");
  fog.load();
  pendingRestarts.items.resize(kListSlots, nullptr);
  createScreenCamera();
  RenderManager::addForwardStep(RenderManager::kForwardBeforeDepthOfField, &drawStageBlurred);
  RenderManager::addForwardStep(RenderManager::kForwardAfterDepthOfField, &drawStagesSharp);
  ParticleEnv::setSpawner(&spawnFromGenerator);
  ParticleEnv::setAdvancedPhysics(&advancedPhysics);
  // Subscribes under listenerKey(this), the same key clear() uses to unsubscribe.
  EventDispatcher::get().subscribe(EventNames::SCENE_LOADED, [this](Event& e) { onSceneLoaded(e); },
                                   listenerKey(this));
  initialised = true;
}

void ParticleSystemManager::createScreenCamera() {
  if (screenCameraEntity_ == nullptr) {
    screenCameraEntity_ = new Entity;
    screenCameraEntity_->setName("particles_screen_camera");
    screenCamera = new CameraComp;
    screenCameraEntity_->addComponent(screenCamera);
  }
  screenCamera = screenCameraEntity_->getComponent<CameraComp>();
  // The identity view and projection pass the screen stage's positions through unchanged.
  screenCamera->setViewMatrix(screenMatrix);
  screenCamera->setProjectionMatrix(screenMatrix);
  // Billboards of the screen stage lie in the screen plane, x to the right and y up.
  screenCamera->left = Vector3(-1, 0, 0);
  screenCamera->up = Vector3(0, 1, 0);
  screenCamera->front = Vector3(0, 0, 1);
}

void ParticleSystemManager::onSceneLoaded(Event&) {
  advancedPhysics.setPlayer(EntityManager::get().getPlayerTransform());
}

// List 1 is updated before list 0. Both follow the queued removals and restarts.
void ParticleSystemManager::update() {
  static Profile* const profile = Profiler::get().getEntry("particles");
  const ProfileScope timed(profile);
  beginUpdate();
  updateGroups(1);
  updateGroups(0);
}

void ParticleSystemManager::beginUpdate() {
  applyPendingRemovals();
  applyPendingRestarts();
  advancedPhysics.update();
}

void ParticleSystemManager::applyPendingRemovals() {
  for (uint32_t i = 0; i < pendingRemovals.count; ++i) unlistGroup(pendingRemovals.items[i]);
  pendingRemovals.count = 0;
}

// Each group spawned since the last update is initialised, reset and played here, on the main
// thread.
void ParticleSystemManager::applyPendingRestarts() {
  for (uint32_t i = 0; i < pendingRestarts.count; ++i) {
    ParticleGroupComp* g = pendingRestarts.items[i];
    g->init();
    g->reset();
    g->play();
  }
  pendingRestarts.count = 0;
}

void ParticleSystemManager::updateGroups(int list) {
  const size_t n = beginListUpdate(list);
  // Uses a grain of 1 under the auto partitioner. Each worker updates a separate index range of
  // the same list.
  if (n > 0)
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, n, 1),
        [this, list](const tbb::blocked_range<size_t>& r) { updateRange(list, r.begin(), r.end()); },
        tbb::auto_partitioner());
  // Runs even when n is 0, which clears the flag set in beginListUpdate and flushes the deferred
  // work.
  endListUpdate();
}

size_t ParticleSystemManager::beginListUpdate(int list) {
  // The flag is set before the early return, so callers must always pair this call with
  // endListUpdate.
  inParallelUpdate_ = true;
  if (!particlesON || list < 0 || list >= static_cast<int>(activeLists.size())) return 0;
  return activeLists[static_cast<size_t>(list)].count;
}

void ParticleSystemManager::updateRange(int list, size_t begin, size_t end) {
  const PoolList<ParticleGroupEntry>& entries = activeLists[static_cast<size_t>(list)];
  for (size_t i = begin; i < end; ++i) {
    ParticleGroupEntry* e = entries.items[i];
    e->group->update();
    // The drawable state is recorded on the entry for the render batches to use.
    e->alive = e->group->isDrawable();
  }
}

void ParticleSystemManager::endListUpdate() {
  inParallelUpdate_ = false;
  // Main thread, after the loop: the releases and group starts the workers
  // asked for, in the frame they would have taken effect.
  for (ParticleGroupComp* g : deferredReleases_) releaseGroup(g);
  deferredReleases_.clear();
  const size_t n = deferredSpawnCount_;
  deferredSpawnCount_ = 0;
  // The count is read and zeroed first. With the flag already cleared, spawnGroup below takes the
  // direct path rather than deferring again.
  for (size_t i = 0; i < n; ++i) {
    D3DXQUATERNION identity(0, 0, 0, 1);
    spawnGroup(deferredSpawns_[i].name, true, deferredSpawns_[i].position, identity);
  }
}

// Indexes with updatePriority and renderStage, which the group file loader keeps to 0–1 and 0–3.
void ParticleSystemManager::registerGroup(ParticleGroupComp* g) {
  if (!particlesON || !initialised || isRegistered(g)) return;
  ParticleGroupEntry* entry = new ParticleGroupEntry;
  entry->group = g;
  activeLists[static_cast<size_t>(g->updatePriority)].add(entry);
  renderBatches[static_cast<size_t>(g->renderStage)].add(entry);
}

bool ParticleSystemManager::isRegistered(const ParticleGroupComp* g) const {
  if (activeLists.empty()) return false;
  // Only the list for g's current updatePriority is searched.
  const PoolList<ParticleGroupEntry>& list = activeLists[static_cast<size_t>(g->updatePriority)];
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.items[i]->group == g) return true;
  return false;
}

void ParticleSystemManager::unlistGroup(ParticleGroupComp* g) {
  if (activeLists.empty()) return;
  PoolList<ParticleGroupEntry>& list = activeLists[static_cast<size_t>(g->updatePriority)];
  for (uint32_t i = 0; i < list.count; ++i) {
    ParticleGroupEntry* e = list.items[i];
    if (e->group != g) continue;
    // The batch holds the same entry pointer, so it is removed from the batch before the entry is
    // deleted. Only the first matching entry is removed.
    renderBatches[static_cast<size_t>(g->renderStage)].remove(e);
    list.removeAt(i);
    delete e;
    return;
  }
}

void ParticleSystemManager::releaseGroup(ParticleGroupComp* g) {
  // Workers must not touch the pool or the lists, so a release made during the parallel pass is
  // queued for endListUpdate.
  if (inParallelUpdate_) {
    std::lock_guard<std::mutex> lock(deferredMutex_);
    deferredReleases_.push_back(g);
    return;
  }
  // Released twice (say, two updates before its removal): once on each list.
  for (uint32_t i = 0; i < pendingRemovals.count; ++i)
    if (pendingRemovals.items[i] == g) return;
  // The group goes back to the pool now, while its entries stay listed until the next
  // applyPendingRemovals.
  groupPool.release(g);
  pendingRemovals.add(g);
}

void ParticleSystemManager::requestSpawn(const std::string& name, const Vector3& position) {
  if (inParallelUpdate_) {
    std::lock_guard<std::mutex> lock(deferredMutex_);
    // For example, the 65th request in a pass grows the storage from 64 to 128 slots.
    if (deferredSpawnCount_ >= deferredSpawns_.size()) deferredSpawns_.resize(deferredSpawns_.size() * 2);
    deferredSpawns_[deferredSpawnCount_].name = name;
    deferredSpawns_[deferredSpawnCount_].position = position;
    ++deferredSpawnCount_;
    return;
  }
  D3DXQUATERNION identity(0, 0, 0, 1);
  spawnGroup(name, true, position, identity);
}

ParticleGroupComp* ParticleSystemManager::spawnGroup(const std::string& name, bool setTransform,
                                                     const Vector3& position, const D3DXQUATERNION& rotation) {
  // The transform is set only when the pooled group has an owner. The actual start happens at the
  // next beginUpdate, through pendingRestarts.
  ParticleGroupComp* g = groupPool.acquire(name);
  if (setTransform && g->getOwner() != nullptr) {
    TransformComp* t = g->getTransform();
    t->setPosition(position);
    t->setRotation(rotation);
  }
  g->spawned = true;
  g->isMobile = true;
  pendingRestarts.add(g);
  return g;
}

int ParticleSystemManager::stopGroupsInList(int list, const std::string& name) {
  int n = 0;
  const PoolList<ParticleGroupEntry>& entries = activeLists[static_cast<size_t>(list)];
  for (uint32_t i = 0; i < entries.count; ++i)
    if (entries.items[i]->group->name == name) {
      entries.items[i]->group->stop();
      ++n;
    }
  return n;
}

// Returns after the first list that contains a match. A group with the same name in a later list
// is then not stopped.
bool ParticleSystemManager::stopGroup(const std::string& name) {
  for (int list = 0; list < static_cast<int>(activeLists.size()); ++list)
    if (stopGroupsInList(list, name) > 0) return true;
  return false;
}

int ParticleSystemManager::endGroup(const std::string& name) {
  int n = 0;
  for (PoolList<ParticleGroupEntry>& list : activeLists)
    for (uint32_t i = 0; i < list.count; ++i) {
      ParticleGroupEntry* e = list.items[i];
      // Groups that have already finished are skipped, so the count covers only groups ended by
      // this call.
      if (e->group->name != name || e->group->finished) continue;
      e->group->stop();
      e->group->finished = true;
      e->alive = false;  // out of this frame's drawing too, should it be drawn before the next update
      ++n;
    }
  return n;
}

void ParticleSystemManager::restartGroup(const std::string& name, bool setTransform, const Vector3& position,
                                         const D3DXQUATERNION& rotation) {
  // Plays every group with the given name, in both lists.
  for (const PoolList<ParticleGroupEntry>& list : activeLists)
    for (uint32_t i = 0; i < list.count; ++i) {
      ParticleGroupComp* g = list.items[i]->group;
      if (g->name != name) continue;
      if (setTransform && g->getOwner() != nullptr) {
        g->getTransform()->setPosition(position);
        g->getTransform()->setRotation(rotation);
      }
      g->play();
    }
}

// Returns the first match, searching list 0 before list 1.
ParticleGroupComp* ParticleSystemManager::findGroup(const std::string& name) const {
  for (const PoolList<ParticleGroupEntry>& list : activeLists)
    for (uint32_t i = 0; i < list.count; ++i)
      if (list.items[i]->group->name == name) return list.items[i]->group;
  return nullptr;
}

bool ParticleSystemManager::isGroupEmitting(const std::string& name) const {
  for (const PoolList<ParticleGroupEntry>& list : activeLists)
    for (uint32_t i = 0; i < list.count; ++i) {
      const ParticleGroupComp* g = list.items[i]->group;
      if (g->name == name && g->isEmitting()) return true;
    }
  return false;
}

void ParticleSystemManager::setGroupPosition(const std::string& name, const Vector3& position) {
  if (ParticleGroupComp* g = findGroup(name))
    if (g->getOwner() != nullptr) g->getTransform()->setPosition(position);
}

void ParticleSystemManager::setCameraConstants() {
  ParticleDevice& d = ParticleDevice::current();
  RenderManager& rm = RenderManager::get();
  CameraComp* active = rm.getActiveCamera();
  if (active == nullptr) return;
  d.setMatrix("view", active->view);
  d.setMatrix("proj", active->projection);
  d.setMatrix("view_proj", active->viewProjection);
  // The eye position is the zero vector when the active camera has no owner.
  const Vector3 eye = active->getOwner() ? active->getEye() : Vector3();
  d.setFloats("camera_pos", &eye.x, 3);
  // The billboard axes come from the current camera, which renderStage switches to the screen
  // camera for stage 3. When no current camera is set, the active camera is used.
  CameraComp* current = rm.getCamera();
  if (current == nullptr) current = active;
  d.setFloats("camera_left", &current->left.x, 3);
  d.setFloats("camera_up", &current->up.x, 3);
  d.setFloats("camera_front", &current->front.x, 3);
  fog.setShaderParams();
}

void ParticleSystemManager::renderStage(int stage) {
  if (!particlesON || stage < 0 || stage >= static_cast<int>(renderBatches.size())) return;
  ParticleDevice& d = ParticleDevice::current();
  RenderManager& rm = RenderManager::get();
  bool savedDepthTest = true;
  CameraComp* previousCamera = nullptr;
  // Stage 3 draws with the screen camera and the depth test off. Both are restored after the batch
  // is drawn.
  if (stage == 3) {
    previousCamera = rm.getCamera();
    rm.setCamera(screenCamera);
    savedDepthTest = d.zEnable();
    d.setZEnable(false);
  }
  setCameraConstants();
  renderBatches[static_cast<size_t>(stage)].render();
  if (previousCamera != nullptr) rm.setCamera(previousCamera);
  // For the other stages, savedDepthTest stays true, so every stage leaves the depth test on.
  d.setZEnable(savedDepthTest);
}

void ParticleSystemManager::clear() {
  // The frames' buffers are device objects: release them with the context.
  lockRenderMutex();
  for (ParticleRenderBatch& b : renderBatches) b.clear();
  unlockRenderMutex();
  // The entries are ours: none may outlive the lists that held them.
  for (PoolList<ParticleGroupEntry>& list : activeLists) {
    for (uint32_t i = 0; i < list.count; ++i) delete list.items[i];
    list.count = 0;
  }
  // The queued work is dropped along with the entries, because it refers to groups the pool is
  // about to clear.
  pendingRestarts.count = 0;
  pendingRemovals.count = 0;
  deferredReleases_.clear();
  deferredSpawnCount_ = 0;
  groupPool.clear();
  advancedPhysics.forgetPlayer();
  EventDispatcher::get().unsubscribe(EventNames::SCENE_LOADED, listenerKey(this));
  // The camera entity is kept, and the next init fetches this pointer again in createScreenCamera.
  screenCamera = nullptr;
  initialised = false;
}

