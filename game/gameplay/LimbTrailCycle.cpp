/*
 * Runs a looping strike-and-trail cycle and builds it from scene data. The builder attaches a
 * LimbTrailCycle to each "limb_trails" entity and fills its fields from the "trail" element. The
 * cycle then runs once per frame from the gameplay list. At each strike it turns the trail on
 * through the gameplay helper, and it turns the trail off onTime seconds later.
 */
#include "game/gameplay/LimbTrailCycle.h"

#include <memory>

#include "game/ai/AttacksComp.h"
#include "game/animation/AnimationComp.h"
#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/GameplayHelper.h"
#include "game/gameplay/GameplayManager.h"

LimbTrailCycle::~LimbTrailCycle() { GameplayManager::get().removeComponent(this); }

void LimbTrailCycle::init() {
  // Starting the timer at period makes the first update reach period, so the first strike happens
  // at once.
  timer_ = period;
  on_ = false;
  GameplayManager::get().addComponent(this);
}

void LimbTrailCycle::update() {
  timer_ += GameTimer::get().delta;
  // With period 3 and onTime 1, the trail goes off one second after each strike. If onTime exceeds
  // period this never fires before the timer resets, and the trail stays on.
  if (on_ && timer_ >= onTime) {
    GameplayHelper::get().setTail(false, tailName, character, bone);
    on_ = false;
  }
  if (timer_ < period) return;
  timer_ = 0.0f;
  EntityManager& entities = EntityManager::get();
  Entity* body = entities.getEntityByName(character);
  // The character may be given as a name or a tag, and the name is tried first.
  if (body == nullptr) body = entities.getEntityByTag(character);
  AnimationComp* animation = body ? body->findComponent<AnimationComp>() : nullptr;
  if (animation != nullptr && !action.empty()) animation->playAction(action, true);
  GameplayHelper::get().setTail(true, tailName, character, bone);
  on_ = true;
}

void LimbTrailsBuilder::beginEntity(Entity* entity) { entity->addComponent(new LimbTrailCycle); }

void LimbTrailsBuilder::onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) {
  EntityBuilder::onElement(entity, elem, atts);
  if (elem != "trail" || entity == nullptr) return;
  LimbTrailCycle* cycle = entity->getComponent<LimbTrailCycle>();
  if (cycle == nullptr) return;
  // Each attribute defaults to the field's current value, so a missing attribute leaves that field
  // as it was.
  cycle->tailName = atts.getString("name", cycle->tailName);
  cycle->character = atts.getString("entity", cycle->character);
  cycle->bone = atts.getString("bone", cycle->bone);
  cycle->action = atts.getString("action", cycle->action);
  cycle->period = atts.getFloat("period", cycle->period);
  cycle->onTime = atts.getFloat("on", cycle->onTime);
}

void registerTrailBuilders() {
  XMLSceneParser::registerBuilder("limb_trails", [] { return std::unique_ptr<EntityBuilder>(new LimbTrailsBuilder); });
  // The characters' strikes lay their limb trails through the helper.
  AttacksComp::setTrailSwitch(&GameplayHelper::switchLimbTrail);
}
