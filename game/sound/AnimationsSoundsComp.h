#pragma once
// Fires sounds at given times of named animations, from the per-character
// file data/audio/<tag>/params.xml; plays them through the owner's SoundComp.
#include <string>
#include <vector>

#include "game/core/CXMLParser.h"
#include "game/core/Component.h"

class AnimationComp;
class SoundComp;

/// One `audio` element of a character's params.xml.
struct AnimationSound {
  std::string anim;             ///< Core animation (action or cycle).
  std::string sound;            ///< Sound name, from the same folder.
  int type = 0;                 ///< Sound type (see SoundComp).
  float time = 0.0f;            ///< Animation time after which the sound fires.
  float volume = 1.0f;
  float minDistance = 1.0f;
  float maxDistance = 50.0f;
  std::string cancelSound;      ///< Loaded beside a looping record; nothing here plays it.
  int cancelSoundType = 0;
  bool played = false;          ///< Fired during the current run of the animation.
};

/// Every element named `audio`, wherever it stands, is one record.
class XMLAnimationsSoundsParser : public CXMLParser {
 public:
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  std::vector<AnimationSound> sounds;  ///< In file order.
};

class AnimationsSoundsComp : public Component {
 public:
  /// Takes the owner's sound and animation components and reads the tag's file.
  void init() override;
  /// Fires each record's sound once per run of its animation, past its time.
  void update() override;
  /// Leaves the gameplay update list.
  ~AnimationsSoundsComp() override;

  /// The records read at init.
  const std::vector<AnimationSound>& getSounds() const { return sounds_; }
  /// Where the tag folders are read ("data/audio/" unless a test says otherwise).
  static void setAudioFolder(const std::string& folder);

 private:
  SoundComp* soundComp_ = nullptr;
  AnimationComp* animationComp_ = nullptr;
  std::string tag_;
  std::vector<AnimationSound> sounds_;
};
