#pragma once
// A candle: its flame (a particle group) and its light burn or go out a
// moment after a checkpoint's command, each candle after its own random delay
// so a row of them flares up one by one; while burning the light flickers.
#include "game/core/Component.h"

class LightComp;
class ParticleGroupComp;

class CandleComp : public Component {
 public:
  /// Longest delay between a command and the candle's reaction, in seconds.
  static constexpr float kMaxDelay = 1.5f;

  /// Draws the delay (0 to 1.5 s) from the shared integer random generator.
  CandleComp();
  /// Leaves the gameplay list.
  ~CandleComp() override;

  /// Joins the gameplay list.
  void init() override;
  /// Finds the flame and the light on the owner or up its transform parents, and takes
  /// the light's intensity and outer radius as the flicker's full values.
  void onSceneLoaded() override;
  /// One step of the flame: lights or puts out once the delay has run, flickers while burning.
  void update() override;

  /// A command to light, at the current game time.
  void lightUp();
  /// A command to put out, at the current game time.
  void putOut();

  float delay = 0.0f;          ///< Seconds between a command and the reaction.
  float commandTime = -1.0f;   ///< Game time (s) of the last command.
  bool lit = false;            ///< The last command: true light, false put out.
  int flameState = 1;          ///< 1 burning, 0 out.
  float flicker = 1.0f;        ///< Smoothed flicker level of the light (1 = full).
  float baseIntensity = 0.0f;  ///< Light intensity at flicker level 1.
  float baseRadius = 0.0f;     ///< Light outer radius at flicker level 1.
  ParticleGroupComp* fire = nullptr;  ///< The flame; not owned.
  LightComp* light = nullptr;         ///< The candle's light; not owned.

 private:
  float baseMinRadius_ = 0.0f;  // the light's own inner radius, kept inside the flickering outer one
};
