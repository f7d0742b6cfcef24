/*
 * Builders that the scene parser calls for each template to assemble lights, glass, mirrors,
 * clouds and rigid-animated props from stock components. The begin hooks add components before the
 * template's children are read. The end hooks adjust the MeshRenderComp those children produced,
 * choosing its technique and render stage. LightBuilder instead reacts to a child element to set
 * the light's kind, position, colour and shadow cascades. registerLevelLookBuilders maps each
 * template name to its builder.
 */
#include "game/gameplay/LevelLookBuilders.h"

#include <memory>

#include "game/animation/AnimationComp.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/CubemapFinder.h"
#include "game/gameplay/builders/MechanismBuilders.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/render/GlassMaterialComp.h"
#include "game/render/LightComp.h"
#include "game/render/Material.h"
#include "game/render/MeshManager.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/ShadowSplit.h"

namespace {

// One address per technique name: the render lists sort and cache by it.
const char* const kTechGlass = "tech_deferred_gbuffer_glass";
const char* const kTechMirror = "tech_reflectance_deferred_gbuffer";
const char* const kTechMirrorBlurred = "tech_reflectance_deferred_gbuffer_blurred";
const char* const kTechClouds = "tech_deferred_gbuffer_nubes";

// Mirrors this close (Manhattan) to the mirror zone are seen up close and reflect sharply.
const Vector3 kMirrorZone(380.0f, 10.0f, 180.0f);
// A mirror at (400, 10, 200) is 20 + 0 + 20 = 40 from the zone and gets the sharp technique. One
// at (600, 10, 180) is 220 away and gets the blurred one.
const float kSharpMirrorDistance = 120.0f;

void addStaticBody(Entity* entity) {
  entity->addComponent(new ColliderComp);
  DynamicRigidbodyComp* body = new DynamicRigidbodyComp;
  body->mass = 0.0f;
  entity->addComponent(body);
}

// The cascades of the main light: near and far fractions of the view depth,
// refit interval and smallest radius.
struct SplitRow {
  float nearFraction, farFraction;
  int interval;
  float minRadius;
};
// The cascades cover the first 75% of the view depth. The three near ones have interval 1; the far
// one has interval 21.
const SplitRow kSplits[] = {{0.0f, 0.025f, 1, 10.0f}, {0.025f, 0.1f, 1, 10.0f}, {0.1f, 0.25f, 1, 10.0f},
                            {0.25f, 0.75f, 21, 10.0f}};

}  // namespace

void LightBuilder::beginEntity(Entity* entity) { entity->addComponent(new LightComp); }

void LightBuilder::onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) {
  EntityBuilder::onElement(entity, elem, atts);
  // The light comes from beginEntity; if it is missing, the child element is ignored.
  LightComp* light = entity != nullptr ? entity->getComponent<LightComp>() : nullptr;
  if (light == nullptr) return;
  if (elem == "pointlight") {
    entity->setTag("pointlight");
    light->setType(1);
    // A point light moves the entity itself, while a directional light sets the light component's
    // own position.
    entity->setPosition(atts.getVector3("position", Vector3(0.0f, 0.0f, 0.0f)));
    // The default is 255 per channel, whereas the directional light's default colour is given in
    // 0–1 units.
    const Vector3 c = atts.getVector3("color", Vector3(255.0f, 255.0f, 255.0f));
    light->setColor(c.x, c.y, c.z);  // as read: the data gives the scale
    light->setIntensity(atts.getFloat("intensity", 1.0f));
    const float nearest = atts.getFloat("min_radius", 5.0f);  // read in the file's order, for its reports
    light->setRadii(nearest, atts.getFloat("max_radius", 10.0f));
  } else if (elem == "directionallight") {
    entity->setTag("directionallight");
    light->setType(0);
    light->setPosition(atts.getVector3("position", Vector3(126.0f, 0.0f, 228.0f)));
    light->setDirection(atts.getVector3("dir", Vector3(0.5f, -0.6f, -0.6f)));
    const Vector3 c = atts.getVector3("color", Vector3(1.0f, 0.92941183f, 0.75294125f));
    light->setColor(c.x, c.y, c.z);
    light->setShadowCaster(true);
    // Adds one split per table row, in table order, and stops early if the light gives back no
    // split.
    for (const SplitRow& row : kSplits) {
      ShadowSplit* split = light->addShadowSplit();
      if (split == nullptr) break;  // a light holds four
      split->init(light, row.nearFraction, row.farFraction);
      split->setUpdateInterval(row.interval);
      split->setMinRadius(row.minRadius);
    }
  }
}

void GlassBuilder::beginEntity(Entity* entity) {
  addStaticBody(entity);
  entity->addComponent(new GlassMaterialComp);
}

void GlassBuilder::endEntity(Entity* entity) {
  // Glass without a mesh still gets its collider, body and glass component; only the drawing setup
  // is skipped.
  if (MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>()) {
    mesh->setTechnique(kTechGlass);
    mesh->setRenderStage(2);
  }
}

void MirrorBuilder::beginEntity(Entity* entity) { entity->addComponent(new ColliderComp); }

void MirrorBuilder::endEntity(Entity* entity) {
  // The finder is created and added even without a mesh, so every mirror entity gets one; with a
  // mesh it also becomes the mesh's pre-render step.
  CubemapFinder* finder = new CubemapFinder;
  if (MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>()) {
    mesh->setPreRenderComponent(finder);  // tells the mirror's shader where its cube map was captured
    if (vec3ManhattanDistance(entity->getPosition(), kMirrorZone) < kSharpMirrorDistance) {
      mesh->setTechnique(kTechMirror);
    } else {
      mesh->setTechnique(kTechMirrorBlurred);
      // Only the first material gets the rippled normal map, and only when the mesh has a
      // material.
      if (mesh->getMaterialCount() > 0)
        mesh->getMaterial(0)->setNormalTexture(RenderBackend::current().namedTexture("pendulos_n"), "normal_mirrors");
    }
  }
  entity->addComponent(finder);
}

// This overrides MirrorBuilder::beginEntity, so no collider is added. endEntity is inherited and
// still sets the mirror technique and the cube map finder.
void MirrorRigidAnimBuilder::beginEntity(Entity* entity) { addRigidAnimation(entity, true, RigidRepeat::On); }

void PlanoNubesBuilder::endEntity(Entity* entity) {
  if (MeshRenderComp* mesh = entity->getComponent<MeshRenderComp>()) {
    mesh->setTechnique(kTechClouds);
    mesh->setRenderStage(2);
  }
}

// Passes RigidRepeat::FromFile, where the two rigid-animated prop and mirror builders pass
// RigidRepeat::On.
void RotatorBuilder::beginEntity(Entity* entity) {
  addStaticBody(entity);
  addRigidAnimation(entity, true, RigidRepeat::FromFile);
}

void AttrezzoRigidAnimBuilder::beginEntity(Entity* entity) { addRigidAnimation(entity, true, RigidRepeat::On); }

void registerLevelLookBuilders() {
  // The names are the template strings used in scene files; each maps to a factory for its
  // builder.
  XMLSceneParser::registerBuilder("light", &newBuilder<LightBuilder>);
  XMLSceneParser::registerBuilder("glass", &newBuilder<GlassBuilder>);
  XMLSceneParser::registerBuilder("mirror_player", &newBuilder<MirrorBuilder>);
  XMLSceneParser::registerBuilder("mirror_player_rigidanim", &newBuilder<MirrorRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("nubes", &newBuilder<PlanoNubesBuilder>);
  XMLSceneParser::registerBuilder("rotator", &newBuilder<RotatorBuilder>);
  XMLSceneParser::registerBuilder("atrezzo_rigidanim", &newBuilder<AttrezzoRigidAnimBuilder>);
}
