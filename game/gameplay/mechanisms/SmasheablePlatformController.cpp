/*
 * Drives a smash platform's glow as a state machine run by aicontroller. idle waits for the player
 * within maxDistance, fadein ramps intensity from 0 to 1, maxIntensity holds it, fadeout ramps it
 * back to 0, and wait rests before idle again. A "smash" jumps any state straight to maxIntensity.
 * stateStartTime, reset on each transition, is the clock every timed state measures against.
 * preRender, called by the mesh before drawing, pushes intensity and the symbol texture to the
 * effect; the tuning file is read in init and written by save.
 */
#include "game/gameplay/mechanisms/SmasheablePlatformController.h"

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/TransformComp.h"
#include "game/effects/DemoRenderManager.h"
#include "game/core/GameplayManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/sound/SoundComp.h"

namespace {
const char* const kTechGlow = "tech_gbuffer_glowmask_change_by_material";
const char* const kTuningFile = "data/gameplay/smash_platform_controller.xml";

}  // namespace

// Undoes the three registrations made in init.
SmasheablePlatformController::~SmasheablePlatformController() {
  EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this));
  GameplayManager::get().removeComponent(this);
  PropertiesRegistry::get().remove(this);
}

void SmasheablePlatformController::applyGlowTexture() {
  // A mesh with fewer materials than the channel has nothing to glow through.
  if (mesh == nullptr || glowChannel < 0 || glowChannel >= mesh->getMaterialCount()) return;
  // The symbol texture is fetched once and cached in symbol, then bound to the glow material's
  // self-illumination on every call.
  if (symbol == nullptr) symbol = RenderBackend::current().namedTextureOrDefault("mosaicos_symbol");
  mesh->getMaterial(glowChannel)->setSelfIllumTexture(symbol, "");
}

void SmasheablePlatformController::init() {
  Entity* owner = getOwner();
  mesh = owner->getComponent<MeshRenderComp>();
  applyGlowTexture();
  if (mesh != nullptr) {
    // The glow technique and the pre-render hook are set only when the owner has a mesh; without
    // one the states still run but nothing glows.
    mesh->setTechnique(kTechGlow);
    mesh->setPreRenderComponent(this);
  }
  DemoRenderManager::get().requestRenderListSort();
  // The tuning file overrides the header defaults. Attributes missing from its "properties"
  // element take onStartElement's defaults, which differ: maxDistance becomes 25 rather than 15,
  // for instance. If no "properties" element is read, the header values stay.
  load(kTuningFile);
  targetName = "player";
  // The player is looked up only here. A player created after init leaves targetTransform null, so
  // proximity never starts the glow, though a smash still flashes it.
  Entity* target = EntityManager::get().getEntityByName(targetName);
  targetTransform = target ? target->getTransform() : nullptr;
  sound = owner->getComponent<SoundComp>();
  EventDispatcher::get().subscribe(EventNames::SMASH, [this](Event& e) { onSmash(e); }, listenerKey(this));
  // registerStates enters idleState, so the first update runs the proximity check.
  registerStates();
  owner->setTag("smashable_platform");
  GameplayManager::get().addComponent(this);
  PropertiesRegistry::get().add("smash_platform", this);
}

void SmasheablePlatformController::markForRemoval() {
  EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this));
  aicontroller::markForRemoval();
}

void SmasheablePlatformController::registerStates() {
  addState("idleState", &SmasheablePlatformController::idleState);
  addState("fadeinState", &SmasheablePlatformController::fadeinState);
  addState("maxIntensityState", &SmasheablePlatformController::maxIntensityState);
  addState("fadeoutState", &SmasheablePlatformController::fadeoutState);
  addState("waitState", &SmasheablePlatformController::waitState);
  changeState("idleState");
}

void SmasheablePlatformController::update() { runCurrentState(); }

void SmasheablePlatformController::preRender() {
  applyGlowTexture();
  RenderBackend& fx = RenderBackend::current();
  fx.setFloat("smashplat_glow_intensity", intensity);
  fx.setTexture("texture_diffuse_2", symbol);
  fx.commit();
}

void SmasheablePlatformController::onSmash(Event&) {
  // Resetting the clock first makes the full maxIntensityTime run from this smash, even during a
  // flash already under way; the glow then fades out and rests as after an approach.
  stateStartTime = gameTime();
  changeState("maxIntensityState");
}

void SmasheablePlatformController::idleState() {
  // Without a player nothing comes near.
  if (targetTransform == nullptr) return;
  // This is a Manhattan distance: a player offset of (3, 0, 4) gives 7, which is below maxDistance
  // 15 and starts the fade.
  distance = getOwner()->getPosition().manhattanDistance(targetTransform->getPosition());
  if (distance < maxDistance) {
    stateStartTime = gameTime();
    // The glow sound plays once per approach, on entering fadein, and not on a smash.
    if (sound != nullptr) sound->playSound("glow_symbol", false);
    changeState("fadeinState");
  }
}

void SmasheablePlatformController::fadeinState() {
  const float t = gameTime() - stateStartTime;
  // A non-positive fadeInTime skips the ramp and avoids dividing by zero. Otherwise fadeInTime 1
  // and t 0.25 give intensity 0.25.
  if (t > fadeInTime || fadeInTime <= 0.0f) {
    stateStartTime = gameTime();
    intensity = 1.0f;
    changeState("maxIntensityState");
  } else {
    intensity = t / fadeInTime;
  }
}

void SmasheablePlatformController::maxIntensityState() {
  // Pinned to 1 on every frame, so a smash during a fade shows full glow at once.
  intensity = 1.0f;
  if (gameTime() - stateStartTime > maxIntensityTime) {
    stateStartTime = gameTime();
    changeState("fadeoutState");
  }
}

void SmasheablePlatformController::fadeoutState() {
  const float t = gameTime() - stateStartTime;
  if (t > fadeOutTime || fadeOutTime <= 0.0f) {
    stateStartTime = gameTime();
    intensity = 0.0f;
    changeState("waitState");
  } else {
    // With fadeOutTime 2 and t 0.5, intensity is 1 − 0.25 = 0.75.
    intensity = 1.0f - t / fadeOutTime;
  }
}

void SmasheablePlatformController::waitState() {
  // Back in idle the proximity test runs again, so a player who stayed near restarts the cycle at
  // once.
  if (gameTime() - stateStartTime > waittingToFadeTime) changeState("idleState");
}

void SmasheablePlatformController::onStartElement(const std::string& elem, const AttributeMap& atts) {
  // Only the "properties" element carries tuning, and every attribute is reread from each such
  // element.
  if (elem != "properties") return;
  minDistance = atts.getFloat("minDistance", 10.0f);
  maxDistance = atts.getFloat("maxDistance", 25.0f);
  fadeInTime = atts.getFloat("fadeInTime", 1.0f);
  fadeOutTime = atts.getFloat("fadeOutTime", 2.0f);
  maxIntensityTime = atts.getFloat("maxIntensityTime", 2.0f);
  waittingToFadeTime = atts.getFloat("waittingToFadeTime", 4.0f);
  // A channel far outside int's range is no channel: the current one stays.
  const float channel = atts.getFloat("glowChannel", static_cast<float>(glowChannel));
  // The range check keeps the float-to-int conversion defined, and NaN fails both tests, which
  // also keeps the current channel. Example: 2.7 becomes 2, and 5e6 is ignored.
  if (channel > -1.0e6f && channel < 1.0e6f) glowChannel = static_cast<int>(channel);
}

void SmasheablePlatformController::onEndElement(const std::string&) {}

void SmasheablePlatformController::save(const std::string& name) {
  std::string path = name.empty() ? fileName : name;
  // The target file is the given name, else the file last loaded, else the shared tuning file.
  if (path.empty()) path = kTuningFile;
  openFile(path);
  openElement("smasheable_controller", false);
  openElement("properties", true);
  writeFloat("minDistance", minDistance);
  writeFloat("maxDistance", maxDistance);
  writeFloat("fadeInTime", fadeInTime);
  writeFloat("fadeOutTime", fadeOutTime);
  writeFloat("maxIntensityTime", maxIntensityTime);
  writeFloat("waittingToFadeTime", waittingToFadeTime);
  // Written as a float to match the getFloat that reads it.
  writeFloat("glowChannel", static_cast<float>(glowChannel));
  closeElement();
  closeElement();
  closeFile();
}
