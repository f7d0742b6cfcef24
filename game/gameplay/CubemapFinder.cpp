#include "game/gameplay/CubemapFinder.h"

#include <cmath>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/render/CubeMap.h"
#include "game/render/CubeMapManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/ReflectedEntityCubeMap.h"
#include "game/render/RenderBackend.h"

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
  if (CubeMap* reflected = manager.findNearestCubeMap(position, searchRadius, cubeMapType)) {
    if (getOwner() != nullptr) reflected->hideInCapture(getOwner()->getId());
    capturePoint = reflected->getCapturePosition();
    reflectsFigure = dynamic_cast<ReflectedEntityCubeMap*>(reflected) != nullptr;
  }
  if (material == nullptr) return;
  material->setReflectionCubeTexture(texture, std::string());
  // Materials are sorted and their textures cached by id: a shared name would
  // hand this reflection to every mesh using the same material.
  material->setName(getOwnerName());
}

void CubemapFinder::preRender() {
  RenderBackend& fx = RenderBackend::current();
  // The figure stands upright at the player: the cylinder's radius is its distance from the
  // capture point across the ground, which keeps the whole height of the figure on the proxy.
  float radius = 0.0f;
  const TransformComp* player = reflectsFigure ? EntityManager::get().getPlayerTransform() : nullptr;
  if (player != nullptr) {
    const float dx = player->getPosition().x - capturePoint.x;
    const float dz = player->getPosition().z - capturePoint.z;
    radius = std::sqrt(dx * dx + dz * dz);
  }
  fx.setFloatArray("reflection_capture_pos", &capturePoint.x, 3);
  fx.setFloat("reflection_proxy_radius", radius);
}
