/*
 * A checkpoint's on/off state, pushed to its mesh's shader in preRender and passed to nearby
 * candles by setState and onSceneReset. If init finds no MeshRenderComp, nothing is drawn with the
 * checkpoint technique and preRender is never hooked.
 */
#include "game/gameplay/CheckpointComp.h"

#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/gameplay/CandleComp.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

void CheckpointComp::init() {
  Component::init();
  Entity* owner = getOwner();
  MeshRenderComp* mesh = owner != nullptr ? owner->getComponent<MeshRenderComp>() : nullptr;
  if (mesh == nullptr) return;
  mesh->setTechnique("tech_deferred_gbuffer_checkpoint");
  mesh->setPreRenderComponent(this);
}

void CheckpointComp::onSceneReset() {
  // A reset also stamps the time, so activationTime no longer holds kNeverActivated after it.
  activationTime = GameTimer::get().getTime();
  isOn = false;
  candlePass(false);
}

void CheckpointComp::preRender() {
  RenderBackend& fx = RenderBackend::current();
  // Looked up once: the texture manager keeps it (or its default) for the level.
  if (!textureLooked_) {
    litTexture_ = fx.namedTexture("checkpoint_d_on");
    // A missing texture leaves the flag false, so the lookup is tried again on the next draw.
    textureLooked_ = litTexture_ != nullptr;
  }
  if (isOn) {
    fx.setTexture("texture_checkpoint_diffuse_on", litTexture_);
    fx.setFloat("checkpoint_start_time", activationTime);
  }
  // Sent on every draw, off included; the texture and start time are set only while on.
  fx.setBool("checkpoint_is_on", isOn);
}

void CheckpointComp::setState(bool on) {
  activationTime = GameTimer::get().getTime();
  isOn = on;
  candlePass(on);
}

void CheckpointComp::candlePass(bool on) {
  Entity* owner = getOwner();
  if (owner == nullptr) return;
  std::vector<Entity*> candles;
  // Every entity tagged "candle" within kCandleReach of the checkpoint gets the command; one
  // without a CandleComp is logged and skipped.
  EntityManager::get().getEntitiesByTagInRadius(candles, "candle", owner->getPosition(), kCandleReach);
  for (Entity* entity : candles) {
    CandleComp* candle = entity->getComponent<CandleComp>();
    if (candle == nullptr) {
      Log::debugPrint("*** candle comp not found in an entity of candle group !!!");
      continue;
    }
    if (on)
      candle->lightUp();
    else
      candle->putOut();
  }
}
