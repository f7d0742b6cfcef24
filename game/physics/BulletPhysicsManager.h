#pragma once
// The one Bullet dynamics world of the running scene: built at scene boot,
// stepped once per frame with a fixed internal step, its moving bodies copied
// back to their entities in a parallel loop, destroyed at unload.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "game/core/Singleton.h"
#include "game/physics/PhysicsManager.h"

class ColliderComp;
class ContactTracker;
class Event;
class PhysicBodyComp;
class btGhostPairCallback;

/// Decides, sync by sync, whether a sync big enough to split runs on the calling thread alone
/// or split over the worker threads, by which of the two has copied an object faster lately on
/// this machine at that thread count. The copy of one object is a few cache misses; worker
/// threads asleep since the last frame wake late on a loaded machine, and then the caller has
/// done most of the work alone by the time they come, so the split only adds their wake-up and
/// the wait for the last chunk. Measured, a sync never gets slower with more threads. The
/// slower way is tried again every kProbeEvery syncs, so a change of load is followed.
class SyncPlanner {
 public:
  /// Thread counts kept apart; more count as this many.
  static constexpr size_t kMaxThreads = 64;
  /// Syncs between two tries of the way that was slower.
  static constexpr unsigned kProbeEvery = 32;

  /// Whether the next sync on threads threads (the calling one included) is to be split.
  bool split(size_t threads);
  /// Records that a sync of count objects on threads threads took seconds, split or not.
  void record(size_t threads, bool split, size_t count, double seconds);
  /// Seconds an object took lately: on the calling thread alone (threads 1) or split over threads; 0 before any.
  double cost(size_t threads) const { return cost_[clamp(threads)]; }

 private:
  static size_t clamp(size_t threads) { return threads < 1 ? 1 : (threads > kMaxThreads ? kMaxThreads : threads); }

  double cost_[kMaxThreads + 1] = {};
  unsigned syncs_ = 0;
};

/// The physics manager over Bullet; reached through BulletPhysicsManager::get.
class BulletPhysicsManager : public PhysicsManager, public Singleton<BulletPhysicsManager> {
 public:
  /// Internal steps at most per frame: the timer's longest frame (0.2 s) at 1/60 s steps, so
  /// a slow machine's falls and jumps take as long in game time as a fast one's. A longer
  /// frame loses the rest of its time.
  static constexpr int kMaxSubSteps = 12;

  /// No world yet; fixed step 1/60 s, gravity 39.2 down Y.
  BulletPhysicsManager();
  /// Clears the world if one is left.
  ~BulletPhysicsManager() override;

  /// Builds the world (once until clear) and listens to "component_removed".
  void init() override;
  /// One frame of the game timer's scaled delta: step, then sync.
  void update() override;
  /// Destroys every constraint, object and the world itself.
  void clear() override;

  /// One frame of frameTime seconds: pending worker-thread moves, the world step, then the sync.
  void stepFrame(float frameTime);
  /// Internal step for a frame: 1/480 s in slow motion, the base step (1/30 s full screen, else 1/60 s) for frames over 7/960 s, else 1/60 s.
  static float chooseFixedStep(float frameTime, bool fullscreen, float timeScale);
  /// chooseFixedStep with the configuration's full-screen flag and the game timer's time scale.
  float chooseFixedStep(float frameTime) const;
  /// Fewest objects one worker of the sync is given.
  static constexpr size_t kMinSyncChunk = 1024;

  /// Copies every awake synced object's transform to its entity: a small world on the calling
  /// thread, a large one in chunks over the worker threads when that has been the faster way.
  void syncTransforms();
  /// Whether the last sync was split over the worker threads.
  bool lastSyncSplit() const { return syncSplit; }
  /// What decides how a large sync runs.
  SyncPlanner& getSyncPlanner() { return syncPlanner; }
  /// Objects per chunk of the sync for count awake objects on threads threads: a small world stays on one thread.
  static size_t syncChunkSize(size_t count, size_t threads);
  /// Gathers the synced objects that are awake for the next syncRange calls; returns how many.
  size_t collectAwake();
  /// What one worker of syncTransforms runs on its share: the gathered awake objects [begin, end).
  void syncRange(size_t begin, size_t end);

  /// Adds a rigid body with the filter; it is synced when kinematic or when it has a finite mass.
  void addRigidBody(btRigidBody* body, int group, int mask);
  /// Adds a plain collision object (a ghost) with the filter; synced when sync is true.
  void addCollisionObject(btCollisionObject* object, int group, int mask, bool sync);
  /// Takes a rigid body out of the world and out of the sync list and the contact trackers.
  void removeRigidBody(btRigidBody* body);
  /// Takes a collision object out of the world and out of the sync list and the contact trackers.
  void removeCollisionObject(btCollisionObject* object);
  /// Registers an action run once per internal step, in the order added.
  void addAction(btActionInterface* action);
  /// Unregisters an action.
  void removeAction(btActionInterface* action);
  /// Adds a joint.
  void addConstraint(btTypedConstraint* constraint, bool disableCollisionsBetweenLinkedBodies);
  /// Sweeps shape from one transform to another through the world, allowed penetration 0.
  void convexSweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                       btCollisionWorld::ConvexResultCallback& callback) const;
  /// The broadphase's overlapping-pair cache, or null without a world.
  btOverlappingPairCache* getPairCache() const;
  /// Builds and adds a rigid body (ragdoll bones): inertia from the shape, motion state at startTransform, collider as user pointer.
  btRigidBody* createRigidBody(float mass, const btTransform& startTransform, btCollisionShape* shape,
                               ColliderComp* collider, bool continuous, bool filtered, int group, int mask);
  /// Deactivates the component named by the event's "component" parameter.
  void onComponentRemoved(Event& event);

  /// A contact tracker to be told when an object leaves the world.
  void registerTracker(ContactTracker* tracker);
  /// Stops telling the tracker.
  void unregisterTracker(ContactTracker* tracker);
  /// Queues a body whose move was recorded on a worker thread; applied at the start of the next step.
  void queuePending(PhysicBodyComp* body);
  /// Forgets a queued body (it is being destroyed).
  void dropPending(PhysicBodyComp* body);
  /// True on the thread that built the world (the only one that may touch it).
  bool isMainThread() const { return std::this_thread::get_id() == mainThread; }

  /// The world, null before init and after clear.
  btDiscreteDynamicsWorld* getWorld() const { return world; }
  /// Objects copied back to their entities after each step.
  const std::vector<btCollisionObject*>& getSyncList() const { return syncList; }
  /// Internal steps the last frame ran.
  int getLastSubSteps() const { return lastSubSteps; }
  /// Internal step of the last frame, seconds.
  float getFixedStep() const { return fixedStep; }
  /// Sum of the frame times stepped, seconds.
  float getTotalTime() const { return totalTime; }
  /// Magnitude of the world gravity.
  float getGravity() const { return gravity; }
  /// Set by init, cleared by clear.
  bool isInitialized() const { return initialized; }
  /// Counts the worlds built; an object made under an older one was deleted by clear.
  unsigned getGeneration() const { return generation; }

  bool enablePhysics = true;  ///< Script switch "enablePhysics"; the step runs regardless.
  bool debugPhysics = false;  ///< Script switch "debugPhysics".

 private:
  void forgetObject(const btCollisionObject* object);
  static void syncObject(const btCollisionObject* object);
  void applyPending();

  float fixedStep = 1.0f / 60.0f;
  bool initialized = false;
  btAxisSweep3* broadphase = nullptr;
  btDiscreteDynamicsWorld* world = nullptr;
  float gravity = 39.2f;
  float totalTime = 0.0f;
  std::vector<btCollisionObject*> syncList;
  std::vector<btCollisionObject*> awakeList;  // the sync's scratch: the synced objects awake this frame
  SyncPlanner syncPlanner;
  bool syncSplit = false;
  btCollisionDispatcher* dispatcher = nullptr;
  btSequentialImpulseConstraintSolver* solver = nullptr;
  btDefaultCollisionConfiguration* collisionConfiguration = nullptr;
  btGhostPairCallback* ghostPairCallback = nullptr;

  int lastSubSteps = 0;
  unsigned generation = 0;
  std::thread::id mainThread;
  std::vector<ContactTracker*> trackers;
  std::mutex pendingMutex;  // worker threads of the animation update queue moves here
  std::vector<PhysicBodyComp*> pendingBodies;
  std::vector<PhysicBodyComp*> pendingScratch;
};
