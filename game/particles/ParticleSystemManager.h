#pragma once
// Runs every particle group of the scene: keeps the live groups in two update
// lists (by priority) and in the render batch of their stage, updates them in
// a oneTBB parallel loop once per frame, draws the four render stages, and
// offers the by-name interface through which gameplay, scripts, the menu and
// particle generators start, stop and move groups. Groups started by name come
// from the pool and go back to it when they finish.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "game/core/Vector3.h"
#include "game/particles/ParticleAdvancedPhysics.h"
#include "game/particles/ParticleGroupEntry.h"
#include "game/particles/ParticleGroupPool.h"
#include "game/particles/ParticleRenderBatch.h"
#include "game/particles/PoolList.h"
#include "game/postprocess/Fog.h"
#include "platform/d3dx/d3dx_math.h"

class CameraComp;
class Entity;
class Event;
class ParticleGroupComp;

class ParticleSystemManager {
 public:
  static constexpr int kUpdateLists = 2;
  static constexpr int kRenderStages = 4;

  /// The one manager.
  static ParticleSystemManager& get();
  /// Unlists the group when the manager still exists (groups dying at exit).
  static void unlistIfAlive(ParticleGroupComp* group);

  ParticleSystemManager();
  ~ParticleSystemManager();

  /// Scene boot (once until clear): switch, textures, prototypes, pool, batches, screen camera.
  void init();
  /// Per frame: pending removals and restarts, the physics state, then lists 1 and 0 in parallel.
  void update();
  /// Draws one render stage (3: with the screen camera and no depth test).
  void renderStage(int stage);
  /// Scene unload: batches, lists, pool and the player are forgotten.
  void clear();

  /// Takes a group of that name from the pool, optionally placed, to start at the next update. Never null.
  ParticleGroupComp* spawnGroup(const std::string& name, bool setTransform, const Vector3& position,
                                const D3DXQUATERNION& rotation);
  /// Stops the groups of that name in the first list that has any; true when one was stopped.
  bool stopGroup(const std::string& name);
  /// Ends the groups of that name at once, without the fade of a stop: none is drawn again, and
  /// spawned ones go back to the pool at the next update. Returns how many it ended.
  int endGroup(const std::string& name);
  /// Plays every active group of that name again, optionally moved first.
  void restartGroup(const std::string& name, bool setTransform, const Vector3& position,
                    const D3DXQUATERNION& rotation);
  /// Moves the first active group of that name.
  void setGroupPosition(const std::string& name, const Vector3& position);
  /// Whether an active group of that name exists.
  bool isGroupActive(const std::string& name) const { return findGroup(name) != nullptr; }
  /// Whether a group of that name is drawn with its emitters still running (ParticleGroupComp::isEmitting).
  bool isGroupEmitting(const std::string& name) const;
  /// The first active group of that name, or null.
  ParticleGroupComp* findGroup(const std::string& name) const;
  /// The particle fog (stem "fog_particles"), switched by the sky controller.
  Fog& getFog() { return fog; }
  /// The player and smash state particles read.
  ParticleAdvancedPhysics& getAdvancedPhysics() { return advancedPhysics; }

  /// Adds a group to its update list and render batch (nothing when already there or switched off).
  void registerGroup(ParticleGroupComp* group);
  /// Takes a group out of its list and batch.
  void unlistGroup(ParticleGroupComp* group);
  /// A finished spawned group goes back to the pool and leaves its list at the next update.
  /// From inside the parallel update the request waits for the loop's end.
  void releaseGroup(ParticleGroupComp* group);
  /// A group start asked for by a particle generator; from inside the parallel update it waits
  /// for the loop's end (no file is read on a worker).
  void requestSpawn(const std::string& name, const Vector3& position);
  /// Whether the group has an entry in its update list.
  bool isRegistered(const ParticleGroupComp* group) const;

  // The steps of update, for callers that run the groups on threads of their own.
  /// Pending removals, then pending restarts, then the physics state.
  void beginUpdate();
  /// Opens the update of a list: releases and starts asked for until endListUpdate wait for it.
  /// Returns how many groups the list holds (0 while switched off).
  size_t beginListUpdate(int list);
  /// The loop's body: updates the list's groups [begin, end) and stores whether each is drawable.
  /// Different threads may run disjoint ranges at once.
  void updateRange(int list, size_t begin, size_t end);
  /// Closes the list's update: the releases and starts asked for inside it are applied.
  void endListUpdate();

  PoolList<ParticleGroupComp> pendingRestarts;
  PoolList<ParticleGroupComp> pendingRemovals;
  ParticleGroupPool groupPool;
  std::vector<ParticleRenderBatch> renderBatches;
  std::vector<PoolList<ParticleGroupEntry>> activeLists;
  ParticleAdvancedPhysics advancedPhysics;
  Fog fog;  ///< fog of the fogged particle technique
  CameraComp* screenCamera = nullptr;
  D3DXMATRIX screenMatrix;
  bool initialised = false;
  bool particlesON = true;  ///< script switch "particlesON"

 private:
  void applyPendingRemovals();
  void applyPendingRestarts();
  void updateGroups(int list);
  int stopGroupsInList(int list, const std::string& name);
  void setCameraConstants();
  void createScreenCamera();
  void onSceneLoaded(Event& event);

  // Requests made by workers during the parallel update, applied after it.
  struct DeferredSpawn {
    std::string name;
    Vector3 position;
  };
  std::atomic<bool> inParallelUpdate_{false};
  std::mutex deferredMutex_;
  std::vector<ParticleGroupComp*> deferredReleases_;
  std::vector<DeferredSpawn> deferredSpawns_;
  size_t deferredSpawnCount_ = 0;
  Entity* screenCameraEntity_ = nullptr;
};
