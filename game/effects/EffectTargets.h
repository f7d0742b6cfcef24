#pragma once
// What the render-effect facade asks of the look components that sit above it
// (they are state machines of the AI layer or gameplay components): the
// facade finds them on their entities by these interfaces and never by their
// classes.
#include "game/core/Vector3.h"

/// The player's life symbols.
class ILifeLook {
 public:
  virtual ~ILifeLook() = default;
  /// The reload glow, ending with full life.
  virtual void startReloadLife() = 0;
  /// "player_life_vars".
  virtual void setShaderParams() = 0;
  /// The player was hit.
  virtual void onHit() = 0;
};

/// The scripted tone-mapping fades of the sky's entity.
class IHdrFades {
 public:
  virtual ~IHdrFades() = default;
  virtual void startWhiteFadein() = 0;
  virtual void startBlackFadein() = 0;
};

/// The lighting zones of the player's entity.
class IHdrZones {
 public:
  virtual ~IHdrZones() = default;
  virtual void enterDarkZone() = 0;
  virtual void enterDefaultZone() = 0;
};

/// The shock wave of the player's smash through the vegetation.
class ISmashWave {
 public:
  virtual ~ISmashWave() = default;
  /// Starts a wave centred at the position.
  virtual void startSmash(const Vector3& position) = 0;
  /// "radialForce".
  virtual void setEffectParams() = 0;
};
