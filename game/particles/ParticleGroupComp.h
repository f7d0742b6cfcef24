#pragma once
// The component that puts a particle effect into the world: an ordered set of
// particle systems that play, stop and move together, with the playback
// properties of its group file. Once initialised it registers with the
// particle manager, which updates it in its parallel loop and draws it.
#include <string>
#include <vector>

#include "game/core/AABB.h"
#include "game/core/Component.h"
#include "game/particles/ParticleSystem.h"

class CameraComp;
class TransformComp;

class ParticleGroupComp : public Component {
 public:
  /// Named "particle_system_group_<n>" from a process-wide counter; room for 5 systems.
  ParticleGroupComp();
  /// Copies every field and the systems (deep), the Component part included.
  ParticleGroupComp(const ParticleGroupComp& other);
  /// Copies the group's own fields and systems; the owner stays as it was.
  ParticleGroupComp& operator=(const ParticleGroupComp& other);
  /// Leaves the manager and releases the systems' particles.
  ~ParticleGroupComp() override;

  /// Fills the group from data/particles/<name>.xml (never from a prototype).
  void loadGroup(const std::string& groupName);
  /// Appends a default system and returns it.
  ParticleSystem& addSystem();
  /// The system at index, null past the end.
  ParticleSystem* getSystem(size_t index);
  /// Plays every system (restarting finished ones).
  void play();
  /// Stops every system (they fade out).
  void stop();
  /// Resets every system and the bounds; not finished.
  void reset();
  /// The playing flag.
  bool isPlaying() const { return playing; }
  /// Sets isAutoPlay.
  void setAutoPlay(bool autoPlay) { isAutoPlay = autoPlay; }
  /// Active, in view and not finished.
  bool isDrawable() const { return isActive() && inView && !finished; }
  /// Drawable, playing, and some system still puts particles out: what it spawned may outlive it,
  /// fading, but the group's own time is over once none emits.
  bool isEmitting() const;
  /// Releases every system's particles and empties the list.
  void clearSystems();

  /// Takes the transform and camera, activates the systems, plays when auto-play, registers.
  void init() override;
  /// Follows, culls and advances the systems (runs on a worker thread).
  void update() override;
  /// Sets the removal mark and leaves the manager's lists.
  void markForRemoval() override;
  /// Recomputes the world bounds once the scene has loaded.
  void onSceneLoaded() override { updateBounds(); }
  /// The systems' debug drawing.
  void renderDebug() override;
  /// 99 groups per entity.
  int maxInstances() const override { return 99; }

  /// Joins the systems' local bounds and moves them by the owner's world matrix.
  void updateBounds();
  /// In view when never culled, else inside the frustum and within maxVisibleDistance (Manhattan).
  void updateVisibility();

  std::vector<ParticleSystem> systems;
  float maxVisibleDistance = 400.0f;
  AABB bounds;
  bool isMobile = false;
  bool inView = false;
  std::string name;
  bool isAutoPlay = false;
  bool followPlayer = false;
  bool spawned = false;
  bool enableCulling = true;
  float followRadius = 99.0f;
  int updatePriority = 0;
  int renderStage = 0;
  bool started = false;
  bool playing = true;
  bool finished = false;
  TransformComp* transform = nullptr;
  CameraComp* camera = nullptr;

 private:
  void copyFields(const ParticleGroupComp& other);
};
