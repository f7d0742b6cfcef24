/*
 * Scene builders that give entities their sound components, along with particles or physics for
 * some, and a helper that fits a character with its step and animation sounds.
 * registerSoundBuilders maps each scene tag name to a factory that returns a fresh builder of that
 * type. Each builder acts in beginEntity, onElement or endEntity, makes components with new and
 * hands them to the entity through addComponent.
 */
#include "game/sound/SoundBuilders.h"

#include <memory>

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/XMLSceneParser.h"
#include "game/physics/ColliderComp.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/physics/DynamicRigidbodyComp.h"
#include "game/sound/AnimationsSoundsComp.h"
#include "game/sound/SmashSoundHandler.h"
#include "game/sound/SoundComp.h"
#include "game/sound/StepsSoundComp.h"
#include "game/sound/WaterfallByDistanceComp.h"
#include "game/sound/WindSoundComp.h"

namespace {

// One factory per builder type; its address is what registerBuilder receives.
template <class T>
std::unique_ptr<EntityBuilder> make() {
  return std::unique_ptr<EntityBuilder>(new T);
}

}  // namespace

void SoundBuilder::onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) {
  // The base handling runs first, then only an "obj" element on an entity adds a sound.
  EntityBuilder::onElement(entity, elem, atts);
  if (entity == nullptr || elem != "obj") return;
  // Each "obj" element adds another SoundComp with the same name, entity name plus "_sound".
  SoundComp* sound = new SoundComp(entity->getName() + "_sound");
  sound->addSound(atts.getString("sound", ""), 2, "data/audio/", true);
  entity->addComponent(sound);
}

void WindSoundBuilder::endEntity(Entity* entity) {
  SoundComp* sound = new SoundComp("windSounds");
  // Adds wind1 to wind6 as type 3 from the wind folder.
  for (int i = 1; i <= 6; ++i) sound->addSound("wind" + std::to_string(i), 3, "data/audio/wind/", false);
  entity->addComponent(sound);
  entity->addComponent(new WindSoundComp);
}

void BackgroundMusicBuilder::beginEntity(Entity* entity) {
  // Six type-4 soundtrack pieces and three type-1 pieces; two of the type-1 pieces come from the
  // cinematics folder.
  static const struct {
    const char* name;
    int type;
    const char* folder;
  } kBank[] = {
      {"ambient", 4, "data/audio/soundtrack/"},         {"ambient2", 4, "data/audio/soundtrack/"},
      {"warMelody", 4, "data/audio/soundtrack/"},       {"ascension", 4, "data/audio/soundtrack/"},
      {"ambient_dark2", 4, "data/audio/soundtrack/"},   {"AscensionComplete", 4, "data/audio/soundtrack/"},
      {"camera_combat", 1, "data/audio/cinematics/"},   {"combat_end", 1, "data/audio/soundtrack/"},
      {"camera_panoramic", 1, "data/audio/cinematics/"},
  };
  SoundComp* sound = new SoundComp("background_music");
  for (const auto& s : kBank) sound->addSound(s.name, s.type, s.folder, false);
  entity->addComponent(sound);
}

// The tag is set at the start, before any component is added.
void WaterfallNonActiveBuilder::beginEntity(Entity* entity) { entity->setTag("trigger_waterfall"); }

void WaterfallNonActiveBuilder::endEntity(Entity* entity) {
  SoundComp* sound = new SoundComp(entity->getName() + "_sounds");
  sound->addSound("waterfall", 2, "data/audio/", false);
  // The sound is placed 11 units below the entity.
  sound->setOffset(Vector3(0.0f, -11.0f, 0.0f));
  entity->addComponent(sound);
  // The falling water: loaded, but still until the player comes near.
  ParticleGroupComp* water = new ParticleGroupComp;
  water->loadGroup("waterfall_vertical");
  water->isMobile = true;
  // Autoplay is turned off and the group is stopped, so the particles stay still until
  // WaterfallByDistanceComp acts on them.
  water->setAutoPlay(false);
  water->stop();
  entity->addComponent(water);
  entity->addComponent(new WaterfallByDistanceComp);
}

void SmashCrackleSoundBuilder::beginEntity(Entity* entity) {
  // The terrain's: a collider and a body of mass 0.
  entity->addComponent(new ColliderComp);
  DynamicRigidbodyComp* body = new DynamicRigidbodyComp;
  // A mass of 0 is given to the body.
  body->mass = 0.0f;
  entity->addComponent(body);
}

void SmashCrackleSoundBuilder::endEntity(Entity* entity) {
  // The handler looks up its SoundComp only when a smash comes, so adding the SoundComp after it
  // still works.
  entity->addComponent(new SmashSoundHandler);
  SoundComp* sound = new SoundComp(entity->getName() + "_sounds");
  sound->addSound("crackle", 1, "data/audio/", false);
  sound->setOffset(Vector3(0.0f, 1.0f, 0.0f));
  entity->addComponent(sound);
}

SoundComp* addCharacterSounds(Entity* entity, const std::string& tag) {
  SoundComp* sound = new SoundComp(tag + "Sounds");
  const std::string folder = "data/audio/steps/" + tag + "/";
  // For the tag "player", this gives player_left1 to player_left3 and player_right1 to
  // player_right3 from data/audio/steps/player/.
  for (const char* side : {"_left", "_right"})
    for (int i = 1; i <= 3; ++i) sound->addSound(tag + side + std::to_string(i), 0, folder, false);
  sound->addSound(tag + "_reposition", 0, folder, false);
  entity->addComponent(sound);
  entity->addComponent(new StepsSoundComp);
  // AnimationsSoundsComp needs the SoundComp added here and an AnimationComp on the same entity;
  // without either, its init reads nothing.
  entity->addComponent(new AnimationsSoundsComp);
  return sound;
}

void registerSoundBuilders() {
  // The first argument of each call is the tag name that the scene file uses to select the
  // builder.
  XMLSceneParser::registerBuilder("sound", &make<SoundBuilder>);
  XMLSceneParser::registerBuilder("wind_sound", &make<WindSoundBuilder>);
  XMLSceneParser::registerBuilder("background_sound", &make<BackgroundMusicBuilder>);
  XMLSceneParser::registerBuilder("wf_sound_particle", &make<WaterfallNonActiveBuilder>);
  XMLSceneParser::registerBuilder("smash_sound", &make<SmashCrackleSoundBuilder>);
}
