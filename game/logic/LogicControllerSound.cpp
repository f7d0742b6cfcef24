// The level script's sound calls: they reach the sound manager by component name.
#include "game/core/ResourceName.h"
#include "game/logic/CascadeText.h"
#include "game/logic/LogicController.h"
#include "game/sound/SoundManager.h"

void LogicController::playSound(const std::string& component, const std::string& sound) {
  // The sound's name is checked before recording, so a rejected name never reaches the cascade or
  // the sound manager.
  if (!acceptResourceName("level script: playSound", sound)) return;
  // The component name is passed on unchecked.
  if (executeOnCascade && !recordCommand(CascadeText("playSound", true).arg(component).arg(sound).str(), 0.0f)) return;
  SoundManager::get().playSound(component, sound);
}

void LogicController::stopSound(const std::string& component, const std::string& sound) {
  if (!acceptResourceName("level script: stopSound", sound)) return;
  if (executeOnCascade && !recordCommand(CascadeText("stopSound", true).arg(component).arg(sound).str(), 0.0f)) return;
  SoundManager::get().stopSound(component, sound);
}

void LogicController::changeBackgroundMusic(const std::string& component, const std::string& music) {
  if (!acceptResourceName("level script: changeBackgroundMusic", music)) return;
  if (executeOnCascade &&
      !recordCommand(CascadeText("changeBackgroundMusic", true).arg(component).arg(music).str(), 0.0f))
    return;
  SoundManager::get().changeBackgroundMusic(component, music);
}

// It is not recorded on the cascade, so it always acts at once.
void LogicController::playSoundEffect(const std::string& effect, bool on) {
  SoundManager& sound = SoundManager::get();
  // When on is false, the reverb is restored whatever the effect is; when on is true, any name
  // other than "cave" or "underwater" changes nothing.
  if (!on)
    sound.restoreReverb();
  else if (effect == "cave")
    sound.setCaveReverb();
  else if (effect == "underwater")
    sound.setUnderwaterReverb();
}
