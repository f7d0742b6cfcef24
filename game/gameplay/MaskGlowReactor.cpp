/*
 * Runs one mask's glow as a five-state machine that the gameplay manager steps once per frame, and
 * feeds the resulting intensity and texture to the mask's shader in preRender. Either the target
 * coming near in idleState or a "smash" event starts the sequence of fade-in, full glow, fade-out
 * and wait. Each phase stamps stateStart, so the next phase measures its own elapsed game time.
 * Timings come from the tuning file through the serializer callbacks, and save writes them back.
 * init registers the states and enters idle, so it has to run before update.
 */
#include "game/gameplay/MaskGlowReactor.h"

#include <cmath>
#include <fstream>

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/effects/DemoRenderManager.h"
#include "game/core/GameplayManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/sound/FlashEyesSoundManager.h"

MaskGlowReactor::MaskGlowReactor() = default;

MaskGlowReactor::~MaskGlowReactor() {
  // Only an initialised reactor joined the manager and the listener list, so only it leaves them.
  if (!registered_) return;
  GameplayManager::get().removeComponent(this);
  EventDispatcher::get().unsubscribe(EventNames::SMASH, listenerKey(this));
}

void MaskGlowReactor::init() {
  // This guard keeps a second init from subscribing and joining the manager twice.
  if (registered_) return;
  if (MeshRenderComp* mesh = owner_ ? owner_->getComponent<MeshRenderComp>() : nullptr) {
    mesh->setTechnique("tech_gbuffer_glowmask_change");
    mesh->setPreRenderComponent(this);
    // The technique changed, so the render list is asked to sort again.
    DemoRenderManager::get().requestRenderListSort();
  }
  const std::string file = tuningFile();
  std::ifstream probe(file);
  if (probe.good()) load(file);  // a file that does not read is reported by load
  // When the file does not open, its name is still recorded, so a save with an empty name writes
  // to it.
  if (!probe.good()) setFileName(file);
  EntityManager& entities = EntityManager::get();
  const Entity* targetEntity = entities.getEntityByName(targetName);
  target = targetEntity ? targetEntity->getTransform() : nullptr;
  const Entity* manager = entities.getEntityByTag("mask_manager");
  flashSound = manager ? manager->findComponent<FlashEyesSoundManager>() : nullptr;
  // The destructor uses the same listenerKey(this) to unsubscribe.
  EventDispatcher::get().subscribe(EventNames::SMASH, [this](Event& e) { onSmash(e); }, listenerKey(this));
  registerStates();
  GameplayManager::get().addComponent(this);
  registered_ = true;
}

void MaskGlowReactor::preRender() {
  RenderBackend& fx = RenderBackend::current();
  // Looked up once: the texture manager keeps it (or its default) for the level.
  if (!textureLooked_) {
    texture_ = fx.namedTextureOrDefault(textureName.c_str());
    // A null result leaves the flag false, so the lookup is tried again next frame.
    textureLooked_ = texture_ != nullptr;
  }
  fx.setFloat("smashplat_glow_intensity", intensity);
  fx.setTexture("texture_diffuse_2", texture_);
}

void MaskGlowReactor::update() { runCurrentState(); }

void MaskGlowReactor::registerStates() {
  typedef MaskGlowReactor R;
  addState("idleState", &R::idleState);
  addState("fadeinState", &R::fadeinState);
  addState("maxIntensityState", &R::maxIntensityState);
  addState("fadeoutState", &R::fadeoutState);
  addState("waitState", &R::waitState);
  changeState("idleState");
}

void MaskGlowReactor::flash() {
  if (flashSound != nullptr) flashSound->playFlash();
}

void MaskGlowReactor::onSmash(Event&) {
  // targetDistance is the value last measured in idleState, not a fresh one. From any state this
  // jumps to full glow and restarts the hold for maxIntensityTime.
  if (targetDistance < maxDistance) flash();
  stateStart = gameTime();
  changeState("maxIntensityState");
}

void MaskGlowReactor::idleState() {
  // Without a target only smashes start the glow.
  if (target == nullptr || owner_ == nullptr) return;
  // Manhattan distance from (0,0,0) to (4,0,9) is 4+0+9 = 13, which starts the glow with the
  // built-in maxDistance of 15.
  targetDistance = owner_->getPosition().manhattanDistance(target->getPosition());
  if (targetDistance < maxDistance) {
    stateStart = gameTime();
    delayPending = true;
    flash();
    changeState("fadeinState");
  }
}

void MaskGlowReactor::fadeinState() {
  const float t = gameTime();
  // The start time is taken on the first frame in this state, so the delay counts from entry.
  if (delayPending) {
    delayStart = t;
    delayPending = false;
  }
  if (t - delayStart < delayTime) {
    // While the delay runs, stateStart keeps moving, so the fade measures from the end of the
    // delay. With delayTime 0.5, fadeInTime 1 and entry at 10.0, the glow rises from about 10.5 to
    // 11.5.
    stateStart = t;
    return;
  }
  const float elapsed = t - stateStart;
  if (elapsed <= fadeInTime) {
    // A zero fadeInTime gives full intensity straight away instead of dividing by zero.
    intensity = fadeInTime > 0.0f ? elapsed / fadeInTime : 1.0f;
    return;
  }
  stateStart = t;
  intensity = 1.0f;
  changeState("maxIntensityState");
}

void MaskGlowReactor::maxIntensityState() {
  intensity = 1.0f;
  const float t = gameTime();
  if (t - stateStart > maxIntensityTime) {
    stateStart = t;
    changeState("fadeoutState");
  }
}

void MaskGlowReactor::fadeoutState() {
  const float t = gameTime();
  const float elapsed = t - stateStart;
  if (elapsed <= fadeOutTime) {
    // With fadeOutTime 2, half a second in gives 1 - 0.5/2 = 0.75.
    intensity = fadeOutTime > 0.0f ? 1.0f - elapsed / fadeOutTime : 0.0f;
    return;
  }
  stateStart = t;
  intensity = 0.0f;
  changeState("waitState");
}

void MaskGlowReactor::waitState() {
  // Back in idle the distance is measured again, so a target that is still near starts a new
  // cycle.
  if (gameTime() - stateStart > waittingToFadeTime) changeState("idleState");
}

void MaskGlowReactor::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  // A missing attribute takes the literal given here rather than the current value. The exception
  // is delayTime, which keeps its own value.
  minDistance = atts.getFloat("minDistance", 10.0f);
  maxDistance = atts.getFloat("maxDistance", 25.0f);
  fadeInTime = atts.getFloat("fadeInTime", 1.0f);
  fadeOutTime = atts.getFloat("fadeOutTime", 2.0f);
  maxIntensityTime = atts.getFloat("maxIntensityTime", 2.0f);
  waittingToFadeTime = atts.getFloat("waittingToFadeTime", 4.0f);
  randomFactor = atts.getFloat("randomFactor", 0.75f);
  delayTime = atts.getFloat("delayTime", delayTime);
}

void MaskGlowReactor::onEndElement(const std::string&) {}

void MaskGlowReactor::save(const std::string& name) {
  // An empty name falls back to the file that init read or named.
  openFile(name.empty() ? getFileName() : name);
  openElement("smasheable_controller", false);
  openElement("properties", true);
  writeFloat("minDistance", minDistance);
  writeFloat("maxDistance", maxDistance);
  writeFloat("fadeInTime", fadeInTime);
  writeFloat("fadeOutTime", fadeOutTime);
  writeFloat("maxIntensityTime", maxIntensityTime);
  writeFloat("waittingToFadeTime", waittingToFadeTime);
  writeFloat("randomFactor", randomFactor);
  writeFloat("delayTime", delayTime);
  closeElement();
  closeElement();
  closeFile();
}
