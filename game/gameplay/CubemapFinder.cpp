#include "game/gameplay/CubemapFinder.h"

#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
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
  BaseTexture* texture = CubeMapManager::get().findNearestCubeTexture(position, searchRadius, cubeMapType);
  if (texture == nullptr) return;
  found = true;
  if (material == nullptr) return;
  material->setReflectionCubeTexture(texture, std::string());
  // Materials are sorted and their textures cached by id: a shared name would
  // hand this reflection to every mesh using the same material.
  material->setName(getOwnerName());
}
