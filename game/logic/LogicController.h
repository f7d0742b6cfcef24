#pragma once
// The engine side of the level logic: the scripts' access to the named
// switches, values and entity factories that any subsystem registers (kept in
// LogicParams, below the subsystems), the level's named locations and
// short-cuts, and the command cascade that lets a script lay out actions one
// after another.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/core/LogicParams.h"
#include "game/core/Singleton.h"
#include "game/core/Vector3.h"

class Entity;
class KeyState;

class LogicController : public Singleton<LogicController> {
 public:
  /// Makes an entity for a name; null when it made none.
  using EntityFactory = LogicParams::EntityFactory;

  /// One key short-cut: the bool parameter it toggles and its virtual key.
  struct TShortCut {
    std::string param;  ///< name of the bool parameter
    char key;           ///< the character whose code is the virtual-key index
  };

  /// One entry of the command cascade.
  struct TCascadeCommand {
    std::string text;      ///< Lua text repeating the recorded call
    float wait = 0.0f;     ///< seconds the entry stays at the head once started
    bool started = false;  ///< whether its action has been done
  };

  /// The parameter registry's calls, served by LogicParams (which documents them), so that
  /// lower folders register their switches without reaching the logic controller.
  void registerParam(const std::string& name, bool* value);
  void registerFloatParam(const std::string& name, float* value);
  void registerPersistentParam(const std::string& name, bool* value);
  void registerPersistentFloatParam(const std::string& name, float* value);
  void unregisterParam(const std::string& name, const bool* value);
  void unregisterFloatParam(const std::string& name, const float* value);
  bool getValue(const std::string& name);
  float getFloatValue(const std::string& name);
  /// Cascade step first, then writes value through the name's target, if any.
  void set(const std::string& name, bool value);
  /// Cascade step first, then writes value through the float name's target, if any.
  void setParam(const std::string& name, float value);

  /// Stores (or replaces) a factory under a type name.
  void setFactory(const std::string& type, EntityFactory factory);
  /// Calls the factory of type with name; the entity's id, or -1 when none was made
  /// or no factory has that type.
  int createBot(const std::string& type, const std::string& name);

  /// Stores a named location, replacing an earlier one of that name.
  void addLocation(const std::string& name, const Vector3& position);
  /// The location of that name, or (0, 0, 0); an unknown name is not recorded.
  Vector3 getLocation(const std::string& name) const;
  /// Appends a short-cut.
  void addShortCut(const std::string& param, char key);
  /// Forgets every short-cut (a level boot reads the file again).
  void clearShortCuts() { shortCuts.clear(); }

  /// Waiting commands the cascade holds at most; the sample level queues five at a time.
  static constexpr size_t kMaxCascadeCommands = 1024;
  /// Bytes of text the waiting commands hold at most (the sample's texts are under 60 bytes).
  static constexpr size_t kMaxCascadeTextBytes = size_t{1} << 20;

  /// The recording step of a cascading method: true when the method acts now. A command the
  /// full cascade has no room for neither acts nor waits (reported once until it empties).
  bool recordCommand(const std::string& text, float wait);
  /// "objectTo"'s recording step: acts without an entry on an empty cascade.
  bool recordObjectTo(const std::string& text);
  /// Appends a wait of seconds to the cascade, whatever executeOnCascade says (unless it is full).
  void wait(float seconds);
  /// Bytes of text the cascade's commands hold.
  size_t getCascadeTextBytes() const { return cascadeTextBytes; }

  /// The "player" factory: reads the logic entities' scene file (its entities are built and
  /// added as in a scene load) and returns the first entity tagged "player", or null.
  /// The name is not used.
  Entity* createPlayer(std::string name);
  /// The "camera" factory: a registered entity tagged "camera" named name, with a camera
  /// of 70 degrees over the game's screen proportions, near 0.1 and far 5000.
  Entity* createCamera(std::string name);
  /// The "trigger" factory: a trigger volume named name, shaped by the collision mesh of that name.
  Entity* createTrigger(std::string name);
  /// The scene file the "player" factory reads.
  void setLogicEntitiesFile(const std::string& path) { logicEntitiesFile = path; }

  /// Stores the factories, clears executeOnCascade, registers "timerSpeed".
  void boot();
  /// Reads the keys (unless text entry is active) and steps the cascade by the frame delta.
  void update();
  /// The key section of update alone.
  void updateKeys();
  /// Steps the cascade by delta seconds; at most one entry changes.
  void stepCascade(float delta);
  /// Forgets the parameters (but the whole-run ones), factories and locations.
  void clear();

  /// Sets where keys are read (null: the key section does nothing).
  void setKeyState(const KeyState* keys) { keyState = keys; }

  /// True when the configured language is exactly "es".
  bool isSpanish() const;

  /// The first entity with the tag, or null.
  Entity* getEntityByTag(const std::string& tag) const;
  /// The first entity with the id, or null.
  Entity* getEntityById(int id) const;
  /// The id of the first entity with the name, or -1 when there is none.
  int getEntityId(const std::string& name) const;
  /// The position of the entity's transform; (0, 0, 0) for null.
  Vector3 getPhysicPosition(Entity* entity) const;
  /// Cascading: moves the entity with the id to the location.
  void repositionID(int id, const Vector3& location);
  /// Moves the first entity with the tag to the location.
  void repositionTAG(const std::string& tag, const Vector3& location);
  /// Cascading: puts the entity with the first id at the second's world position and rotation.
  void objectTo(int id, int otherId);
  /// Takes a registered entity out of the level (deferred removal); nothing for null.
  void deleteBot(Entity* entity);
  /// Cascading: moves the physics body of the entity named "player" to the named entity's position.
  void playerTo(const std::string& name);
  /// Cascading: turns the "player" entity's body to face along the named entity's front.
  void orientatePlayerWith(const std::string& name);
  /// Sets the collider debug drawing of every entity with the tag.
  void renderCollisionByTag(const std::string& tag, bool on);
  /// Reloads the animations of the first entity with the tag, when it has an AnimationComp.
  void reloadAnimationOf(const std::string& tag);
  /// Cascading: plays the rigid animation of the named entity.
  void play(const std::string& name);
  /// True when the named entity's rigid animation is playing or its track has finished.
  bool played(const std::string& name) const;
  /// Cascading: sets the named entity's rigid animation playing flag to !pause.
  void pauseRigidAnimation(const std::string& name, bool pause);
  /// Cascading, seconds being the entry's wait: the entity named "player" asks its player
  /// controller for the state (other names do nothing); a state it does not know is a Lua error.
  void playAnimation(const std::string& entityName, const std::string& state, float seconds);
  /// The "playerLife" of the entity named "player" becomes 300.
  void restorePlayersLife();
  /// The race mode of the entity tagged "player".
  void enableRace();
  /// Cascading: the named character's dark double forms (render-effect facade).
  void playTheOther(const std::string& name);
  /// Cascading: the white fade-in of the sky's HDR and of the screen.
  void activateWhiteFadein();
  /// Cascading: the cinematic look (always 10 s).
  void playFadeCinematic(float seconds);
  /// Cascading: the player's lighting returns to the default zone's.
  void activateDefaultLight();
  /// Cascading: the end-of-game credits.
  void playCredits();
  /// Cascading: stops the particle group of that name.
  void stopParticle(const std::string& group);
  /// Cascading: starts a pooled particle group of that name where the group says.
  void playParticle(const std::string& group);
  /// Cascading: starts a pooled particle group at the named entity, turned as it is.
  void playParticleOnPosition(const std::string& group, const std::string& entityName);
  /// Cascading: makes the named entity the current scene's active camera.
  void changeActualCameraTo(const std::string& name);
  /// Cascading, seconds being the entry's wait: a new script camera named camera at the
  /// "mainCamera" entity's position, looking at the entity named target, made the active
  /// camera. Nothing when either entity is missing.
  void activateFollowCamera(const std::string& camera, const std::string& target, float seconds);
  /// Cascading, seconds being the entry's wait: a new script camera named camera at the
  /// "mainCamera" entity's position makes an accent of seconds towards the entity named target
  /// (beside the player when target is "player") and becomes the active camera.
  void activateAccentCamera(const std::string& camera, const std::string& target, float seconds);
  /// Cascading, seconds being the entry's wait: a new script camera named camera flies the
  /// spline of the named entity in seconds and becomes the active camera; for "mainCamera" the
  /// third-person camera follows the spline instead. Nothing when the spline entity is missing.
  void activateSplineCamera(const std::string& camera, const std::string& spline, float seconds);
  /// The third-person camera's pitch, in degrees.
  void changeCameraPitch(float degrees);
  /// Gives the named entity a cinematic camera controller of its own (idle on its transform).
  void addCinematicCameraController(const std::string& name);
  /// The respawn point of the level's death watch becomes the first named entity's position with the
  /// second's rotation, and the checkpoints near the player light; a missing name is reported once.
  void activateCheckPoint(const std::string& positionEntity, const std::string& rotationEntity);
  /// The rising path starts: the platform "p_floating_camino001" rises (reported once when it is missing).
  void activateRisePlatforms();
  /// The nearest platform not yet risen, seen from the named rising platform, rises (reported once when missing).
  void activateRisePlatform(const std::string& name);
  /// Cascading: "player" asks its movement controller and then its player controller for the state;
  /// any other name asks the AI manager (controller and tree) of that entity. A missing entity is reported once;
  /// a state that no controller or tree of the entity has throws (a Lua error for the calling script).
  void pushStateTo(const std::string& entity, const std::string& state);
  /// Plays the sound of the named sound component (cascading).
  void playSound(const std::string& component, const std::string& sound);
  /// Stops the sound of the named sound component (cascading).
  void stopSound(const std::string& component, const std::string& sound);
  /// Switches the named sound component's music (cascading).
  void changeBackgroundMusic(const std::string& component, const std::string& music);
  /// "cave" or "underwater" on sets that ambient reverb; off restores the level's own.
  void playSoundEffect(const std::string& effect, bool on);

  /// The named bool parameters; null where a name was only looked up.
  const std::map<std::string, bool*>& getBoolParams() const;
  /// The named float parameters; null where a name was only looked up.
  const std::map<std::string, float*>& getFloatParams() const;
  /// The named locations.
  const std::map<std::string, Vector3>& getLocations() const { return locations; }
  /// The short-cuts in file order.
  const std::vector<TShortCut>& getShortCuts() const { return shortCuts; }
  /// The command cascade, head first.
  const std::deque<TCascadeCommand>& getCascade() const { return cascade; }
  /// Seconds accumulated since the head started or the previous removal.
  float getCascadeElapsed() const { return cascadeElapsed; }
  /// Empties the cascade (tests, and a game that restarts from the menu).
  void resetCascade();

  bool executeOnCascade = false;  ///< When true, cascading methods record their call.

 private:
  std::map<std::string, Vector3> locations;
  std::vector<TShortCut> shortCuts;
  // A deque: a running text may record further commands, and the head must stay put.
  std::deque<TCascadeCommand> cascade;
  float cascadeElapsed = 0.0f;
  size_t cascadeTextBytes = 0;
  bool cascadeRefusalReported = false;
  // Appends unless the cascade is full; false (reported) when it is.
  bool appendToCascade(std::string text, float wait, bool started);

  const KeyState* keyState = nullptr;
  std::string logicEntitiesFile = "data/scenes/logicEntities.xml";
};
