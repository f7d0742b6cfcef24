#pragma once
// One thing the menu shows: a picture, a playing video or a particle group,
// placed in the menu's authored resolution and faded by a value of its own.
// Records are copied by value; the objects they point to belong to the
// texture manager, the video player and the particle manager.
#include <string>

#include "game/core/Fader.h"
#include "game/core/Vector3.h"

class Texture;
class Video;
class ParticleGroupComp;

struct MenuResource {
  Texture* texture = nullptr;
  Video* video = nullptr;
  ParticleGroupComp* particleGroup = nullptr;
  std::string name = "resource_noname";
  std::string alias = "resources_noalias";
  int type = 0;  ///< 0 texture, 1 video, other particle group
  Vector3 position{0, 0, 0};
  Vector3 resolution{1280, 768, 0};
  Vector3 offset{0, 0, 0};
  Fader fade = makeFade();
  int chainMode = 0;  ///< 0 none; 1 fade in once the fade-out ends; 2 fade out once the fade-in ends
  float chainDuration = 0.0f;

  /// Finds the object behind the name: texture (language variant first), video or particle group.
  void load(const std::string& language);
  /// Fade duration back to 1 s rising; a video plays again from its start, a group resets.
  void restart();
  /// Stops a particle group; nothing for the other kinds.
  void stop();
  /// Advances the fade by delta seconds and starts a chained phase when its first one ended.
  void update(float delta);

  void fadeInFromZero(float seconds);
  void fadeOutFromOne(float seconds);
  void fadeInThenOut(float in, float out);
  void fadeOutThenIn(float out, float in);

  static Fader makeFade() {
    Fader f;
    f.duration = 1.0f;
    return f;
  }
};
