/*
 * Registers the builder for the wisps controller and the component templates for level-wide
 * controllers. "eventMonitor" is registered with an empty list of component factories.
 */
#include "game/gameplay/builders/LevelControlBuilders.h"

#include <memory>

#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/GameHandler.h"
#include "game/gameplay/MaskManager.h"
#include "game/gameplay/WispsComp.h"
#include "game/sound/FlashEyesSoundManager.h"
#include "game/sound/SoundComp.h"

void WispsControllerBuilder::endEntity(Entity* entity) {
  entity->setTag("wispsController");
  // WispsComp looks up this entity's SoundComp in its init and plays "fadeout_shadow" from it on
  // each fade-out.
  entity->addComponent(new WispsComp);
  SoundComp* sound = new SoundComp("WispsSoundController");
  sound->addSound("fadeout_shadow", 0, "data/audio/", false);
  entity->addComponent(sound);
}

void registerLevelControlBuilders() {
  XMLSceneParser::registerBuilder("wisps", [] { return std::unique_ptr<EntityBuilder>(new WispsControllerBuilder); });
  XMLSceneParser::registerComponentTemplate("eventMonitor", {});
  XMLSceneParser::registerComponentTemplate(
      "mask_manager", {[]() -> Component* { return new MaskManager; },
                       []() -> Component* { return new FlashEyesSoundManager("maskManagerSound"); }});
  XMLSceneParser::registerComponentTemplate("game_handler", {[]() -> Component* { return new GameHandler; }});
}
