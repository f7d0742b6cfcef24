/*
 * Renders each face of the scene cube map through the deferred renderer while the frame host
 * excludes the entities named "po" and "hun", then includes them again; the incremental path does
 * exactly the full render.
 */
#include "game/render/SceneCubeMap.h"

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/IRenderFrameHost.h"

SceneCubeMap::SceneCubeMap() { SceneCubeMap::resetParameters(); }

void SceneCubeMap::resetParameters() {
  CubeMap::resetParameters();
  cubeMapType = 0;
  dynamic = false;
}

void SceneCubeMap::renderFaceFull(int face) {
  IRenderFrameHost* host = IRenderFrameHost::current();
  // A name that finds no entity gives null, which both loops skip, so every exclusion made here is
  // matched by an include after the render.
  Entity* hidden[2] = {EntityManager::get().getEntityByName("po"), EntityManager::get().getEntityByName("hun")};
  for (Entity* e : hidden)
    if (e) host->excludeEntity(e->getId());
  bindFace(face);
  DeferredRenderer::get().renderForCubeMap(2, nullptr);
  for (Entity* e : hidden)
    if (e) host->includeEntity(e->getId());
}

void SceneCubeMap::renderFaceIncremental(int face) { renderFaceFull(face); }
