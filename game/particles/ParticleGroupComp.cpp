/*
 * Holds an ordered vector of particle systems that start, stop and move as one. init takes the
 * owner's transform and the render camera, activates the systems, auto-plays when asked, computes
 * world bounds and registers with ParticleSystemManager. From then on update follows the player if
 * asked, culls, advances each system with the owner's position and axis-angle rotation, and marks
 * the group finished once every system is. markForRemoval and the destructor take the group off
 * the manager's lists.
 */
#include "game/particles/ParticleGroupComp.h"

#include <atomic>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleGroupLibrary.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/render/RenderManager.h"

namespace {
// Starts at -1 so the first pre-increment names the first group "particle_system_group_0"; being
// atomic, groups built on different threads never share a number.
std::atomic<int> g_groupCounter{-1};
}  // namespace

ParticleGroupComp::ParticleGroupComp() : name("particle_system_group_" + std::to_string(++g_groupCounter)) {
  systems.reserve(5);
}

ParticleGroupComp::ParticleGroupComp(const ParticleGroupComp& other) : Component(other) { copyFields(other); }

ParticleGroupComp& ParticleGroupComp::operator=(const ParticleGroupComp& other) {
  if (this != &other) {
    // The base part is not assigned as a whole: only enabled_ is taken from it, so this group
    // keeps its own owner.
    enabled_ = other.enabled_;
    copyFields(other);
  }
  return *this;
}

// transform and camera are copied as pointers, so a copy points at the source's transform and
// camera until its own init reassigns them.
void ParticleGroupComp::copyFields(const ParticleGroupComp& o) {
  systems = o.systems;
  maxVisibleDistance = o.maxVisibleDistance;
  bounds = o.bounds;
  isMobile = o.isMobile;
  inView = o.inView;
  name = o.name;
  isAutoPlay = o.isAutoPlay;
  followPlayer = o.followPlayer;
  spawned = o.spawned;
  enableCulling = o.enableCulling;
  followRadius = o.followRadius;
  updatePriority = o.updatePriority;
  renderStage = o.renderStage;
  started = o.started;
  playing = o.playing;
  finished = o.finished;
  transform = o.transform;
  camera = o.camera;
}

ParticleGroupComp::~ParticleGroupComp() {
  // A group deleted with its entity must leave no entry behind in the manager.
  if (started) ParticleSystemManager::unlistIfAlive(this);
  clearSystems();
}

void ParticleGroupComp::loadGroup(const std::string& groupName) {
  // usePrototype is false, so the file is always parsed even when a prototype of that name exists.
  ParticleGroupLibrary::get().loadGroup(*this, groupName, false);
}

// The reference stays valid only until the next addSystem makes the vector reallocate.
ParticleSystem& ParticleGroupComp::addSystem() {
  systems.emplace_back();
  return systems.back();
}

ParticleSystem* ParticleGroupComp::getSystem(size_t index) { return index < systems.size() ? &systems[index] : nullptr; }

void ParticleGroupComp::play() {
  playing = true;
  for (ParticleSystem& s : systems) {
    s.activate();
    s.play();
  }
}

void ParticleGroupComp::stop() {
  playing = false;
  for (ParticleSystem& s : systems) s.stop();
}

void ParticleGroupComp::reset() {
  for (ParticleSystem& s : systems) s.reset();
  updateBounds();
  finished = false;
}

bool ParticleGroupComp::isEmitting() const {
  if (!started || !playing || !isDrawable()) return false;
  for (const ParticleSystem& s : systems)
    if (s.initialized && s.playing && !s.emitterDone && !s.finished) return true;
  return false;
}

void ParticleGroupComp::clearSystems() {
  for (ParticleSystem& s : systems) s.releaseParticles();
  systems.clear();
}

void ParticleGroupComp::init() {
  // Without an owner, transform stays null, and update then returns before doing anything.
  transform = owner_ ? owner_->getTransform() : nullptr;
  camera = RenderManager::get().getCamera();
  for (ParticleSystem& s : systems) s.activate();
  if (isAutoPlay) play();
  updateBounds();
  ParticleSystemManager::get().registerGroup(this);
  finished = false;
  // started is set last; the destructor only unlists groups that got this far.
  started = true;
}

void ParticleGroupComp::update() {
  // A spawned group that has finished is handed to the manager's releaseGroup and is not advanced
  // in this call.
  if (spawned && finished) {
    ParticleSystemManager::get().releaseGroup(this);
    return;
  }
  if (!started || finished || transform == nullptr) return;
  if (followPlayer) {
    // Without a player (the menu) the group stays where it is.
    if (TransformComp* player = EntityManager::get().getPlayerTransform())
      transform->setWorldPositionAndRotation(player->getPosition(), transform->getRotation());
  }
  updateVisibility();
  if (!inView) return;
  const Vector3 p = transform->getPosition();
  D3DXVECTOR3 axis(0, 0, 0);
  float angle = 0.0f;
  const D3DXQUATERNION q = transform->getRotation();
  // The systems take the rotation as an axis and an angle rather than as a quaternion.
  D3DXQuaternionToAxisAngle(&q, &axis, &angle);
  for (ParticleSystem& s : systems) s.update(p, Vector3(axis), angle);
  bool all = true;
  // A group with no systems counts as finished on its first in-view update, since all stays true.
  for (const ParticleSystem& s : systems) all = all && s.finished;
  finished = all;
}

void ParticleGroupComp::updateVisibility() {
  // Without a camera yet there is nothing to cull against: the group counts as seen.
  if (renderStage == 3 || !enableCulling || isMobile || followPlayer || camera == nullptr || transform == nullptr) {
    inView = true;
    return;
  }
  // E.g. a camera offset of (100, 200, 150) gives 450, past the default 400, so the group is
  // culled even inside the frustum.
  const float d = vec3ManhattanDistance(transform->getPosition(), camera->getPosition());
  inView = camera->isVisible(bounds) && d <= maxVisibleDistance;
}

void ParticleGroupComp::updateBounds() {
  if (systems.empty()) {
    bounds = AABB();
    return;
  }
  // Sentinels far outside any scene, so the first system's bounds replace both.
  Vector3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
  for (const ParticleSystem& s : systems) {
    AABB b;
    s.getBounds(b);
    lo = Vector3(std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z));
    hi = Vector3(std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z));
  }
  AABB local;
  local.setMinMax(lo, hi);
  if (transform != nullptr)
    local.transform(transform->getMatrix(), bounds);
  else
    bounds = local;
}

void ParticleGroupComp::markForRemoval() {
  Component::markForRemoval();
  ParticleSystemManager::get().unlistGroup(this);
}

void ParticleGroupComp::renderDebug() {
  for (const ParticleSystem& s : systems) s.drawDebug();
}
