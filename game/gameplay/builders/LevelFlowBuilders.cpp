/*
 * Registers builders for the victory condition and the candles, each adding its components in
 * beginEntity, and a component template for checkpoints.
 */
#include "game/gameplay/builders/LevelFlowBuilders.h"

#include <memory>

#include "game/ai/DemoSceneVictoryCondComp.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/CandleComp.h"
#include "game/gameplay/CheckpointComp.h"
#include "game/particles/ParticleGroupComp.h"

void VictoryConditionBuilder::beginEntity(Entity* entity) {
  entity->addComponent(new DemoSceneVictoryCondComp);
  entity->setTag("victoryCondition");
}

void CandleBuilder::beginEntity(Entity* entity) {
  entity->setTag("candle");
  entity->addComponent(new CandleComp);
  ParticleGroupComp* fire = new ParticleGroupComp;
  fire->loadGroup("fire");
  // If the entity refuses the particle group, it is deleted here instead of being left without an
  // owner.
  if (!entity->addComponent(fire)) delete fire;
}

void registerLevelFlowBuilders() {
  XMLSceneParser::registerBuilder("victory_condition",
                                  [] { return std::unique_ptr<EntityBuilder>(new VictoryConditionBuilder); });
  XMLSceneParser::registerBuilder("candle", [] { return std::unique_ptr<EntityBuilder>(new CandleBuilder); });
  // A component template, not a builder: a single factory that makes a CheckpointComp.
  XMLSceneParser::registerComponentTemplate("checkpoint", {[]() -> Component* { return new CheckpointComp; }});
}
