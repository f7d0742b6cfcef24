#pragma once
// The scene templates that place the level's sounds, and the sound kit of a
// walking character for the characters' builders.
#include <string>

#include "game/core/EntityBuilder.h"

class SoundComp;

/// "sound": a looping positional sound named by the obj's `sound` attribute, playing from the start.
class SoundBuilder : public EntityBuilder {
 public:
  void onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) override;
};

/// "wind_sound": the six wind sounds and the component that keeps two of them playing.
class WindSoundBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// "background_sound": the level's music bank, "background_music".
class BackgroundMusicBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "wf_sound_particle": a waterfall that starts when the player comes near; no physics.
class WaterfallNonActiveBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// "smash_sound": static ground that crackles at the first smash on its platform.
class SmashCrackleSoundBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void endEntity(Entity* entity) override;
};

/// A character's sounds: a SoundComp "<tag>Sounds" holding <tag>_left1..3, <tag>_right1..3 and
/// <tag>_reposition from data/audio/steps/<tag>/, then a StepsSoundComp and an AnimationsSoundsComp.
/// Returns the SoundComp, for the character's further sounds.
SoundComp* addCharacterSounds(Entity* entity, const std::string& tag);

/// Registers the templates above with the scene parser. Safe to call more than once.
void registerSoundBuilders();
