/*
 * Answers the shadow pass from the light manager's first shadow caster only: with no casters or a
 * null first entry it reports zero splits and no camera, and a missing split also gives null.
 */
#include "game/render/LightShadowSource.h"

#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/ShadowSplit.h"

int LightShadowSource::getShadowSplitCount() const {
  const auto& lights = LightManager::get().getShadowCasters();
  return lights.empty() || lights[0] == nullptr ? 0 : lights[0]->getSplitCount();
}

CameraComp* LightShadowSource::getShadowSplitCamera(int s) const {
  const auto& lights = LightManager::get().getShadowCasters();
  if (lights.empty() || lights[0] == nullptr) return nullptr;
  ShadowSplit* split = lights[0]->getSplit(s);
  return split != nullptr ? split->getCamera() : nullptr;
}
