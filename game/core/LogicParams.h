#pragma once
// The named switches and values that any subsystem exposes to level scripts and
// key short-cuts, and the entity factories scripts call by type name. They sit
// here, below every subsystem, so that the owners register without knowing the
// level logic; the level logic (LogicController) reads, writes and clears them.
#include <functional>
#include <map>
#include <string>

#include "game/core/Singleton.h"

class Entity;

// Never destroyed: owners deleted with the last entities at exit still unregister.
class LogicParams : public PersistentSingleton<LogicParams> {
 public:
  /// Makes an entity for a name; null when it made none.
  using EntityFactory = std::function<Entity*(std::string)>;

  /// Stores the pointer under name unless a live registration holds the name;
  /// a name that was only looked up so far gets the pointer.
  void registerParam(const std::string& name, bool* value);
  /// The same for a float parameter.
  void registerFloatParam(const std::string& name, float* value);
  /// For objects that live for the whole run: kept by clear; a later owner replaces an earlier one.
  void registerPersistentParam(const std::string& name, bool* value);
  /// For objects that live for the whole run: kept by clear; a later owner replaces an earlier one.
  void registerPersistentFloatParam(const std::string& name, float* value);
  /// Drops the registration of name when it points at value (an owner going away).
  void unregisterParam(const std::string& name, const bool* value);
  /// Drops the float registration of name when it points at value.
  void unregisterFloatParam(const std::string& name, const float* value);

  /// The bool behind name, false without a target; an unknown name is recorded.
  bool getValue(const std::string& name);
  /// The float behind name, 0 without a target; an unknown name is recorded.
  float getFloatValue(const std::string& name);
  /// The target of the bool name, null without one; an unknown name is recorded.
  bool* boolTarget(const std::string& name);
  /// The target of the float name, null without one; an unknown name is recorded.
  float* floatTarget(const std::string& name);

  /// Stores (or replaces) a factory under a type name.
  void setFactory(const std::string& type, EntityFactory factory);
  /// The factory of type, or null when none (or an empty one) is stored.
  const EntityFactory* findFactory(const std::string& type) const;

  /// Forgets the parameters (but the whole-run ones) and the factories.
  void clear();

  /// The named bool parameters; null where a name was only looked up.
  const std::map<std::string, bool*>& getBoolParams() const { return boolParams; }
  /// The named float parameters; null where a name was only looked up.
  const std::map<std::string, float*>& getFloatParams() const { return floatParams; }

 private:
  std::map<std::string, bool*> boolParams;
  std::map<std::string, float*> floatParams;
  std::map<std::string, EntityFactory> entityFactories;
  std::map<std::string, bool*> persistentBoolParams;
  std::map<std::string, float*> persistentFloatParams;
};
