/*
 * Holds the builders for level mechanisms and registers them under their template names. Most
 * builders combine the same helpers: addBody for a collider plus a zero-mass rigid body,
 * addRigidAnimation for a keyframe track named after the entity, and a behaviour component. The
 * builders that read the entity's MeshRenderComp work in endEntity. These are the bone-animated
 * ones, which share one bone platform setup, and TerrainBuilder, which adds a body in beginEntity
 * and takes it off again there when the mesh is too large.
 */
#include "game/gameplay/builders/MechanismBuilders.h"

#include <memory>
#include <string>

#include "game/animation/BonesAnimationComp.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/AABB.h"
#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/mechanisms/AirjetComp.h"
#include "game/gameplay/mechanisms/FallingBridgeComp.h"
#include "game/gameplay/mechanisms/GalletaCentroComp.h"
#include "game/gameplay/mechanisms/RisePlatformComp.h"
#include "game/gameplay/mechanisms/SmashAnimByDistanceComp.h"
#include "game/gameplay/mechanisms/SmashAnimComp.h"
#include "game/gameplay/mechanisms/SmashPlatformManager.h"
#include "game/gameplay/mechanisms/VentiladorComp.h"
#include "game/gameplay/mechanisms/VisibleRigidAnimComp.h"
#include "game/gameplay/mechanisms/WinCombatAnimComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"
#include "game/sound/SoundComp.h"

namespace {

// The render technique that skinnedLook gives to bone-animated props.
const char* const kTechClothSkin = "tech_deferred_cloth_skin";
// Terrain meshes this large keep their collision shape but no body.
constexpr uint32_t kTerrainVertexLimit = 10000;

// Collider first: the body reads its shape from it when the entity is initialised.
void addBody(Entity* entity, bool staticFlag) {
  entity->addComponent(new ColliderComp);
  DynamicRigidbodyComp* body = new DynamicRigidbodyComp;
  // Every body made here has zero mass; callers differ only in staticFlag.
  body->mass = 0.0f;
  body->staticBody = staticFlag;
  entity->addComponent(body);
}


// The skinned look of a bone-animated prop. Without a mesh element it has nothing to draw.
MeshRenderComp* skinnedLook(Entity* entity) {
  MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>();
  if (mesh == nullptr) return nullptr;
  mesh->setTechnique(kTechClothSkin);
  mesh->setRenderStage(1);
  return mesh;
}

// The whole box is filled (size and half extents too), so culling keeps the prop drawn.
void boundPropMesh(MeshRenderComp* mesh) {
  if (mesh == nullptr || mesh->getMesh() == nullptr) return;
  mesh->getMesh()->setBounds(AABB(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f)));
}

// The bone platform shared by the smash and win variants: model named after the entity,
// its three animations, offset below the owner, and its two movement sounds.
BonesAnimationComp* addBonePlatform(Entity* entity, bool playIdle) {
  BonesAnimationComp* bones = new BonesAnimationComp;
  // The model and its animations load before createModel. The idle cycle plays only when asked:
  // the smash variant asks, the win variant does not.
  bones->loadModel(entity->getName());
  bones->loadAnimation("idle");
  bones->loadAnimation("away");
  bones->loadAnimation("back");
  bones->createModel();
  bones->positionOffset = Vector3(0.0f, -3.4f, 0.0f);
  if (playIdle) bones->playCycle("idle");
  entity->addComponent(bones);
  return bones;
}

void addPlatformSounds(Entity* entity) {
  SoundComp* sound = new SoundComp(entity->getName() + "_sounds");
  sound->setOffset(Vector3(0.0f, 1.0f, 0.0f));
  sound->addSound("plataforma_loop", 0, "data/audio/", false);
  sound->addSound("plataforma_stop", 0, "data/audio/", false);
  entity->addComponent(sound);
}

void finishBonePlatform(Entity* entity) {
  boundPropMesh(skinnedLook(entity));
  // Runs after the bones and sounds are added. A prop without a MeshRenderComp keeps its default
  // look and bounds, but is still placed at the origin.
  entity->setPosition(Vector3());
}

}  // namespace

// load runs first, so an On or Off setting replaces whatever looping the loaded track has;
// FromFile skips the call and keeps it. Every track is set to use the physics body.
RigidAnimationComp* addRigidAnimation(Entity* entity, bool autoPlay, RigidRepeat repeat) {
  RigidAnimationComp* animation = new RigidAnimationComp;
  animation->load(entity->getName());
  animation->setAutoPlay(autoPlay);
  if (repeat != RigidRepeat::FromFile) animation->setRepeats(repeat == RigidRepeat::On);
  animation->setUsePhysicsBody(true);
  entity->addComponent(animation);
  return animation;
}

// The body is added in beginEntity so the collider can take its shape from the mesh element;
// endEntity may remove the body again.
void TerrainBuilder::beginEntity(Entity* entity) { addBody(entity, false); }

void TerrainBuilder::endEntity(Entity* entity) {
  const MeshRenderComp* render = entity->getComponent<MeshRenderComp>();
  const Mesh* mesh = render ? render->getMesh() : nullptr;
  // A mesh of 9999 vertices keeps its body, while one of 10000 or more loses it. Without a
  // MeshRenderComp or a mesh, nothing changes.
  if (mesh == nullptr || mesh->getHeader().vertexCount < kTerrainVertexLimit) return;
  // The shape made by the mesh element stays on the collider.
  entity->removeComponent<DynamicRigidbodyComp>();
  Log::dbg("** WARNING: the terrain : %s has too many vertices \n", entity->getName().c_str());
}

void BridgeBuilder::beginEntity(Entity* entity) {
  addBody(entity, false);
  entity->addComponent(new FallingBridgeComp);
}

// The same as BridgeBuilder, but with a static body.
void DashRigidAnimBuilder::beginEntity(Entity* entity) {
  addBody(entity, true);
  entity->addComponent(new FallingBridgeComp);
}

// A static body with no behaviour component.
void RotationPlatformBuilder::beginEntity(Entity* entity) { addBody(entity, true); }

void GalletaCentroBuilder::beginEntity(Entity* entity) {
  addBody(entity, false);
  entity->addComponent(new GalletaCentroComp);
}

void KinematicPlatformBuilder::beginEntity(Entity* entity) {
  addBody(entity, true);
  // The track waits to be started and does not repeat.
  addRigidAnimation(entity, false, RigidRepeat::Off);
}

void VentiladorBuilder::beginEntity(Entity* entity) {
  addBody(entity, true);
  // The fan's track plays on its own and loops.
  addRigidAnimation(entity, true, RigidRepeat::On);
  entity->addComponent(new VentiladorComp);
}

// Works in endEntity and adds no body of its own. The smash component is also made the mesh's
// pre-render component when a MeshRenderComp exists.
void SmashRigidAnimBuilder::endEntity(Entity* entity) {
  addRigidAnimation(entity, false, RigidRepeat::FromFile);
  SmashAnimByDistanceComp* smash = new SmashAnimByDistanceComp;
  entity->addComponent(smash);
  if (MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>()) mesh->setPreRenderComponent(smash);
}

void GalletaRigidAnimBuilder::beginEntity(Entity* entity) {
  addBody(entity, true);
  addRigidAnimation(entity, false, RigidRepeat::FromFile);
  entity->addComponent(new SmashAnimComp);
}

void TriggerRigidAnimBuilder::beginEntity(Entity* entity) {
  entity->setTag("trigger_rigidanim");
  addBody(entity, true);
  addRigidAnimation(entity, false, RigidRepeat::FromFile);
  // A rising platform whose sound component is named "<name>_sound", singular, unlike the
  // "_sounds" of the other builders.
  entity->addComponent(new RisePlatformComp);
  SoundComp* sound = new SoundComp(entity->getName() + "_sound");
  sound->addSound("platform_up", 1, "data/audio/", false);
  entity->addComponent(sound);
}

void VisibleRigidAnimBuilder::beginEntity(Entity* entity) {
  addBody(entity, true);
  addRigidAnimation(entity, false, RigidRepeat::FromFile);
  entity->addComponent(new VisibleRigidAnimComp);
}

void WinRigidAnimBuilder::beginEntity(Entity* entity) {
  addBody(entity, true);
  // "puerta2" opens once; every other object keeps moving.
  addRigidAnimation(entity, false, entity->getName() == "puerta2" ? RigidRepeat::Off : RigidRepeat::On);
  entity->addComponent(new WinCombatAnimComp);
}

void AttrezzoBonesAnimBuilder::endEntity(Entity* entity) {
  MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>();
  // The skeleton is named after the mesh when there is one, otherwise after the entity. For
  // example, an entity "tree_01" with mesh "tree" loads the skeleton "tree".
  const std::string meshName = mesh && mesh->getMesh() ? mesh->getMesh()->getName() : entity->getName();
  BonesAnimationComp* bones = new BonesAnimationComp;
  bones->loadSkeletonModel(meshName);
  bones->loadAnimation("idle");
  bones->createModel();
  bones->playIdle();
  entity->addComponent(bones);
  boundPropMesh(skinnedLook(entity));
}

void SmashBonesAnimBuilder::endEntity(Entity* entity) {
  // The smash variant starts the idle cycle at once and adds a SmashAnimByDistanceComp.
  addBonePlatform(entity, true);
  entity->addComponent(new SmashAnimByDistanceComp);
  addPlatformSounds(entity);
  finishBonePlatform(entity);
}

// The win variant does not start the idle cycle, and adds WinCombatAnimComp in place of the smash
// component.
void WinBonesAnimBuilder::endEntity(Entity* entity) {
  addBonePlatform(entity, false);
  entity->addComponent(new WinCombatAnimComp);
  addPlatformSounds(entity);
  finishBonePlatform(entity);
}

void AirjetBuilder::beginEntity(Entity* entity) {
  addBody(entity, false);
  AirjetComp* jet = new AirjetComp;
  // Every airjet gets the same target height of 8 and ascent rate of 550.
  jet->setTargetHeight(8.0f);
  jet->setAscentRate(550.0f);
  entity->addComponent(jet);
  ParticleGroupComp* particles = new ParticleGroupComp;
  particles->loadGroup("airjet");
  particles->setAutoPlay(true);
  entity->addComponent(particles);
  SoundComp* sound = new SoundComp(entity->getName() + "_sounds");
  // Sound type 2, as for the fireflies, placed 4 units above the entity.
  sound->addSound("airjet", 2, "data/audio/", true);
  sound->setOffset(Vector3(0.0f, 4.0f, 0.0f));
  entity->addComponent(sound);
}

void registerMechanismBuilders() {
  // Two template names, "terrain" and "terreno", map to the same builder.
  XMLSceneParser::registerBuilder("terrain", &newBuilder<TerrainBuilder>);
  XMLSceneParser::registerBuilder("terreno", &newBuilder<TerrainBuilder>);
  XMLSceneParser::registerBuilder("bridge", &newBuilder<BridgeBuilder>);
  XMLSceneParser::registerBuilder("dash_rigidanim", &newBuilder<DashRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("kinematic_rotator", &newBuilder<RotationPlatformBuilder>);
  XMLSceneParser::registerBuilder("galleta_centro", &newBuilder<GalletaCentroBuilder>);
  XMLSceneParser::registerBuilder("trigger_start_anim", &newBuilder<KinematicPlatformBuilder>);
  XMLSceneParser::registerBuilder("ventilador", &newBuilder<VentiladorBuilder>);
  XMLSceneParser::registerBuilder("smash_rigidanim", &newBuilder<SmashRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("galleta_rigidanim", &newBuilder<GalletaRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("trigger_rigidanim", &newBuilder<TriggerRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("trigger_visible_rigidanim", &newBuilder<VisibleRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("win_animated", &newBuilder<WinRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("atrezzo_anim_bones", &newBuilder<AttrezzoBonesAnimBuilder>);
  XMLSceneParser::registerBuilder("smash_bones_anim", &newBuilder<SmashBonesAnimBuilder>);
  XMLSceneParser::registerBuilder("win_bones_anim", &newBuilder<WinBonesAnimBuilder>);
  XMLSceneParser::registerBuilder("airjet", &newBuilder<AirjetBuilder>);
  // A component template, not a builder: a single factory that makes a SmashPlatformManager.
  XMLSceneParser::registerComponentTemplate("smash_platform_manager",
                                            {[]() -> Component* { return new SmashPlatformManager; }});
}
