#include "game/gameplay/CubemapFinder.h"

#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/render/CubeMap.h"
#include "game/render/CubeMapManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"

CubemapFinder::~CubemapFinder() { GameplayManager::get().removeComponent(this); }

void CubemapFinder::init() {
  Entity* owner = getOwner();
  mesh = owner != nullptr ? owner->getComponent<MeshRenderComp>() : nullptr;
  material = mesh != nullptr && mesh->getMaterialCount() > 0 ? mesh->getMaterial(0) : nullptr;
  transform = owner != nullptr ? owner->getTransform() : nullptr;
  GameplayManager::get().addComponent(this);
}

void CubemapFinder::update() {
  if (found) return;
  const Vector3 position = transform != nullptr ? transform->getPosition() : Vector3();
  CubeMapManager& manager = CubeMapManager::get();
  BaseTexture* texture = manager.findNearestCubeTexture(position, searchRadius, cubeMapType);
  if (texture == nullptr) return;
  found = true;
  // The surface reflects this cube map, so it must not stand in the cube map's own view.
  if (CubeMap* reflected = manager.findNearestCubeMap(position, searchRadius, cubeMapType))
    if (getOwner() != nullptr) reflected->hideInCapture(getOwner()->getId());
  if (material == nullptr) return;
  material->setReflectionCubeTexture(texture, std::string());
  // Materials are sorted and their textures cached by id: a shared name would
  // hand this reflection to every mesh using the same material.
  material->setName(getOwnerName());
}
