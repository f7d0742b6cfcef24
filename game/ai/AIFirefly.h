#pragma once
// A firefly: hovers over its arena floor along looping paths until the player
// steps onto that floor, then flies into the head of a dormant guardian of the
// arena and wakes it. It rides in the head while the guardian fights; when the
// guardian is thrown into its ragdoll the firefly is spat out, waits by the
// body and, once it lies still, goes back in and makes it get up; when the
// guardian starts dying the firefly looks for the next dormant one; with none
// left it flies away and its entity is switched off.
#include <string>
#include <vector>

#include "game/ai/aicontroller.h"
#include "game/core/Vector3.h"

class AnimationComp;
class BTGuardian;
class Entity;
class Event;
class ParticleGroupComp;
class RagdollControllerComp;
class SoundComp;
class SplineComp;
class TransformComp;

class AIFirefly : public aicontroller {
 public:
  AIFirefly() = default;
  /// Leaves the global events and frees the idle paths.
  ~AIFirefly() override;

  /// States, AI manager, own transform and sound, the four global events, the idle paths, home.
  void init() override;
  /// Back home, enabled and idle; the fireflies' claims "firefly0".."firefly2" released.
  void onSceneReset() override;
  /// Runs the current state.
  void update() override;
  /// Nothing is drawn.
  void renderDebug() override {}
  /// Takes no message.
  bool onMessage(const std::string& name, EventParams* params) override;
  /// Resets the fields, adds the eleven states and enters "idle".
  void registerStates() override;

  /// Reads every file of folder whose name begins with "firefly" as an idle path (offsets from home);
  /// a file that fails to parse keeps the points read before the error. Returns the number of paths.
  size_t loadPaths(const std::string& folder = "data/splines/");

  using aicontroller::onSceneLoaded;
  /// "scene_loaded": the floor below (a sweep down to 10.5 units) names the group; without one a random idle path.
  void onSceneLoaded(Event& event);
  /// "collision_enter": the player touching the group's floor wakes an idle firefly.
  void onCollisionEnter(Event& event);
  /// "enemy_on_ragdoll": the target thrown down spits the firefly out.
  void onEnemyOnRagdoll(Event& event);
  /// "enemy_start_dying": the target dying sends the firefly to the next one.
  void onEnemyStartDying(Event& event);

  /// The idle paths (owned).
  const std::vector<SplineComp*>& getPaths() const { return paths; }
  /// The enemy the firefly is bound to, or null.
  Entity* getTarget() const { return target; }
  /// The arena floor's name; empty when none was found below the firefly.
  const std::string& getGroup() const { return group; }
  /// Sets the group and its floor's position (what the level's load finds below the firefly).
  void setGroup(const std::string& name, const Vector3& floorPosition);
  /// Where the firefly lives; the idle paths are offsets from it.
  const Vector3& getHome() const { return home; }
  /// The unit direction of the flight away.
  const Vector3& getRunDirection() const { return runDirection; }
  /// Seconds (or flight progress) of the current state.
  float getTimer() const { return timer; }

  // States.
  void idle();
  void selectEnemy();
  void calculatePoints();
  void movingToEnemy();
  void movingToInside();
  void activateEnemy();
  void inside();
  void selectDir();
  void runAway();
  void spitFirefly();
  void navigateToEnemySmashed();

 private:
  void resetFields();
  void bindTarget(Entity* enemy);
  void setGlowActive(bool on);
  Vector3 targetHead() const;
  Vector3 position() const;
  void placeAt(const Vector3& p);
  bool isTarget(Event& event) const;

  float timer = 0.0f;
  std::string group;
  Vector3 groundPoint;
  Vector3 headPoint;
  Vector3 home;
  Vector3 runDirection;
  TransformComp* ownTransform = nullptr;
  Entity* target = nullptr;
  TransformComp* targetTransform = nullptr;
  BTGuardian* targetTree = nullptr;
  AnimationComp* targetAnimation = nullptr;
  RagdollControllerComp* targetRagdollControl = nullptr;
  SoundComp* sound = nullptr;
  std::vector<Vector3> points;
  std::vector<SplineComp*> paths;
  int pathIndex = 0;
  float lapTime = 3.0f;

  // Scratch lists for the look-ups of selectEnemy, kept so the frame allocates nothing.
  std::vector<Entity*> enemies_;
  std::vector<Entity*> fireflies_;
  bool subscribed_ = false;
};
