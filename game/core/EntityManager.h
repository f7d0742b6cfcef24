#pragma once
// The registry of the level's entities: look-ups by name, tag, id and
// distance, a two-frame deferred removal, and the level-wide "scene_loaded"
// and "scene_reset" hooks. It owns the entities registered with it.
#include <string>
#include <vector>

#include "game/core/Vector3.h"

class Entity;
class Event;
class EventMonitor;
class TransformComp;

class EntityManager {
 public:
  /// The level's entity manager.
  static EntityManager& get();

  /// An empty registry with room for 4096 entities.
  EntityManager();
  EntityManager(const EntityManager&) = delete;
  EntityManager& operator=(const EntityManager&) = delete;
  /// Deletes every entity it owns.
  ~EntityManager();

  /// Appends the entity to the registry and takes ownership; names need not be unique.
  void addEntity(Entity* entity);
  /// Queues the entity for removal; false when it is queued already.
  bool removeEntity(Entity* entity);
  /// Removal pass: entities queued since the last pass get their components marked; those marked before leave the registry.
  void update();
  /// Level boot: subscribes to "scene_loaded" and "scene_reset" on the global dispatcher.
  void boot();
  /// Level unload: deletes every entity, registered or removed, and forgets the player.
  void clear();
  /// Finds the entity tagged "player", then initialises every entity not yet initialised.
  void findPlayer();

  /// The first registered entity with the id, or null.
  Entity* getEntityById(unsigned id) const;
  /// The first registered entity with the name, or null.
  Entity* getEntityByName(const std::string& name) const;
  /// The first registered entity with the tag, or null.
  Entity* getEntityByTag(const std::string& tag) const;
  /// Appends every entity whose name equals the text or, when partial, contains it.
  void getEntitiesByName(std::vector<Entity*>& out, const std::string& text, bool partial) const;
  /// Appends every entity with the tag.
  void getEntitiesByTag(std::vector<Entity*>& out, const std::string& tag) const;
  /// A new list of the enabled entities with the tag.
  std::vector<Entity*> getActiveEntitiesByTag(const std::string& tag) const;
  /// Appends the enabled entities with the tag within the Manhattan radius of the point (boundary inside).
  void getEntitiesByTagInRadius(std::vector<Entity*>& out, const std::string& tag, const Vector3& point,
                                float radius) const;
  /// Appends every entity within the Manhattan radius of the point, whatever its tag or flag.
  void getEntitiesInRadius(std::vector<Entity*>& out, const Vector3& point, float radius) const;
  /// Creates and registers an entity with an EventMonitor, initialising it when asked; returns the monitor.
  EventMonitor* createEventMonitor(bool initialise);

  /// Calls onSceneLoaded on every registered entity.
  void onSceneLoaded(Event& event);
  /// Calls onSceneReset on every registered entity.
  void onSceneReset(Event& event);

  /// The registered entities in registration order.
  const std::vector<Entity*>& getEntities() const { return entities_; }
  /// The entity found by the last findPlayer, or null.
  Entity* getPlayer() const { return player_; }
  /// That entity's transform, or null.
  TransformComp* getPlayerTransform() const { return playerTransform_; }

 private:
  std::vector<Entity*> entities_;
  std::vector<Entity*> removalQueue_;
  // Entities that left the registry: managers may still hold their components
  // until their own next update, so they are deleted at the level's clear.
  std::vector<Entity*> removed_;
  Entity* player_ = nullptr;
  TransformComp* playerTransform_ = nullptr;
};
