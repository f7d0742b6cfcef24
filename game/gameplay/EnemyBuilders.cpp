/*
 * Builds the "enemy" guardian from a scene file: registerEnemyBuilders ties that name to
 * EnemyRagdollBuilder. Its beginEntity adds the rigid body, collider and attacks, and its
 * endEntity adds the animated body, ragdoll, AI, look and sounds. The physics, AI and step and
 * animation sound components are attached deactivated. The collider gets a capsule only if nothing
 * has shaped it by endEntity.
 */
#include "game/gameplay/EnemyBuilders.h"

#include <algorithm>
#include <memory>
#include <string>

#include "game/ai/AIMovementGuardian.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/BTGuardian.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/animation/AnimationComp.h"
#include "game/animation/MeshConverter.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/effects/EnemyRenderController.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicCharacterRigidbodyComp.h"
#include "game/physics/RagdollComp.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderUtils.h"
#include "game/sound/AnimationsSoundsComp.h"
#include "game/sound/SoundComp.h"
#include "game/sound/StepsSoundComp.h"
#include "platform/effect/Effect.h"

namespace {

// One name serves as core model, animation parameters and the mesh looked up in MeshManager.
constexpr const char* kModel = "enemy";
constexpr const char* kSkinTechnique = "tech_deferred_gbuffer_skin_enemy";
constexpr const char* kGenericSkinTechnique = "tech_deferred_gbuffer_skin";
// The guardian's body capsule when no collision mesh shaped the collider: about its
// trunk's width (its arms reach far beyond it), and the generated body's height.
constexpr float kBodyRadius = 0.45f;
constexpr float kBodyHeight = 2.9f;

template <class T>
T* attachDeactivated(Entity* entity, T* component) {
  // Deactivated before it joins the entity, so it arrives there already inactive.
  component->deactivate();
  entity->addComponent(component);
  return component;
}

}  // namespace

void attachGuardianBody(Entity* entity) {
  auto* animation = new AnimationComp;
  animation->createCoreModel(kModel);
  animation->loadAnimationParams(kModel);
  // A failed model build leaves skin null, so no mesh renderer is made and no mesh bounds reach
  // the capsule.
  const bool meshes = animation->createModel();
  animation->playCycle("statue", true, 0.0f, 0.0f);
  entity->addComponent(animation);

  Mesh* skin = meshes ? MeshManager::get().getMesh(kModel) : nullptr;
  MeshRenderComp* render = entity->getComponent<MeshRenderComp>();
  // An entity that already has a mesh renderer keeps its own mesh and material; only the technique
  // and stage below change.
  if (render == nullptr && skin != nullptr) {
    render = new MeshRenderComp;
    render->setMesh(skin);
    auto* material = new Material;
    material->setDiffuseTexture(RenderBackend::current().namedTexture("stone_d"), "guardian_skin");
    render->addMaterial(material);
    entity->addComponent(render);
  }
  if (render != nullptr) {
    // An effect without the enemy's own skinned technique still draws the body with the
    // generic one rather than nothing at all.
    const bool own = mainEffect == nullptr || mainEffect->hasTechnique(kSkinTechnique);
    render->setTechnique(own ? kSkinTechnique : kGenericSkinTechnique);
    render->setRenderStage(2);
  }

  // Without a collision mesh the body stands in a capsule as tall as the mesh, feet at the origin.
  ColliderComp* collider = entity->getComponent<ColliderComp>();
  if (collider != nullptr && collider->getShape() == nullptr)
    shapeGuardianCapsule(collider, skin != nullptr ? &skin->getBounds() : nullptr);
}

void shapeGuardianCapsule(ColliderComp* collider, const AABB* skinBounds) {
  const AABB standing = skinBounds != nullptr ? MeshConverter::standingBounds(*skinBounds) : AABB();
  // No bounds, or empty ones, fall back to kBodyHeight.
  const float height = standing.isEmpty() ? kBodyHeight : standing.size.y;
  // With a height of 2.9 the cylinder is 2.9 - 0.9 = 2.0 and the capsule is 2.9 tall; lifting its
  // centre by 1.45 puts its bottom at the entity's origin.
  const float cylinder = std::max(height - 2.0f * kBodyRadius, 0.1f);
  collider->createCapsule(kBodyRadius, cylinder);
  collider->offsetTranslation = Vector3(0.0f, height * 0.5f, 0.0f);
}

void attachEnemyLook(Entity* entity) {
  auto* look = new EnemyRenderController;
  // Without a mesh renderer the look is still added but never becomes a pre-render step.
  if (MeshRenderComp* render = entity->getComponent<MeshRenderComp>()) render->setPreRenderComponent(look);
  entity->addComponent(look);
}

void EnemyRagdollBuilder::beginEntity(Entity* entity) {
  entity->setTag("enemy");
  attachDeactivated(entity, new DynamicCharacterRigidbodyComp);
  entity->addComponent(new ColliderComp);
  entity->addComponent(new AttacksComp);
}

void EnemyRagdollBuilder::endEntity(Entity* entity) {
  // Runs after beginEntity has added the collider, so the capsule can be shaped, and before
  // attachEnemyLook, so a renderer made here can take the look as its pre-render step.
  attachGuardianBody(entity);

  // The guardian's own description: the default ("hun") is a smaller skeleton.
  auto* ragdoll = attachDeactivated(entity, new RagdollComp);
  ragdoll->setRagdollName("guardian");
  auto* controller = attachDeactivated(entity, new RagdollControllerComp);
  controller->setRecoveryEnabled(false);
  attachDeactivated(entity, new BTGuardian);
  attachDeactivated(entity, new AIMovementGuardian);
  attachEnemyLook(entity);

  // Eleven sounds: wakeUp, three deaths, enemy_left1 to 3 and enemy_right1 to 3 as steps, and
  // enemy_reposition.
  auto* sounds = new SoundComp(entity->getName() + "_sounds");
  sounds->addSound("wakeUp", 0, "data/audio/", false);
  for (const char* death : {"death1", "death2", "death3"}) sounds->addSound(death, 0, "data/audio/hits/enemy/", false);
  for (const char* side : {"enemy_left", "enemy_right"})
    for (int i = 1; i <= 3; ++i) sounds->addSound(side + std::to_string(i), 0, "data/audio/steps/enemy/", false);
  sounds->addSound("enemy_reposition", 0, "data/audio/steps/enemy/", false);
  entity->addComponent(sounds);
  attachDeactivated(entity, new StepsSoundComp);
  attachDeactivated(entity, new AnimationsSoundsComp);
}

// Must run before a scene is parsed for its "enemy" entities to be built this way.
void registerEnemyBuilders() { XMLSceneParser::registerBuilder("enemy", &newBuilder<EnemyRagdollBuilder>); }
