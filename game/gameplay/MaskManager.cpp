/*
 * Equips the level's masks with glow reactors once the scene has loaded, then refreshes the render
 * items' techniques once for all of them.
 */
#include "game/gameplay/MaskManager.h"

#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/gameplay/MaskGlowReactor.h"
#include "game/render/RenderManager.h"

void MaskManager::onSceneLoaded() {
  EntityManager& entities = EntityManager::get();
  std::vector<Entity*> po;
  std::vector<Entity*> hun;
  entities.getEntitiesByName(po, "maskpo", true);
  entities.getEntitiesByName(hun, "maskhun", true);
  for (const std::vector<Entity*>* masks : {&po, &hun}) {
    for (Entity* mask : *masks) {
      // A mask already equipped means this list was equipped by an earlier pass.
      if (mask->findComponent<MaskGlowReactor>() != nullptr) break;
      MaskGlowReactor* reactor = new MaskGlowReactor;
      reactor->setControllerName("mask_controller");
      // If the entity refuses the component, the reactor is freed here and the mask is not tagged.
      if (!mask->addComponent(reactor)) {
        delete reactor;
        continue;
      }
      mask->setTag("mask_glow_reactor");
    }
  }
  RenderManager::get().refreshItemTechniques();
}
