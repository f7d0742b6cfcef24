/*
 * Builds the two playable characters and the player entity that carries them. HunBuilder and
 * PoBuilder tag their entity and add its controller, attacks and combo tree when the element
 * opens, then the animated body, ragdoll and sounds when it closes. PlayerBuilder finds both
 * characters by tag, makes them children of itself and sizes its capsule from hun's render mesh,
 * so both characters must be built before it or it carries neither and falls back to the default
 * capsule. registerPlayerBuilders installs po's hooks and registers all four builders.
 */
#include "game/gameplay/builders/PlayerBuilders.h"

#include <algorithm>
#include <memory>

#include "game/ai/AIPlayer.h"
#include "game/ai/AIPlayerHun.h"
#include "game/ai/AIPlayerPo.h"
#include "game/ai/AttacksComp.h"
#include "game/ai/CharacterMovements.h"
#include "game/ai/ComboTree.h"
#include "game/ai/PoHooks.h"
#include "game/ai/RagdollControllerComp.h"
#include "game/animation/AnimationComp.h"
#include "game/animation/MeshConverter.h"
#include "game/core/AABB.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/core/XMLSceneParser.h"
#include "game/effects/DemoRenderManager.h"
#include "game/gameplay/GameplayHelper.h"
#include "game/gameplay/HDRControllers.h"
#include "game/gameplay/HunPreMeshRenderComp.h"
#include "game/gameplay/LifeEffect.h"
#include "game/gameplay/MirrorControllers.h"
#include "game/gameplay/PoLook.h"
#include "game/gameplay/RadialForces.h"
#include "game/gameplay/RevealerController.h"
#include "game/gameplay/SmashComp.h"
#include "game/gameplay/mechanisms/PhysicsDataCollector.h"
#include "game/gameplay/mechanisms/PhysicsEntityControllerComp.h"
#include "game/gameplay/mechanisms/PlayerParticleControllerComp.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/KinematicCharacterRigidbodyComp.h"
#include "game/physics/RagdollComp.h"
#include "game/postprocess/BlackFadein.h"
#include "game/render/Material.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/sound/SoundBuilders.h"
#include "game/sound/SoundComp.h"

namespace {
// The capsule a character without a usable mesh stands in: about a person's size.
constexpr float kDefaultRadius = 0.3f;
constexpr float kDefaultHeight = 1.2f;
// The floor for the radius and height that playerCapsuleFromBounds produces.
constexpr float kMinimumExtent = 0.05f;

// The game's answers to po's controller: the render-effect facade for her looks, her own
// revealer, the gameplay helper for the camera.
class GamePoHooks : public PoHooks {
 public:
  void startPoInvisibility(float fade) override { DemoRenderManager::get().startPoInvisibility(fade); }
  void endPoInvisibility(float fade) override { DemoRenderManager::get().endPoInvisibility(fade); }
  void setPoNeckBallsActive(float count) override { DemoRenderManager::get().setPoNeckBallsActive(count); }
  void resetPoNeckBalls() override { DemoRenderManager::get().resetPoNeckBalls(); }
  // Looks po up by tag on every call; does nothing when there is no po or she has no
  // RevealerController.
  void activateRevealer() override {
    Entity* po = EntityManager::get().getEntityByTag("po");
    if (RevealerController* revealer = po ? po->getComponent<RevealerController>() : nullptr) revealer->activate();
  }
  void alignCameraToPlayer() override { GameplayHelper::get().alignCameraToPlayer(); }
};

// A single instance for the whole program; registerPlayerBuilders hands its address to
// PoHooks::set.
GamePoHooks gamePoHooks;

// A parse failure is logged, not fatal: the parser's combos are returned either way.
ComboMap readCombos(const std::string& path) {
  XMLComboParser parser;
  if (!parser.xmlParseFile(path)) Log::error("combo file %s: %s", path.c_str(), parser.getErrorText().c_str());
  return parser.getCombos();
}

// The skinned body of a character: its animations, then the render mesh the model provides.
AnimationComp* attachAnimatedBody(Entity* entity, const char* model, const char* technique, int stage) {
  // Returns without any render mesh when createModel reports none. Otherwise it reuses a
  // MeshRenderComp the scene element may already have added, filling in only a missing mesh and,
  // when there is no material at all, a "clay_d" material named "<model>_skin".
  AnimationComp* animation = new AnimationComp;
  animation->createCoreModel(model);
  animation->loadAnimationParams(model);
  const bool meshes = animation->createModel();
  animation->playCycle("idle");
  entity->addComponent(animation);
  if (!meshes) return animation;
  MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>();
  if (mesh == nullptr) {
    mesh = new MeshRenderComp;
    entity->addComponent(mesh);
  }
  if (mesh->getMesh() == nullptr) mesh->setMesh(MeshManager::get().getMesh(model));
  if (mesh->getMaterialCount() == 0) {
    Material* skin = new Material;
    skin->setDiffuseTexture(RenderBackend::current().namedTexture("clay_d"), std::string(model) + "_skin");
    mesh->addMaterial(skin);
  }
  mesh->setTechnique(technique);
  mesh->setRenderStage(stage);
  return animation;
}

// The character's ragdoll, off until a "force" event throws the body into it, and
// its controller, which gets the character up into "idle".
void attachRagdoll(Entity* entity, const char* name) {
  // Both components start deactivated, so the character is animated, not simulated, until
  // something turns them on.
  RagdollComp* ragdoll = new RagdollComp;
  ragdoll->setRagdollName(name);
  ragdoll->deactivate();
  entity->addComponent(ragdoll);
  RagdollControllerComp* ragdollController = new RagdollControllerComp;
  ragdollController->setRagdollOnForce(true);
  ragdollController->setRecoverAnimation("idle");
  ragdollController->deactivate();
  entity->addComponent(ragdollController);
}
}  // namespace

// Worked example: bounds 2.0 wide and 1.8 tall give radius max(1.0 - 0.7, 0.05) = 0.3 and height
// max(1.8 - 0.6 + 0.05, 0.05) = 1.25, so height counts only the part between the two caps.
void playerCapsuleFromBounds(const AABB& bounds, float& radius, float& height, Vector3& offset) {
  const Vector3 size = bounds.max - bounds.min;
  // A mesh narrower than 1.4 would give a negative radius; the body still needs a real
  // capsule, about as tall as the mesh.
  radius = std::max(size.x * 0.5f - 0.7f, kMinimumExtent);
  height = std::max(size.y - 2.0f * radius + 0.05f, kMinimumExtent);
  offset = (bounds.min + bounds.max) * 0.5f + Vector3(0.0f, 0.015f, 0.0f);
}

// The combo tree is set after the controller has been added to the entity.
void HunBuilder::beginEntity(Entity* entity) {
  entity->setTag("hun");
  AIPlayerHun* controller = new AIPlayerHun;
  entity->addComponent(controller);
  entity->addComponent(new AttacksComp);
  entity->addComponent(new SmashComp);
  controller->setComboTree(readCombos("data/IA/hun/combo.xml"));
}

// Render stage 2 with the player skin technique. The pre-render skin is only hooked into the mesh
// when one exists, but it is added to the entity either way.
void HunBuilder::endEntity(Entity* entity) {
  attachAnimatedBody(entity, "hun", "tech_deferred_gbuffer_player_skin", 2);
  // A "force" event throws him into the ragdoll, and so does his death.
  attachRagdoll(entity, "hun");
  HunPreMeshRenderComp* skin = new HunPreMeshRenderComp;
  if (MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>()) mesh->setPreRenderComponent(skin);
  entity->addComponent(skin);
  addCharacterSounds(entity, "hun");
}

// Unlike hun, po gets no SmashComp.
void PoBuilder::beginEntity(Entity* entity) {
  entity->setTag("po");
  AIPlayerPo* controller = new AIPlayerPo;
  entity->addComponent(controller);
  entity->addComponent(new AttacksComp);
  controller->setComboTree(readCombos("data/IA/po/combo.xml"));
}

// Render stage 3. addCharacterSounds returns the sound component, and po's extra "po_invisible"
// sound is added to it.
void PoBuilder::endEntity(Entity* entity) {
  attachAnimatedBody(entity, "po", "tech_deferred_gbuffer_po_skin", 3);
  attachPoLook(entity);
  // A "force" event throws her into the ragdoll.
  attachRagdoll(entity, "po");
  addCharacterSounds(entity, "po")->addSound("po_invisible", 0, "data/audio/po/", false);
}

// Both lookups happen when this element opens, so only characters built earlier are adopted. Each
// one is parented first and then has its position set to zero. The player itself is then raised 3
// units above the position the scene gave it.
void PlayerBuilder::beginEntity(Entity* entity) {
  EntityManager& em = EntityManager::get();
  Entity* hun = em.getEntityByTag("hun");
  Entity* po = em.getEntityByTag("po");
  entity->setName("player");
  entity->setTag("player");
  entity->addComponent(new AIPlayer);
  entity->addComponent(new CharacterMovements);
  if (po != nullptr) po->setParent(entity);
  if (hun != nullptr) hun->setParent(entity);
  if (hun != nullptr) hun->setPosition(Vector3());
  if (po != nullptr) po->setPosition(Vector3());
  entity->setPosition(entity->getPosition() + Vector3(0.0f, 3.0f, 0.0f));

  ColliderComp* collider = new ColliderComp;
  const MeshRenderComp* render = hun ? hun->getComponent<MeshRenderComp>() : nullptr;
  const Mesh* mesh = render ? render->getMesh() : nullptr;
  // An empty bounds box counts as no mesh. The bounds pass through MeshConverter::standingBounds
  // before they are sized.
  if (mesh != nullptr && !mesh->getBounds().isEmpty()) {
    float radius = 0.0f, height = 0.0f;
    Vector3 offset;
    playerCapsuleFromBounds(MeshConverter::standingBounds(mesh->getBounds()), radius, height, offset);
    collider->createCapsule(radius, height);
    collider->offsetTranslation = offset;
  } else {
    Log::error("player: hun has no render mesh; the player stands in a default capsule");
    collider->createCapsule(kDefaultRadius, kDefaultHeight);
    // Puts the shape's centre at 0.3 + 1.2 / 2 = 0.9, following the same sizing as
    // playerCapsuleFromBounds, where height is the part between the caps.
    collider->offsetTranslation = Vector3(0.0f, kDefaultRadius + kDefaultHeight * 0.5f, 0.0f);
  }
  entity->addComponent(collider);
  entity->addComponent(new KinematicCharacterRigidbodyComp);
  entity->addComponent(new PlayerParticleControllerComp);
  entity->addComponent(new PhysicsDataCollector);
  entity->addComponent(new LifeEffect);
  entity->addComponent(new RadialForces);
  entity->addComponent(new HDRSceneController);
  entity->addComponent(new FinalZoneMirrorController);
  entity->addComponent(new BlackFadein);
  // The player's own sound set, separate from each character's; it holds just the "change" sound.
  SoundComp* sounds = new SoundComp("playerSounds");
  sounds->addSound("change", 0, "data/audio/", false);
  entity->addComponent(sounds);
}

// Its collider is added with no shape set here.
void KinematicPlayerBuilder::beginEntity(Entity* entity) {
  entity->setTag("player");
  entity->addComponent(new PhysicsEntityControllerComp);
  entity->addComponent(new ColliderComp);
  entity->addComponent(new KinematicCharacterRigidbodyComp);
  entity->addComponent(new SmashComp);
}

// The hooks are installed before any builder can run. The player builder is registered through its
// own entry point rather than under a template word.
void registerPlayerBuilders() {
  PoHooks::set(&gamePoHooks);
  XMLSceneParser::registerBuilder("hun", &newBuilder<HunBuilder>);
  XMLSceneParser::registerBuilder("po", &newBuilder<PoBuilder>);
  XMLSceneParser::registerBuilder("kinematic_player", &newBuilder<KinematicPlayerBuilder>);
  XMLSceneParser::registerPlayerBuilder(&newBuilder<PlayerBuilder>);
}
