/*
 * Builds the entities that are mostly seen rather than touched: the sky, the characters' mirror
 * figures and their holder, and each character's dark double. The figure and double builders share
 * attachModel, which loads the animated model named after the entity and fills in its render mesh.
 * Names matter here: the model is chosen by the entity's name before each builder renames the
 * entity. ReflectedEntityControllerBuilder finds the figures by tag, so it only adopts figures
 * built before it.
 */
#include "game/gameplay/builders/VisualBuilders.h"

#include <cfloat>
#include <memory>
#include <vector>

#include "game/animation/AnimationComp.h"
#include "game/core/AABB.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/effects/TheOtherRenderController.h"
#include "game/gameplay/HunPreMeshRenderComp.h"
#include "game/gameplay/CubemapController.h"
#include "game/gameplay/CubemapFinder.h"
#include "game/gameplay/HDRControllers.h"
#include "game/gameplay/MirrorControllers.h"
#include "game/effects/SkyboxController.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/ReflectedEntityCubeMap.h"
#include "game/render/RenderBackend.h"

namespace {

// One address per technique name: the render lists sort and cache by it.
const char* const kTechSkybox = "tech_skybox_cube_gbuffer";
const char* const kTechPoReflected = "tech_deferred_gbuffer_po_skin_reflected";
const char* const kTechPlayerReflected = "tech_deferred_gbuffer_player_skin_reflected";
const char* const kTechTheOther = "tech_deferred_gbuffer_the_other_skin";

// The animated model named after the entity, with the render mesh it provides.
MeshRenderComp* attachModel(Entity* entity, const std::string& model) {
  AnimationComp* animation = new AnimationComp;
  animation->createCoreModel(model);
  animation->loadAnimationParams(model);
  const bool meshes = animation->createModel();
  animation->playCycle("idle");
  entity->addComponent(animation);
  MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>();
  if (!meshes) return mesh;
  if (mesh == nullptr) {
    mesh = new MeshRenderComp;
    entity->addComponent(mesh);
  }
  if (mesh->getMesh() == nullptr) mesh->setMesh(MeshManager::get().getMesh(model));
  if (mesh->getMaterialCount() == 0) {
    Material* skin = new Material;
    skin->setDiffuseTexture(RenderBackend::current().namedTexture("clay_d"), model + "_skin");
    mesh->addMaterial(skin);
  }
  return mesh;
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
      // Min above max on every axis makes an inverted box, the empty box the comment above relies
      // on.
      empty.setMinMax(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
      m->setBounds(empty);
    }
  }
  // The controller is added even when the entity has no mesh; it only becomes the pre-render step
  // when a mesh exists. Fade time is 2.
  SkyboxController* sky = new SkyboxController;
  entity->addComponent(sky);
  if (mesh != nullptr) mesh->setPreRenderComponent(sky);
  sky->setFadeTime(2.0f);
  entity->addComponent(new HDREffectsController);
}

void ReflectedEntityBuilder::beginEntity(Entity* entity) { entity->setTag("reflected_entity"); }

// The name is read before the entity is renamed, so "po" loads po's model and po's reflected
// technique, and any other name gets the player technique. With no mesh the rename still happens
// but nothing else does.
void ReflectedEntityBuilder::endEntity(Entity* entity) {
  const std::string character = entity->getName();
  MeshRenderComp* mesh = attachModel(entity, character);
  entity->setName(character + "_reflection");
  if (mesh == nullptr) return;
  mesh->setTechnique(character == "po" ? kTechPoReflected : kTechPlayerReflected);
  mesh->setRenderStage(3);
  mesh->deactivate();
}

// The figures are gathered when this element opens, so reflection figures that appear later in the
// scene are not adopted. Each one is parented here and its position zeroed.
void ReflectedEntityControllerBuilder::beginEntity(Entity* entity) {
  std::vector<Entity*> figures;
  EntityManager::get().getEntitiesByTag(figures, "reflected_entity");
  entity->setName("player_reflection");
  entity->setTag("player_reflection");
  for (Entity* figure : figures) {
    figure->setParent(entity);
    figure->setPosition(Vector3());
  }
  entity->addComponent(new MirrorHiddenEntityController);
}

// The model and mask are chosen by the original name, which is only replaced at the end. "po" gets
// "po_mask" and any other name gets "hun_mask". The cube map is registered under the name
// "CubeMap", draws neither sky nor scene, and starts deactivated.
void TheOtherBuilder::endEntity(Entity* entity) {
  const std::string character = entity->getName();
  MeshRenderComp* mesh = attachModel(entity, character);
  if (mesh != nullptr) mesh->setRenderStage(2);
  TheOtherRenderController* look = new TheOtherRenderController;
  look->setMaskName(character == "po" ? "po_mask" : "hun_mask");
  entity->addComponent(look);
  entity->addComponent(new CubemapFinder);
  ReflectedEntityCubeMap* cube = new ReflectedEntityCubeMap;
  entity->addComponent("CubeMap", cube);
  cube->setDrawSkybox(false);
  cube->setRenderScene(false);
  cube->setUseControllerEntity(false);
  cube->deactivate();
  entity->addComponent(new CubemapController);
  if (mesh != nullptr) mesh->setTechnique(kTechTheOther);
  entity->setName(character + "_the_other");
}

void registerVisualBuilders() {
  XMLSceneParser::registerBuilder("skybox", &newBuilder<SkyboxBuilder>);
  XMLSceneParser::registerBuilder("reflected_entity", &newBuilder<ReflectedEntityBuilder>);
  XMLSceneParser::registerBuilder("player_reflection", &newBuilder<ReflectedEntityControllerBuilder>);
  XMLSceneParser::registerBuilder("the_other", &newBuilder<TheOtherBuilder>);
}
