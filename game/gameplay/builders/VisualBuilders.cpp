#include "game/gameplay/builders/VisualBuilders.h"

#include <cfloat>
#include <memory>

#include "game/core/AABB.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/SkyboxController.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"

namespace {

// One address per technique name: the render lists sort and cache by it.
const char* const kTechSkybox = "tech_skybox_cube_gbuffer";

template <class T>
std::unique_ptr<EntityBuilder> make() {
  return std::unique_ptr<EntityBuilder>(new T);
}

}  // namespace

void SkyboxBuilder::endEntity(Entity* entity) {
  MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>();
  if (mesh != nullptr) {
    mesh->setTechnique(kTechSkybox);
    // An empty box: the sky is drawn from its own slot of the render list, never culled,
    // and casts no shadow.
    if (Mesh* m = mesh->getMesh()) {
      AABB empty;
      empty.setMinMax(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
      m->setBounds(empty);
    }
  }
  SkyboxController* sky = new SkyboxController;
  entity->addComponent(sky);
  if (mesh != nullptr) mesh->setPreRenderComponent(sky);
  sky->setFadeTime(2.0f);
}

void registerVisualBuilders() { XMLSceneParser::registerBuilder("skybox", &make<SkyboxBuilder>); }
