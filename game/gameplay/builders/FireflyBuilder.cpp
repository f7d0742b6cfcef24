/*
 * Gives each firefly entity its AI controller, a self-playing glow and a sound component named
 * after the entity. The registered factory makes a new FireflyBuilder on each call.
 */
#include "game/gameplay/builders/FireflyBuilder.h"

#include <memory>

#include "game/ai/AIFirefly.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/sound/SoundComp.h"

void FireflyBuilder::beginEntity(Entity* entity) {
  entity->addComponent(new AIFirefly);
  ParticleGroupComp* glow = new ParticleGroupComp;
  glow->loadGroup("firefly_test");
  glow->setAutoPlay(true);
  entity->addComponent(glow);
  SoundComp* sounds = new SoundComp(entity->getName() + "_sounds");
  // Type 2: a looping positional sound.
  sounds->addSound("fireflies", 2, "data/audio/", false);
  entity->addComponent(sounds);
}

void registerFireflyBuilder() {
  XMLSceneParser::registerBuilder("firefly", [] { return std::unique_ptr<EntityBuilder>(new FireflyBuilder); });
}
