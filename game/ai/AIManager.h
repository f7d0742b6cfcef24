#pragma once
// Runs every AI of a level: each frame it updates every active state machine
// and one behaviour tree in turn, routes named messages and state requests to
// an entity's controller and tree, holds the named attack slots and the combat
// parameters of data/IA/AICombat.xml, and exposes the AI switches to scripts.
#include <map>
#include <string>
#include <vector>

#include "game/core/EventParams.h"
#include "game/core/Singleton.h"

class aicontroller;
class bt;
class Entity;
class Event;

// Never destroyed: controllers deleted with the last entities at exit still
// unregister themselves, whatever order the statics go in.
class AIManager : public PersistentSingleton<AIManager> {
 public:
  /// Level boot: event subscriptions, switches reset and registered, AICombat.xml read.
  void init();
  /// Active controllers, then one active behaviour tree in turn (unless paused).
  void update();
  /// Level unload: forgets every controller, tree and attack slot.
  void clear();

  /// Adds the controller once; the first controller of an entity receives its messages.
  void registerController(aicontroller* controller);
  /// Adds the tree once; the first tree of an entity receives its messages.
  void registerBehaviourTree(bt* tree);
  /// Forgets the controller (also its entity's entry when it holds it).
  void unregisterController(aicontroller* controller);
  /// Forgets the tree (also its entity's entry when it holds it).
  void unregisterBehaviourTree(bt* tree);

  /// The message to the entity's controller, then to its tree (whose answer wins); false when neither exists.
  bool sendMessage(int id, const std::string& name, EventParams* params);
  /// sendMessage to the entity of that name; false when there is no such entity.
  bool sendMessageTo(const std::string& entityName, const std::string& name, EventParams* params);
  /// The entity's controller requests the state, its tree makes the node of that name current.
  void changeStateOf(int id, const std::string& stateName);
  /// Whether the entity's controller has the state or its tree the node; true when it has neither
  /// a controller nor a tree (a request then reaches nobody).
  bool knowsState(int id, const std::string& stateName) const;

  /// The slot's holder, -1 when free or unknown.
  int getAttackSlot(const std::string& slot) const;
  /// Takes the slot for the holder when it is free or unknown; a held slot stays with its holder.
  void claimAttackSlot(const std::string& slot, int holder);

  /// The living, standing enemy within 3.0 (horizontally) of the player at the smallest angle from its facing, or null.
  Entity* getEnemyInFront() const;
  /// The enemy within 3.0 of the player whose angle to the camera's front lies nearest the
  /// reference and within focusAngle of it; the angle goes to outAngle. Null (outAngle untouched) when none.
  Entity* getEnemyInFocus(float referenceAngle, float& outAngle) const;
  /// Whether any enabled enemy is within 22.0 (horizontally) of the player.
  bool isAnyEnemyNear() const;

  /// The controllers in registration order.
  const std::vector<aicontroller*>& getControllers() const { return controllers_; }
  /// The trees in registration order.
  const std::vector<bt*>& getTrees() const { return trees_; }

  /// Named slots and their holders (-1 = free); users release a slot by writing -1.
  std::map<std::string, int> attackSlots;
  int treeCursor = 0;          ///< Index of the tree updated last.
  int smashCount = 0;          ///< Work counter of onSmashStart.
  float focusAngle = 0.0f;     ///< Angular window of the focus query (radians).
  float colliderRadius = 0.0f; ///< Combat parameter from the file.
  float colliderSpeed = 0.0f;  ///< Combat parameter from the file.
  std::string lastEndedGroup;  ///< Group of the last "combat_ended" sent.
  bool pauseAll = false;       ///< No AI runs.
  bool pauseEnemy = false;     ///< No behaviour tree runs.
  bool multiSmash = false;     ///< A smash started among more than two enemies.
  bool enemyLife = true;       ///< When false, every message to a tree carries damage 0.
  bool enemyAttack = true;     ///< Read by the enemies.

  /// Reads the combat parameters from the file; false (values kept) when it cannot be read.
  bool loadCombatParameters(const std::string& path);

 private:
  void onPauseGame(Event& event);
  void onResumeGame(Event& event);
  void onComponentRemoved(Event& event);
  void onSmashStart(Event& event);
  void onEnemyDead(Event& event);

  std::vector<aicontroller*> controllers_;
  std::map<int, aicontroller*> controllersById_;
  std::vector<bt*> trees_;
  std::map<int, bt*> treesById_;
};
