/*
 * Reads a character's animation-sound records once at init and, on each gameplay update, fires
 * each record's sound when its animation runs past the record's time. init takes the owner's
 * SoundComp and AnimationComp, parses audioFolder() + tag + "/params.xml" into records, loads
 * every sound through the SoundComp and then joins the GameplayManager list. update keeps a played
 * flag per record and clears it again once that animation is neither a running action nor an
 * active cycle. setAudioFolder changes the one shared folder that later inits read.
 */
#include "game/sound/AnimationsSoundsComp.h"

#include "game/animation/AnimationComp.h"
#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/GameplayManager.h"
#include "game/sound/SoundComp.h"

namespace {
// A function-local static, so a folder set before any init is the one every later init reads.
std::string& audioFolder() {
  static std::string folder = "data/audio/";
  return folder;
}
}  // namespace

void AnimationsSoundsComp::setAudioFolder(const std::string& folder) { audioFolder() = folder; }

// A missing attribute takes the default written beside it.
void XMLAnimationsSoundsParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "audio") return;
  AnimationSound s;
  s.anim = atts.getString("anim", "");
  s.sound = atts.getString("sound", "");
  s.type = atts.getInt("type", 0);
  s.time = atts.getFloat("time", 0.0f);
  s.volume = atts.getFloat("volume", 1.0f);
  s.minDistance = atts.getFloat("min_distance", 1.0f);
  s.maxDistance = atts.getFloat("max_distance", 50.0f);
  s.cancelSound = atts.getString("cancel_sound", "");
  s.cancelSoundType = atts.getInt("cancel_sound_type", 0);
  sounds.push_back(s);
}

AnimationsSoundsComp::~AnimationsSoundsComp() { GameplayManager::get().removeComponent(this); }

// When the owner lacks either component the method returns before reading the file, and the
// component never joins the gameplay list.
void AnimationsSoundsComp::init() {
  if (owner_ == nullptr) return;
  soundComp_ = owner_->getComponent<SoundComp>();
  animationComp_ = owner_->getComponent<AnimationComp>();
  tag_ = owner_->getTag();
  // Without both there is nothing to listen to or to play through.
  if (soundComp_ == nullptr || animationComp_ == nullptr) return;
  const std::string folder = audioFolder() + tag_ + "/";
  XMLAnimationsSoundsParser parser;
  // A missing file leaves no records.
  parser.xmlParseFileReporting(folder + "params.xml", "the sounds read before the fault are played");
  sounds_ = parser.sounds;
  for (const AnimationSound& s : sounds_) {
    // Each sound is loaded from the tag's own folder.
    soundComp_->loadSound(s.sound, s.type, false, s.minDistance, s.maxDistance, folder);
    // Only a type-2 record with a cancel sound named adds that second sound.
    if (s.type == 2 && !s.cancelSound.empty()) soundComp_->addSound(s.cancelSound, s.cancelSoundType, folder, false);
  }
  GameplayManager::get().addComponent(this);
}

void AnimationsSoundsComp::update() {
  if (soundComp_ == nullptr || animationComp_ == nullptr) return;
  for (AnimationSound& s : sounds_) {
    const float t = animationComp_->getAnimationTime(s.anim);
    // The test is strict: for a time of 0.5, an update at 0.5 does not fire, and the next one at
    // 0.6 does.
    if (!s.played && s.time < t) {
      // Any earlier play of the same name is stopped first.
      soundComp_->stopSound(s.sound);
      soundComp_->play(s.sound, s.volume, false);
      s.played = true;
    } else if (s.played) {
      // While the animation still runs, the flag stays set, so the sound fires once per run; after
      // that the record rearms, and a type-2 sound is stopped.
      if (animationComp_->isActionRunning(s.anim) || animationComp_->isCycleActive(s.anim)) continue;
      s.played = false;
      if (s.type == 2) soundComp_->stopSound(s.sound);
    }
  }
}
