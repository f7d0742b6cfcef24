/*
 * Cube map of kind 2 with six float face targets plus a models target and a player target, each
 * 768 pixels wide. A full face render draws the static scene into the player target, fogs it into
 * the face target, then renders the deferred frame onto the cube face. Incremental renders draw
 * the other skinned models into the models target, with both player characters hidden, then one
 * character alone into the player target. They then merge the face, models and player targets onto
 * the cube face. update clears stateAdvanced_, so the fade state machine advances only on the
 * first incremental face of each update.
 */
#include "game/render/PlayerMutationCubeMap.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/render/CubeMapManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/PlayerMutationCubeMapCallback.h"
#include "platform/effect/Effect.h"

const char* const PlayerMutationCubeMap::kTechPlayerFade = "tech_deferred_gbuffer_player_fade";
const char* const PlayerMutationCubeMap::kTechPlayerSkin = "tech_deferred_gbuffer_player_skin";

PlayerMutationCubeMap::PlayerMutationCubeMap() { PlayerMutationCubeMap::resetParameters(); }

PlayerMutationCubeMap::~PlayerMutationCubeMap() { PlayerMutationCubeMap::releaseResources(); }

void PlayerMutationCubeMap::resetParameters() {
  CubeMap::resetParameters();
  cubeMapType = 2;
  dynamic = true;
  state_ = 0;
  // Every reset starts again in state 0 with the character fully shown and the player's position
  // unknown.
  stateTimer_ = 0.0f;
  playerFade_ = 1.0f;
  playerStill_ = false;
  positionKnown_ = false;
  lastMoveTime_ = 0.0f;
}

void PlayerMutationCubeMap::releaseResources() {
  CubeMap::releaseResources();
  for (RenderTexture& t : faceTargets_) t.release();
  models_.release();
  player_.release();
}

void PlayerMutationCubeMap::create() {
  CubeMap::create();
  for (RenderTexture& t : faceTargets_) t.create(kTargetSize, kTargetSize, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  models_.create(kTargetSize, kTargetSize, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  player_.create(kTargetSize, kTargetSize, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
}

void PlayerMutationCubeMap::init() {
  CubeMap::init();
  fog_ = ICubeMapFog::make();
  if (fog_) fog_->load();
  // ReflectedEntityCubeMap installs the same callback, so both kinds share one choice of active
  // character per frame.
  CubeMapManager::get().setCallback(&PlayerMutationCubeMapCallback::get());
}

void PlayerMutationCubeMap::update() {
  // Reset before the base update renders the due faces, so only the first incremental face of this
  // update advances the fade.
  stateAdvanced_ = false;
  CubeMap::update();
}

void PlayerMutationCubeMap::fogInto(RenderTexture& target, RenderTexture& source) {
  if (fog_) {
    target.begin();
    fog_->apply(source, target);
    target.end();
    return;
  }
  // No fog provider (the render library on its own): the player target as it is.
  IRenderFrameHost* host = IRenderFrameHost::current();
  Effect* e = host->effect();
  const KindHandles& h = kindHandles();
  // With no effect or no image technique the face target is left as it was.
  if (e == nullptr || h.techImage == nullptr || FAILED(e->SetTechnique(h.techImage))) return;
  e->SetTexture(h.textureDiffuse, source.getTexture());
  target.begin();
  UINT passes = 0;
  e->Begin(&passes, 0);
  for (UINT p = 0; p < passes; ++p) {
    e->BeginPass(p);
    DeferredRenderer::drawFullScreenQuad(host->device(), float(target.width), float(target.height));
    e->EndPass();
  }
  e->End();
  target.end();
}

void PlayerMutationCubeMap::renderFaceFull(int face) {
  DeferredRenderer& deferred = DeferredRenderer::get();
  player_.begin();
  player_.clear();
  // Pass 0 draws into the bound player target, here used only as scratch; the fog then copies it
  // into the face target that incremental merges read as their main texture.
  deferred.renderForCubeMap(0, nullptr);
  player_.end();
  fogInto(faceTargets_[face], player_);
  bindFace(face);
  // Pass 2 has no explicit target and goes to the cube face bound just before.
  deferred.renderForCubeMap(2, nullptr);
}

void PlayerMutationCubeMap::advanceState(float dt, float now, const Vector3& position) {
  // The first call always records the position; later a move counts when the Manhattan distance
  // exceeds 0.1, e.g. a step of (0.05, 0.03, 0.04) sums to 0.12 and restarts the still timer.
  if (!positionKnown_ || vec3ManhattanDistance(position, lastPlayerPosition_) > kStillDistance) {
    lastPlayerPosition_ = position;
    lastMoveTime_ = now;
    positionKnown_ = true;
  }
  const float sinceMove = now - lastMoveTime_;
  playerStill_ = sinceMove >= kStillTime;
  stateTimer_ += dt;
  int next = state_;
  // State 0 shows the active character, 1 fades it out, 2 fades the inactive one in, 3 shows it, 4
  // fades it out, and 5 fades the active one back in.
  switch (state_) {
    case 0:
      playerFade_ = 1.0f;
      // Needs both stillness and 5 seconds in state 0: a player who stops at t = 2 with the state
      // timer already at 7 enters state 1 at t = 7, when sinceMove reaches 5.
      if (playerStill_ && stateTimer_ >= kStillTime) next = 1;
      break;
    case 1:
      // Example: 0.1 seconds into the fade gives 1 - 0.1 / 0.25 = 0.6.
      playerFade_ = 1.0f - stateTimer_ / kFadeTime;
      // Moving during the fade-out goes straight to state 5, fading the active character back in.
      if (!playerStill_)
        next = 5;
      else if (stateTimer_ >= kFadeTime)
        next = 2;
      break;
    case 2:
      playerFade_ = stateTimer_ / kFadeTime;
      // Any move within the last second turns the inactive character's fade-in into its fade-out.
      if (sinceMove < 1.0f)
        next = 4;
      else if (stateTimer_ >= kFadeTime)
        next = 3;
      break;
    case 3:
      playerFade_ = 1.0f;
      if (!playerStill_) next = 4;
      break;
    case 4:
      playerFade_ = 1.0f - stateTimer_ / kFadeTime;
      if (stateTimer_ >= kFadeTime) next = 5;
      break;
    default:  // 5
      playerFade_ = stateTimer_ / kFadeTime;
      if (stateTimer_ >= kFadeTime) next = 0;
      break;
  }
  // The fade of the step is drawn; overshooting a fade's end must not leave 0..1.
  playerFade_ = playerFade_ < 0.0f ? 0.0f : (playerFade_ > 1.0f ? 1.0f : playerFade_);
  // The timer restarts only on a change, so the new state's fade begins at zero on the next call,
  // while this call drew the old state's fade.
  if (next != state_) {
    state_ = next;
    stateTimer_ = 0.0f;
  }
}

void PlayerMutationCubeMap::renderFaceIncremental(int face) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  models_.clear();
  Entity* hidden[2] = {findPlayerChild("po"), findPlayerChild("hun")};
  // Both player characters are excluded so the models target holds only the other skinned items;
  // they are included again right after.
  for (Entity* e : hidden)
    if (e) host->excludeEntity(e->getId());
  models_.begin();
  models_.clear();
  DeferredRenderer::get().renderForCubeMap(1, nullptr);
  models_.end();
  for (Entity* e : hidden)
    if (e) host->includeEntity(e->getId());

  PlayerMutationCubeMapCallback& callback = PlayerMutationCubeMapCallback::get();
  inactiveMesh_ = callback.getInactiveMesh();
  activeMesh_ = callback.getActiveMesh();
  // Counted on every face, so the callback keeps the inactive character's animation running while
  // any face draws it.
  callback.countUse();
  if (!stateAdvanced_) {
    const Entity* player = EntityManager::get().getPlayer();
    const GameTimer& timer = GameTimer::get();
    // With no player the last position is reused, which counts as no movement.
    advanceState(timer.delta, timer.getTime(), player ? player->getPosition() : lastPlayerPosition_);
    stateAdvanced_ = true;
  }
  // States 2 to 4 draw the inactive character, which is switched on just for the draw and switched
  // off again afterwards.
  if (drawsInactiveCharacter())
    drawCharacter(inactiveMesh_, true, face);
  else
    drawCharacter(activeMesh_, false, face);
}

void PlayerMutationCubeMap::drawCharacter(MeshRenderComp* mesh, bool activateForDraw, int face) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  // Cleared even when there is no mesh, so the merge never shows a character left over from an
  // earlier face.
  player_.clear();
  if (mesh != nullptr && mesh->getOwner() != nullptr) {
    if (activateForDraw) mesh->activate();
    host->setOnlyEntity(mesh->getOwner()->getId());
    // The fade technique is used only for this capture; afterwards the mesh is left on the skin
    // technique, whatever it had before.
    mesh->setTechnique(kTechPlayerFade);
    const DeferredTarget target = asTarget(player_);
    DeferredRenderer::get().renderForCubeMap(1, &target);
    host->clearOnlyEntity();
    mesh->setTechnique(kTechPlayerSkin);
    if (activateForDraw) mesh->deactivate();
  }
  merge(face);
}

void PlayerMutationCubeMap::merge(int face) {
  const KindHandles& h = kindHandles();
  Effect* e = IRenderFrameHost::current()->effect();
  if (e == nullptr) return;
  // The face target holds the fogged static scene from the last full render, models holds the
  // other skinned items, and player holds the character, whose opacity is playerFade_.
  e->SetTexture(h.textureMain, faceTargets_[face].getTexture());
  e->SetTexture(h.textureModels, models_.getTexture());
  e->SetTexture(h.texturePlayer, player_.getTexture());
  e->SetFloat(h.playerFade, playerFade_);
  e->SetFloat(h.gameTime, GameTimer::get().getTime());
  runOnFace(face, h.techMergePoHun, textureSize);
}
