#include "game/physics/BulletPhysicsManager.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "game/core/Component.h"
#include "game/core/Config.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/Profiler.h"
#include "game/core/services/ScriptHooks.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/ContactTracker.h"
#include "game/physics/PhysicBodyComp.h"

namespace {

// Whether the sync copies a rigid body back to its entity. Any body with a
// finite mass moves under the simulation, so it must move its entity too.
bool syncsRigidBody(const btRigidBody* body) {
  return body->isKinematicObject() || body->getInvMass() > 0.0f;
}

void eraseFirst(std::vector<btCollisionObject*>& list, const btCollisionObject* object) {
  const auto it = std::find(list.begin(), list.end(), object);
  if (it != list.end()) list.erase(it);
}

}  // namespace

BulletPhysicsManager::BulletPhysicsManager() : mainThread(std::this_thread::get_id()) {
  ScriptHooks::registerParam("enablePhysics", &enablePhysics);
  ScriptHooks::registerParam("debugPhysics", &debugPhysics);
  syncList.reserve(1024);
  awakeList.reserve(1024);
  pendingBodies.reserve(256);
  pendingScratch.reserve(256);
}

BulletPhysicsManager::~BulletPhysicsManager() { clear(); }

void BulletPhysicsManager::init() {
  if (initialized) return;
  ++generation;
  mainThread = std::this_thread::get_id();
  collisionConfiguration = new btDefaultCollisionConfiguration();
  dispatcher = new btCollisionDispatcher(collisionConfiguration);
  solver = new btSequentialImpulseConstraintSolver();
  broadphase = new btAxisSweep3(btVector3(-1000, -1000, -1000), btVector3(1000, 1000, 1000), 0x4000);
  // Ghosts (triggers, characters) keep their own pair lists through this callback.
  ghostPairCallback = new btGhostPairCallback();
  broadphase->getOverlappingPairCache()->setInternalGhostPairCallback(ghostPairCallback);
  world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, collisionConfiguration);
  // Tight CCD penetration so fast small bodies do not tunnel into the level.
  world->getDispatchInfo().m_allowedCcdPenetration = 0.0005f;
  world->getDispatchInfo().m_useContinuous = true;
  world->setGravity(btVector3(0, -gravity, 0));
  EventDispatcher::get().subscribe(EventNames::COMPONENT_REMOVED,
                                   [this](Event& event) { onComponentRemoved(event); }, listenerKey(this));
  initialized = true;
}

void BulletPhysicsManager::update() {
  static Profile* const profile = Profiler::get().getEntry("physics");
  const ProfileScope timed(profile);
  stepFrame(GameTimer::get().delta);
}

float BulletPhysicsManager::chooseFixedStep(float frameTime, bool fullscreen, float timeScale) {
  if (timeScale < 1.0f) return 1.0f / 480.0f;
  const float base = fullscreen ? 1.0f / 30.0f : 1.0f / 60.0f;
  return frameTime > 7.0f / 960.0f ? base : 1.0f / 60.0f;
}

float BulletPhysicsManager::chooseFixedStep(float frameTime) const {
  return chooseFixedStep(frameTime, Config::get().fullscreen, GameTimer::get().timeScale);
}

void BulletPhysicsManager::stepFrame(float frameTime) {
  if (!world) return;
  totalTime += frameTime;
  fixedStep = chooseFixedStep(frameTime);
  applyPending();
  try {
    // Bullet reports the steps the frame asked for, before its cap.
    lastSubSteps = std::min(world->stepSimulation(frameTime, kMaxSubSteps, fixedStep), kMaxSubSteps);
  } catch (const std::exception& e) {
    Log::errorOnce("physics step", "physics: the world step failed (%s); the frame goes on", e.what());
  } catch (...) {
    Log::errorOnce("physics step", "physics: the world step failed; the frame goes on");
  }
  syncTransforms();
}

bool SyncPlanner::split(size_t threads) {
  const size_t t = clamp(threads);
  if (t == 1) return false;
  // Each way is measured once before any choice.
  if (cost_[1] == 0.0) return false;
  if (cost_[t] == 0.0) return true;
  const bool splitFaster = cost_[t] < cost_[1];
  return ++syncs_ % kProbeEvery == 0 ? !splitFaster : splitFaster;
}

void SyncPlanner::record(size_t threads, bool split, size_t count, double seconds) {
  if (count == 0 || !(seconds >= 0.0)) return;
  const size_t t = clamp(threads);
  // The way that looked slower was a try: its sample replaces the old figure, so a change
  // of load turns the choice at once. The chosen way keeps a moving average over about
  // four syncs, so one sync held up by the machine does not turn it.
  const bool tried = t > 1 && cost_[1] != 0.0 && cost_[t] != 0.0 && split != (cost_[t] < cost_[1]);
  double& cost = cost_[split ? t : 1];
  const double sample = seconds / double(count);
  cost = cost == 0.0 || tried ? sample : cost + (sample - cost) * 0.25;
}

void BulletPhysicsManager::syncTransforms() {
  const size_t count = collectAwake();
  const size_t threads = std::min(size_t(std::max(1, tbb::this_task_arena::max_concurrency())),
                                  tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism));
  const size_t chunk = syncChunkSize(count, threads);
  syncSplit = false;
  if (count <= chunk) {
    syncRange(0, count);
    return;
  }
  syncSplit = syncPlanner.split(threads);
  const auto start = std::chrono::steady_clock::now();
  if (syncSplit) {
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, count, chunk),
        [this](const tbb::blocked_range<size_t>& range) { syncRange(range.begin(), range.end()); },
        tbb::simple_partitioner());
  } else {
    syncRange(0, count);
  }
  syncPlanner.record(threads, syncSplit, count,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

size_t BulletPhysicsManager::collectAwake() {
  // A sleeping body does not move, and Bullet leaves its motion state alone, so
  // its entity already holds the last transform: only awake objects are copied.
  // The list keeps its capacity from frame to frame, so this allocates only when
  // the world has grown.
  awakeList.clear();
  if (awakeList.capacity() < syncList.size()) awakeList.reserve(syncList.capacity());
  for (btCollisionObject* object : syncList)
    if (object->isActive()) awakeList.push_back(object);
  return awakeList.size();
}

size_t BulletPhysicsManager::syncChunkSize(size_t count, size_t threads) {
  // One object costs about 0.14 us to copy (its reads miss the cache), so a
  // chunk of kMinSyncChunk runs for about 0.15 ms: well above what waking a
  // worker costs, even on a loaded machine, where smaller chunks made 8
  // threads slower than one. A world of up to kMinSyncChunk awake objects (the
  // game's usual case) is synced on the calling thread alone. Four chunks a
  // thread leave room for stealing when a thread is held up.
  const size_t perThread = count / (threads * 4);
  return std::max(kMinSyncChunk, perThread);
}

void BulletPhysicsManager::syncRange(size_t begin, size_t end) {
  if (end > awakeList.size()) end = awakeList.size();
  btCollisionObject* const* objects = awakeList.data();
  for (size_t i = begin; i < end; ++i) syncObject(objects[i]);
}

void BulletPhysicsManager::syncObject(const btCollisionObject* object) {
  // One call writes only the TransformComp of the entity owning that object's
  // collider; every synced object has a collider of its own.
  auto* collider = static_cast<ColliderComp*>(object->getUserPointer());
  if (!collider) return;
  btTransform t;
  const btRigidBody* body = btRigidBody::upcast(object);
  if (body && body->getMotionState()) {
    body->getMotionState()->getWorldTransform(t);
  } else {
    t = object->getWorldTransform();
  }
  collider->setFromPhysics(toVector3(t.getOrigin()), toD3DX(t.getRotation()));
}

void BulletPhysicsManager::clear() {
  if (!world) return;
  for (int i = world->getNumConstraints() - 1; i >= 0; --i) {
    btTypedConstraint* constraint = world->getConstraint(i);
    world->removeConstraint(constraint);
    delete constraint;
  }
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  for (int i = objects.size() - 1; i >= 0; --i) {
    btCollisionObject* object = objects[i];
    forgetObject(object);
    btRigidBody* body = btRigidBody::upcast(object);
    if (body && body->getMotionState()) delete body->getMotionState();
    world->removeCollisionObject(object);
    delete object;
  }
  EventDispatcher::get().unsubscribe(EventNames::COMPONENT_REMOVED, listenerKey(this));
  delete world;
  world = nullptr;
  delete solver;
  solver = nullptr;
  delete broadphase;
  broadphase = nullptr;
  delete ghostPairCallback;
  ghostPairCallback = nullptr;
  delete dispatcher;
  dispatcher = nullptr;
  delete collisionConfiguration;
  collisionConfiguration = nullptr;
  syncList.clear();
  awakeList.clear();
  {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pendingBodies.clear();
  }
  // Bodies still attached to entities must see that the world deleted their objects,
  // also when the entities are destroyed before the next init.
  ++generation;
  initialized = false;
}

void BulletPhysicsManager::addRigidBody(btRigidBody* body, int group, int mask) {
  if (!world || !body) return;
  world->addRigidBody(body, group, mask);
  if (syncsRigidBody(body)) syncList.push_back(body);
}

void BulletPhysicsManager::addCollisionObject(btCollisionObject* object, int group, int mask, bool sync) {
  if (!world || !object) return;
  world->addCollisionObject(object, group, mask);
  if (sync) syncList.push_back(object);
}

void BulletPhysicsManager::removeRigidBody(btRigidBody* body) {
  if (!world || !body) return;
  world->removeRigidBody(body);
  eraseFirst(syncList, body);
  forgetObject(body);
}

void BulletPhysicsManager::removeCollisionObject(btCollisionObject* object) {
  if (!world || !object) return;
  world->removeCollisionObject(object);
  eraseFirst(syncList, object);
  forgetObject(object);
}

void BulletPhysicsManager::forgetObject(const btCollisionObject* object) {
  for (ContactTracker* tracker : trackers) tracker->forget(object);
}

void BulletPhysicsManager::addAction(btActionInterface* action) {
  if (world && action) world->addAction(action);
}

void BulletPhysicsManager::removeAction(btActionInterface* action) {
  if (world && action) world->removeAction(action);
}

void BulletPhysicsManager::addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies) {
  if (world && constraint) world->addConstraint(constraint, disableCollisionsBetweenLinkedBodies);
}

void BulletPhysicsManager::convexSweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                                           btCollisionWorld::ConvexResultCallback& callback) const {
  if (world) world->convexSweepTest(shape, from, to, callback, 0.0f);
}

btOverlappingPairCache* BulletPhysicsManager::getPairCache() const {
  return broadphase ? broadphase->getOverlappingPairCache() : nullptr;
}

btRigidBody* BulletPhysicsManager::createRigidBody(float mass, const btTransform& startTransform,
                                                   btCollisionShape* shape, ColliderComp* collider, bool continuous,
                                                   bool filtered, int group, int mask) {
  if (!world || !shape) return nullptr;
  btVector3 inertia(0, 0, 0);
  if (mass != 0.0f) shape->calculateLocalInertia(mass, inertia);
  auto* motionState = new btDefaultMotionState(startTransform);
  auto* body = new btRigidBody(mass, motionState, shape, inertia);
  if (continuous && shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    const auto* capsule = static_cast<const btCapsuleShape*>(shape);
    const btScalar radius = capsule->getImplicitShapeDimensions()[(capsule->getUpAxis() + 2) % 3];
    body->setCcdMotionThreshold(radius);
    body->setCcdSweptSphereRadius(radius);
  }
  body->setUserPointer(collider);
  if (filtered) {
    addRigidBody(body, group, mask);
  } else {
    world->addRigidBody(body);
    if (syncsRigidBody(body)) syncList.push_back(body);
  }
  return body;
}

void BulletPhysicsManager::onComponentRemoved(Event& event) {
  const auto it = event.params.find("component");
  if (it == event.params.end()) return;
  Component* const* component = boost::any_cast<Component*>(&it->second);
  if (!component || !*component) {
    Log::errorOnce("component_removed without component",
                   "physics: \"component_removed\" without a component under \"component\" is ignored");
    return;
  }
  (*component)->deactivate();
}

void BulletPhysicsManager::registerTracker(ContactTracker* tracker) {
  if (std::find(trackers.begin(), trackers.end(), tracker) == trackers.end()) trackers.push_back(tracker);
}

void BulletPhysicsManager::unregisterTracker(ContactTracker* tracker) {
  trackers.erase(std::remove(trackers.begin(), trackers.end(), tracker), trackers.end());
}

void BulletPhysicsManager::queuePending(PhysicBodyComp* body) {
  std::lock_guard<std::mutex> lock(pendingMutex);
  pendingBodies.push_back(body);
}

void BulletPhysicsManager::dropPending(PhysicBodyComp* body) {
  std::lock_guard<std::mutex> lock(pendingMutex);
  pendingBodies.erase(std::remove(pendingBodies.begin(), pendingBodies.end(), body), pendingBodies.end());
}

void BulletPhysicsManager::applyPending() {
  {
    std::lock_guard<std::mutex> lock(pendingMutex);
    pendingScratch.swap(pendingBodies);
  }
  for (PhysicBodyComp* body : pendingScratch) body->applyPendingMove();
  pendingScratch.clear();
}
