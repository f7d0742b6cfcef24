/*
 * Draws po's skin with either the visible technique or the no-depth-write one, and gives the
 * shared effect the fade window and the life textures just before her mesh is drawn.
 * startInvisibility and endInvisibility set that window and switch the "inv_light" lights, and
 * update reapplies the light state each frame so lit lights keep moving to her head. The head
 * position comes from the NeckBallComp of the first "po_ball" entity, looked up on first use. The
 * neck-ball calls are passed on to every "po_ball" entity that has a NeckBallComp.
 */
#include "game/effects/InvisibilityController.h"

#include <algorithm>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/effects/NeckBallComp.h"
#include "game/render/LightComp.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

const char* const InvisibilityController::kTechSkin = "tech_deferred_gbuffer_po_skin";
const char* const InvisibilityController::kTechSkinNoZWrite = "tech_deferred_gbuffer_po_skin_nozwrite";

namespace {
// How long an invisibility's fade window stays open: longer than any invisibility lasts.
constexpr float kInvisibleWindow = 20.0f;

float gameNow() { return GameTimer::get().getTime(); }
}  // namespace

void InvisibilityController::init() {
  Entity* owner = getOwner();
  transform = getTransform();
  meshRender = owner->getComponent<MeshRenderComp>();
  EntityManager& em = EntityManager::get();
  em.getEntitiesByTag(invLights, "inv_light");
  // Resolved once: the lights are moved every frame while po is invisible.
  lights_.clear();
  // Entries stay in step with invLights, with null where an entity has no LightComp, because
  // setLights pairs lights_[i] with invLights[i].
  for (Entity* entity : invLights) lights_.push_back(entity->getComponent<LightComp>());
  setLights(false);
  em.getEntitiesByTag(poBalls, "po_ball");
  // As the mesh's pre-render callback, preRender reaches the effect before each draw of po.
  if (meshRender != nullptr) meshRender->setPreRenderComponent(this);
  RenderBackend& fx = RenderBackend::current();
  noise_ = fx.namedTextureOrDefault("noise");
  diffuseLife_ = fx.namedTextureOrDefault("po_d_vida");
  selfIllum_ = fx.namedTextureOrDefault("po_e");
  specularLife_ = fx.namedTextureOrDefault("po_s_vida");
  GameplayManager::get().addComponent(this);
}

void InvisibilityController::preRender() {
  RenderBackend& fx = RenderBackend::current();
  fx.setBool("entity_invisible_is_fade_in", fadeIn);
  fx.setTexture("texture_noise", noise_);
  fx.setFloat("entity_invisible_start_time", startTime);
  fx.setFloat("entity_invisible_end_time", endTime);
  fx.setTexture("texture_diffuse_life", diffuseLife_);
  fx.setTexture("texture_diffuse_self_illum", selfIllum_);
  fx.setTexture("texture_specular_life", specularLife_);
  // The technique follows invisible, so it switches on the first draw after startInvisibility or
  // endInvisibility.
  fx.setTechnique(currentTechnique());
  fx.commit();
}

// Runs every frame so that lit lights follow the head while it moves.
void InvisibilityController::update() { setLights(invisible); }

void InvisibilityController::startInvisibility(float duration) {
  // The stored fade length can only shrink to the smaller of itself and duration, and the end time
  // below does not use it.
  fadeLength = std::min(fadeLength, duration);
  invisible = true;
  startTime = gameNow();
  fadeIn = true;
  // For example, starting at game time 100 gives a window from 100 to 120.
  endTime = startTime + kInvisibleWindow;
  setLights(true);
}

void InvisibilityController::endInvisibility(float duration) {
  // The fade length never grows above its start value of 0, so the way back is at once.
  fadeLength = std::min(fadeLength, duration);
  invisible = false;
  startTime = gameNow();
  fadeIn = false;
  endTime = startTime + fadeLength;
  setLights(false);
}

void InvisibilityController::fadeNeckBalls(float count) {
  for (Entity* ball : poBalls)
    if (NeckBallComp* neck = ball->getComponent<NeckBallComp>()) neck->startCountdown(count);
}

void InvisibilityController::deactivateNeckBalls() {
  for (Entity* ball : poBalls)
    if (NeckBallComp* neck = ball->getComponent<NeckBallComp>()) neck->resetBall();
}

Vector3 InvisibilityController::headPosition() {
  // Only the first po_ball entity is asked. If it has no NeckBallComp, headBall stays null and the
  // fallback below is used from then on.
  if (!headBallLooked_) {
    headBall = poBalls.empty() ? nullptr : poBalls.front()->getComponent<NeckBallComp>();
    headBallLooked_ = true;
  }
  if (headBall != nullptr) return headBall->getHeadPosition();
  // Without a neck ball this is po's own position, or the origin if she has no transform.
  return transform != nullptr ? transform->getPosition() : Vector3();
}

void InvisibilityController::setLights(bool on) {
  if (lights_.empty()) return;
  // Computed once per call, so every light lands on the same point.
  const Vector3 head = on ? headPosition() : Vector3();
  for (size_t i = 0; i < lights_.size(); ++i) {
    LightComp* light = lights_[i];
    if (light == nullptr) continue;
    if (on) {
      light->activate();
      invLights[i]->getTransform()->setWorldPosition(head);
    } else {
      light->deactivate();
    }
  }
}
