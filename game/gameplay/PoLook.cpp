/*
 * Gives po her reveal gesture, her invisibility look and a ring of glowing balls around her neck,
 * and defines the builders for hidden platforms, keyframed hidden platforms and lights tagged for
 * her invisibility. attachPoLook adds the two controllers, makes the InvisibilityController the
 * mesh's pre-render component when she has a mesh, then creates the balls as child entities
 * registered with the EntityManager. Both platform builders give the entity a collider, a
 * zero-mass static body and a RevealTheHiddenComp in beginEntity. registerPoLookBuilders binds
 * each builder to its template name in XMLSceneParser.
 */
#include "game/gameplay/PoLook.h"

#include <cmath>
#include <memory>
#include <string>

#include "game/animation/RigidAnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/effects/InvisibilityController.h"
#include "game/effects/NeckBallComp.h"
#include "game/gameplay/LevelLookBuilders.h"
#include "game/gameplay/RevealTheHiddenComp.h"
#include "game/gameplay/RevealerController.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/render/LightComp.h"
#include "game/render/MeshRenderComp.h"

namespace {

constexpr int kNeckBalls = 6;
// Six steps of this size close the circle, so ball i sits at angle i times 60 degrees around po.
constexpr float kBallStep = 1.0471976f;  // 60 degrees
constexpr float kBallRadius = 0.2f;
constexpr float kBallHeight = 0.15f;

// The collider goes in before the body, and mass 0 with staticBody set gives the platform a body
// that collides without being simulated as a falling mass.
void addFixedBody(Entity* entity) {
  entity->addComponent(new ColliderComp);
  DynamicRigidbodyComp* body = new DynamicRigidbodyComp;
  body->mass = 0.0f;
  body->staticBody = true;
  entity->addComponent(body);
}

void makeNeckBalls(Entity* po) {
  // The angle advances by adding, in single precision, as the circle was laid out.
  float angle = 0.0f;
  for (int i = 0; i < kNeckBalls; ++i, angle += kBallStep) {
    Entity* ball = new Entity;
    ball->setName("ball_" + std::to_string(i));
    ball->setTag("po_ball");

    NeckBallComp* neck = new NeckBallComp;
    neck->spinSpeed = 1.0f;
    // Worked for ball 1 at angle 1.047: offset is about (0.2 * 0.5, 0.15, 0.2 * 0.866) = (0.1,
    // 0.15, 0.173).
    neck->offset = Vector3(kBallRadius * std::cos(angle), kBallHeight, kBallRadius * std::sin(angle));
    neck->index = i;
    neck->yOffset = -0.15f;
    ball->addComponent(neck);

    ParticleGroupComp* glow = new ParticleGroupComp;
    glow->loadGroup("bolacollar");
    glow->isMobile = true;
    glow->setAutoPlay(true);
    ball->addComponent(glow);

    LightComp* light = new LightComp;
    // The colour is (0, 90/255 ≈ 0.35, 1), a blue; the radii bound the light's reach at 0.3.
    light->setColor(0.0f, 90.0f / 255.0f, 1.0f);
    light->setIntensity(0.5f);
    light->setRadii(0.01f, 0.3f);
    light->setType(1);
    ball->addComponent(light);

    // The ball places itself every frame: po's moves must not carry it as well.
    ball->setParent(po);
    ball->setPosition(Vector3());
    ball->disableTransformInheritance();
    // Each ball is an entity of its own in the manager, so it is updated alongside po rather than
    // through her.
    EntityManager::get().addEntity(ball);
  }
}

}  // namespace

void attachPoLook(Entity* po) {
  po->addComponent(new RevealerController);
  InvisibilityController* look = new InvisibilityController;
  po->addComponent(look);
  // Without a mesh po still gets the controller, but nothing calls it before rendering.
  if (MeshRenderComp* mesh = po->getComponent<MeshRenderComp>()) mesh->setPreRenderComponent(look);
  makeNeckBalls(po);
}

void InivsiblePlatformBuilder::beginEntity(Entity* entity) {
  addFixedBody(entity);
  entity->addComponent(new RevealTheHiddenComp);
}

void InivsiblePlatformBuilder::endEntity(Entity* entity) {
  if (MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>()) {
    // Set again at the end of the entity, after its mesh has been read; an entity without a mesh
    // keeps only its collider, body and reveal component.
    mesh->setTechnique(RevealTheHiddenComp::kTechInvisible);
    mesh->setRenderStage(2);
  }
}

void InvisibleRigidAnimBuilder::beginEntity(Entity* entity) {
  addFixedBody(entity);
  entity->addComponent(new RevealTheHiddenComp);
  RigidAnimationComp* anim = new RigidAnimationComp;
  // The keyframes are looked up under the entity's own name; the animation loops and moves the
  // physics body with it.
  anim->load(entity->getName());
  anim->setRepeats(true);
  anim->setUsePhysicsBody(true);
  entity->addComponent(anim);
}

void InvLightBuilder::onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) {
  LightBuilder::onElement(entity, elem, atts);
  // The light element tags the entity by its kind; po's invisibility finds it by this tag.
  if (entity != nullptr) entity->setTag("inv_light");
}

void registerPoLookBuilders() {
  // These strings are the template names the scene file uses to pick the builder.
  XMLSceneParser::registerBuilder("p invisible", &newBuilder<InivsiblePlatformBuilder>);
  XMLSceneParser::registerBuilder("invisible_rigidanim", &newBuilder<InvisibleRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("inv_light", &newBuilder<InvLightBuilder>);
}
