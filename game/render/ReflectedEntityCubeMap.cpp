/*
 * Cube map of kind 3 for mirrors. Full face renders draw the scene into the face's own target,
 * when renderScene_ is on, with both player characters excluded. Incremental renders draw only the
 * chosen entity into the manager's shared figure target. Both end by merging the face target and
 * the figure target onto the cube face. The entity is the controller's current mesh, switched on
 * just for the draw, or whichever of po and hun is active; onSceneLoaded fills these lookups.
 */
#include "game/render/ReflectedEntityCubeMap.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/render/CubeMapManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/IReflectedEntitySource.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/PlayerMutationCubeMapCallback.h"
#include "platform/effect/Effect.h"

ReflectedEntityCubeMap::ReflectedEntityCubeMap() { ReflectedEntityCubeMap::resetParameters(); }

ReflectedEntityCubeMap::~ReflectedEntityCubeMap() { ReflectedEntityCubeMap::releaseResources(); }

void ReflectedEntityCubeMap::resetParameters() {
  CubeMap::resetParameters();
  cubeMapType = 3;
  dynamic = true;
}

void ReflectedEntityCubeMap::releaseResources() {
  CubeMap::releaseResources();
  for (RenderTexture& t : faceTargets_) t.release();
}

// The manager's figure target for this map's texture size; each use clears it first, so it holds
// one face's entity only until that face's merge.
RenderTexture& ReflectedEntityCubeMap::aux() const { return CubeMapManager::get().figureTarget(textureSize); }

const RenderTexture& ReflectedEntityCubeMap::getAuxTarget() const { return aux(); }

void ReflectedEntityCubeMap::createFaceTargets() {
  for (RenderTexture& t : faceTargets_) {
    // Released first, so toggling the scene off frees the old targets and leaves them empty.
    t.release();
    if (renderScene_) t.create(textureSize, textureSize, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  }
}

void ReflectedEntityCubeMap::create() {
  CubeMap::create();
  // Requests the figure target at creation time, discarding the result.
  aux();
  createFaceTargets();
  CubeMapManager::get().setCallback(&PlayerMutationCubeMapCallback::get());
}

void ReflectedEntityCubeMap::setRenderScene(bool flag) {
  if (flag == renderScene_) return;
  renderScene_ = flag;
  if (cubeTexture != nullptr) createFaceTargets();  // only once resources exist
  // Faces captured under the old setting are stale, so all faces are rendered in full again,
  // starting from face 0.
  needsFullRender = true;
  nextFullFace = 0;
}

void ReflectedEntityCubeMap::onSceneLoaded() {
  // The name falls back to "player_reflection"; a missing entity or component leaves the
  // controller null.
  const std::string& name = controllerEntityName_.empty() ? std::string("player_reflection") : controllerEntityName_;
  const Entity* e = EntityManager::get().getEntityByName(name);
  controller_ = e ? e->findComponent<IReflectedEntitySource>() : nullptr;
  const Entity* po = findPlayerChild("po");
  const Entity* hun = findPlayerChild("hun");
  poMesh_ = po ? po->getComponent<MeshRenderComp>() : nullptr;
  hunMesh_ = hun ? hun->getComponent<MeshRenderComp>() : nullptr;
}

void ReflectedEntityCubeMap::renderFaceFull(int face) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  // Both characters are kept out of the scene capture, so any entity appears only through the
  // merge.
  Entity* hidden[2] = {findPlayerChild("po"), findPlayerChild("hun")};
  for (Entity* e : hidden)
    if (e) host->excludeEntity(e->getId());
  if (renderScene_) {
    faceTargets_[face].clear();
    const DeferredTarget target = asTarget(faceTargets_[face]);
    DeferredRenderer::get().renderForCubeMap(2, &target);
  }
  for (Entity* e : hidden)
    if (e) host->includeEntity(e->getId());
  // A full render merges the scene with an empty figure target.
  aux().clear();
  merge(face);
}

// *activated reports whether this call switched the mesh on, so the caller switches off only that
// mesh, and a mesh already on stays on.
MeshRenderComp* ReflectedEntityCubeMap::chooseEntity(bool* activated) {
  *activated = false;
  if (useController_) {
    MeshRenderComp* m = controller_ ? controller_->getCurrentMeshComp() : nullptr;
    // The controller's meshes stay switched off between captures; only the draw sees them.
    if (m != nullptr && !m->isActive()) {
      m->activate();
      *activated = true;
    }
    return m;
  }
  // Without the controller: po when its mesh is active, otherwise hun, which may be null.
  return poMesh_ != nullptr && poMesh_->isActive() ? poMesh_ : hunMesh_;
}

void ReflectedEntityCubeMap::renderFaceIncremental(int face) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  bool activated = false;
  MeshRenderComp* mesh = chooseEntity(&activated);
  aux().clear();
  // With nothing to reflect, every skinned item would be drawn: the face shows the scene alone.
  if (mesh != nullptr && mesh->getOwner() != nullptr) {
    host->setOnlyEntity(mesh->getOwner()->getId());
    const DeferredTarget target = asTarget(aux());
    DeferredRenderer::get().renderForCubeMap(1, &target);
    host->clearOnlyEntity();
  }
  if (activated) mesh->deactivate();
  merge(face);
}

void ReflectedEntityCubeMap::merge(int face) {
  const KindHandles& h = kindHandles();
  Effect* e = IRenderFrameHost::current()->effect();
  if (e == nullptr) return;
  // Without a scene the merge must not sample another cube map's (possibly released) face.
  e->SetTexture(h.textureMain, renderScene_ ? faceTargets_[face].getTexture() : nullptr);
  e->SetTexture(h.textureAux, aux().getTexture());
  // The merge uses the scene face, or none, as the main texture and the figure target as the
  // auxiliary one, at this map's texture size.
  runOnFace(face, h.techMergeSceneEntities, textureSize);
}
