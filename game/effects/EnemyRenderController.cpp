#include "game/effects/EnemyRenderController.h"

#include <algorithm>

#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

const char* const EnemyRenderController::kLivingDiffuse = "gordi_vivo_d";

namespace {
// The shader's window while the mode runs: longer than any death lasts.
constexpr float kModeWindow = 20.0f;
// The body has crumbled away by then; drawing it further would cost for nothing.
constexpr float kHideMeshAfter = 1.9f;
// Leaving the mode turns the fade towards stone over this long.
constexpr float kLeaveFade = 1.0f;

}  // namespace

void EnemyRenderController::init() {
  fadeDirection = 0;
  modeOn = false;
  modeStartTime = 0.0f;
  modeEndTime = -1.0f;
  hideMeshPending = false;
  fadeStartTime = 0.0f;
  fadeDuration = 2.0f;
  fadeValue = 0.0f;
  mesh_ = getOwner() != nullptr ? getOwner()->getComponent<MeshRenderComp>() : nullptr;
  RenderBackend& fx = RenderBackend::current();
  if (mesh_ != nullptr && mesh_->getMaterialCount() > 0) {
    Material* material = mesh_->getMaterial(0);
    // An empty name leaves the material's name alone until the last step names it.
    material->setDiffuseTexture(fx.namedTextureOrDefault("gordi_d"), "");
    material->setNormalTexture(fx.namedTextureOrDefault("gordi_n"), "");
    material->setSpecularTexture(fx.namedTextureOrDefault("gordi_s"), "");
    material->setSelfIllumTexture(fx.namedTextureOrDefault("gordi_vivo_e"), "");
    material->setName("gordi");
  }
  livingDiffuse_ = fx.namedTextureOrDefault(kLivingDiffuse);
  GameplayManager::get().addComponent(this);
}

void EnemyRenderController::update() {
  const float t = gameTime();
  if (hideMeshPending && t - modeStartTime > kHideMeshAfter) {
    if (mesh_ != nullptr) mesh_->deactivate();
    hideMeshPending = false;
  }
  // A fade of no length is over at once (dividing by it would give NaN at its first instant).
  const float progress = fadeDuration > 0.0f ? std::min((t - fadeStartTime) / fadeDuration, 1.0f) : 1.0f;
  fadeValue = fadeDirection == 1 ? progress : 1.0f - progress;
}

void EnemyRenderController::preRender() {
  RenderBackend& fx = RenderBackend::current();
  fx.setBool("entity_invisible_is_fade_in", modeOn);
  fx.setFloat("entity_invisible_start_time", modeStartTime);
  fx.setFloat("entity_invisible_end_time", modeEndTime);
  fx.setFloat("enemy_enemy_mode_factor", fadeValue);
  fx.setInt("enemy_mode", fadeDirection);
  fx.setTexture("texture_diffuse_2", livingDiffuse_);
  fx.commit();
}

void EnemyRenderController::enterMode() {
  modeOn = true;
  hideMeshPending = true;
  modeStartTime = gameTime();
  modeEndTime = modeStartTime + kModeWindow;
}

void EnemyRenderController::leaveMode() {
  hideMeshPending = false;
  if (mesh_ != nullptr) mesh_->activate();
  modeOn = false;
  modeStartTime = gameTime();
  modeEndTime = modeStartTime;
  fadeDuration = kLeaveFade;
  fadeStartTime = modeStartTime;
  fadeDirection = 0;
}

void EnemyRenderController::fadeIn(float time) {
  fadeDuration = time;
  fadeStartTime = gameTime();
  fadeDirection = 1;
}

void EnemyRenderController::fadeOut(float time) {
  fadeDuration = time;
  fadeStartTime = gameTime();
  fadeDirection = 0;
}
