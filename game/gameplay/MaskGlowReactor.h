#pragma once
// One mask's glow: when the player comes near (Manhattan distance below
// maxDistance) the glow fades in, holds, fades out and rests before it can
// start again, and each start flashes the masks' eyes with a sound; any smash
// sets every mask back to full glow (the near ones flash too). The timings come
// from the tuning file data/gameplay/<controller name>.xml, written back in
// place through a temporary file.
#include <string>

#include "game/ai/aicontroller.h"
#include "game/core/SerializerWrapper.h"

class BaseTexture;
class Event;
class FlashEyesSoundManager;
class TransformComp;

class MaskGlowReactor : public aicontroller, public SerializerWrapper {
 public:
  MaskGlowReactor();
  /// Leaves the gameplay manager and the "smash" listeners.
  ~MaskGlowReactor() override;

  /// The mesh's glow technique and pre-render hook, the tuning file, target, flash sound,
  /// "smash", the states, then the gameplay manager.
  void init() override;
  /// The glow intensity and texture for the mask's mesh.
  void preRender() override;
  /// Runs the current state.
  void update() override;
  /// The five states; enters "idleState".
  void registerStates() override;

  /// Names the tuning file (before init).
  void setControllerName(const std::string& name) { controllerName = name; }
  /// The tuning file this reactor reads and writes.
  std::string tuningFile() const { return "data/gameplay/" + controllerName + ".xml"; }
  /// Full glow now; a flash when the target is near.
  void onSmash(Event& event);

  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string& elem) override;
  /// Writes the tuning values to name (the file read when empty).
  void save(const std::string& name) override;
  /// A tuning file that does not read leaves the built-in timings for what it did not give.
  std::string faultFallback() const override { return "the mask keeps its built-in timings"; }

  float minDistance = 5.0f;            ///< Kept in the file; the glow does not use it.
  float maxDistance = 15.0f;           ///< Manhattan distance to the target below which the glow starts.
  float fadeInTime = 1.0f;             ///< Seconds of the fade-in.
  float fadeOutTime = 2.0f;            ///< Seconds of the fade-out.
  float maxIntensityTime = 1.0f;       ///< Seconds at full glow.
  float waittingToFadeTime = 3.0f;     ///< Seconds of rest after the fade-out.
  float randomFactor = 0.8f;           ///< Kept in the file; the glow does not use it.
  FlashEyesSoundManager* flashSound = nullptr;  ///< The mask manager's flash sounds.
  std::string controllerName = "entity_glow_controller";
  float intensity = 0.0f;              ///< Glow sent to the shader, 0 to 1.
  TransformComp* target = nullptr;     ///< Transform of the entity named targetName.
  std::string targetName = "player";
  std::string textureName = "masks_e";
  float targetDistance = 999.0f;       ///< Last Manhattan distance measured to the target.
  float stateStart = 0.0f;             ///< Game time at which the current phase began.
  float delayTime = 0.0f;              ///< Seconds the fade-in waits before it starts.
  bool delayPending = false;           ///< The fade-in has not yet taken its start time.
  float delayStart = 0.0f;             ///< Game time at which the fade-in state was entered.

 private:
  void idleState();
  void fadeinState();
  void maxIntensityState();
  void fadeoutState();
  void waitState();
  void flash();

  BaseTexture* texture_ = nullptr;
  bool textureLooked_ = false;
  bool registered_ = false;
};
