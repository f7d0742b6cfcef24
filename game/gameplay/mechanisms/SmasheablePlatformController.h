#pragma once
// The glow of a smash platform's symbol: fades in when the player comes near,
// holds, fades out and rests; every "smash" flashes it to full at once. The
// glow is drawn through one material of the mesh and two effect parameters set
// just before the mesh is drawn. Tuned by data/gameplay/smash_platform_controller.xml.
#include <string>

#include "game/ai/aicontroller.h"
#include "game/core/SerializerWrapper.h"

class BaseTexture;
class Event;
class MeshRenderComp;
class SoundComp;
class TransformComp;

class SmasheablePlatformController : public aicontroller, public SerializerWrapper {
 public:
  SmasheablePlatformController() = default;
  /// Leaves the gameplay list, "smash" and the properties registry.
  ~SmasheablePlatformController() override;

  /// Glow texture and technique, the tuning file, the player, "smash", the states; tags the entity "smashable_platform".
  void init() override;
  /// Runs the current glow state.
  void update() override;
  /// Puts the glow texture in place and sets the glow's effect parameters.
  void preRender() override;
  /// "idleState", "fadeinState", "maxIntensityState", "fadeoutState", "waitState"; enters the first.
  void registerStates() override;
  /// Stops listening and sets the removal mark.
  void markForRemoval() override;

  /// The material index that carries the glow.
  void setGlowChannel(int channel) { glowChannel = channel; }
  /// A smash anywhere flashes the glow to full.
  void onSmash(Event& event);

  /// A "properties" element sets the tuning; missing attributes take the file defaults.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing.
  void onEndElement(const std::string& elem) override;
  /// Writes the tuning under "smasheable_controller".
  void save(const std::string& name) override;

  float minDistance = 5.0f;          ///< Read and written back only.
  float maxDistance = 15.0f;         ///< Manhattan distance of the player below which the glow starts.
  float fadeInTime = 1.0f;
  float fadeOutTime = 2.0f;
  float maxIntensityTime = 1.0f;
  float waittingToFadeTime = 3.0f;
  float intensity = 0.0f;            ///< The glow, 0 to 1.
  std::string targetName = "player";
  float distance = 999.0f;           ///< Last Manhattan distance to the target.
  float stateStartTime = 0.0f;       ///< Game time at which the current glow phase began.
  int glowChannel = 3;

 private:
  void applyGlowTexture();
  void idleState();
  void fadeinState();
  void maxIntensityState();
  void fadeoutState();
  void waitState();

  SoundComp* sound = nullptr;
  TransformComp* targetTransform = nullptr;
  MeshRenderComp* mesh = nullptr;
  BaseTexture* symbol = nullptr;
};
