/*
 * A cube map that keeps the scene of each face in its own target and adds the characters by
 * merging. A full capture renders a face's scene with the player's two named children hidden. Each
 * incremental capture renders into one auxiliary target and combines it with the stored face
 * target onto the cube face.
 */
#include "game/render/BasicPlayerCubeMap.h"

#include "game/core/Entity.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/IRenderFrameHost.h"
#include "platform/effect/Effect.h"

// Inside a base constructor only the base's resetParameters runs, so this constructor calls it
// again to set kind 1 and dynamic.
BasicPlayerCubeMap::BasicPlayerCubeMap() { BasicPlayerCubeMap::resetParameters(); }

// For the same reason, the base destructor would release only the base's resources and not the
// face and auxiliary targets.
BasicPlayerCubeMap::~BasicPlayerCubeMap() { BasicPlayerCubeMap::releaseResources(); }

void BasicPlayerCubeMap::resetParameters() {
  CubeMap::resetParameters();
  cubeMapType = 1;
  dynamic = true;
}

void BasicPlayerCubeMap::releaseResources() {
  CubeMap::releaseResources();
  for (RenderTexture& t : faceTargets_) t.release();
  aux_.release();
}

void BasicPlayerCubeMap::create() {
  CubeMap::create();
  for (RenderTexture& t : faceTargets_) t.create(kTargetSize, kTargetSize, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  aux_.create(kTargetSize, kTargetSize, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
}

void BasicPlayerCubeMap::renderFaceFull(int face) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  Entity* hidden[2] = {findPlayerChild("po"), findPlayerChild("hun")};
  for (Entity* e : hidden)
    if (e) host->excludeEntity(e->getId());
  RenderTexture& target = faceTargets_[face];
  target.begin();
  target.clear();
  DeferredRenderer::get().renderForCubeMap(0, nullptr);
  target.end();
  for (Entity* e : hidden)
    if (e) host->includeEntity(e->getId());
}

void BasicPlayerCubeMap::renderFaceIncremental(int face) {
  aux_.begin();
  aux_.clear();
  DeferredRenderer::get().renderForCubeMap(1, nullptr);
  aux_.end();
  merge(face);
}

void BasicPlayerCubeMap::merge(int face) {
  const KindHandles& h = kindHandles();
  Effect* e = IRenderFrameHost::current()->effect();
  if (e == nullptr) return;
  e->SetTexture(h.textureMain, faceTargets_[face].getTexture());
  e->SetTexture(h.textureAux, aux_.getTexture());
  runOnFace(face, h.techMergeSceneEntities, textureSize);
}
