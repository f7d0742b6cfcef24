#pragma once
// The life symbols on the player's body. The player's life picks how many
// symbols are lit (a table per character from data/gameplay/reload_life_effect);
// a hit makes them all flare and then settle on the new count, and a reload
// makes them glow while the life fills up again. The result goes to the shared
// effect as "player_life_vars": (phase, glow, symbol alpha, second glow), the
// phase being 0 idle, 1 reload, 2 and 3 the two halves of a hit.
#include <string>

#include "game/ai/aicontroller.h"
#include "game/core/Fader.h"
#include "game/core/SerializerWrapper.h"
#include "game/effects/EffectTargets.h"
#include "game/core/TimeCurve.h"

class AIPlayer;
class MeshRenderComp;

class LifeEffect : public aicontroller, public SerializerWrapper, public ILifeLook {
 public:
  static const char* const kFile;  ///< "data/gameplay/reload_life_effect"
  static constexpr int kRows = 9;

  /// One row of a table: the symbol alpha shown while the life fraction is at most life.
  struct Row {
    float alpha = 1.0f;
    float life = 1.0f;
  };

  LifeEffect();
  ~LifeEffect() override;

  /// Joins the per-frame list; adds the four states and enters "idleState".
  void init() override;
  /// Finds po's mesh and the player's controller, reads the settings, joins the properties registry.
  void onSceneLoaded() override;
  /// Moves the fader, runs the state.
  void update() override;

  /// The reload glow, ending with full life.
  void startReloadLife() override;
  /// "player_life_vars".
  void setShaderParams() override;
  /// Hits are told by the life itself: nothing to do.
  void onHit() override {}

  /// The first row at or above the life fraction gives the alpha (and its index into *index);
  /// none: 1 above full life, else 0, and *index is left alone.
  static float symbolAlpha(const Row* table, float lifeFraction, int* index);

  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  /// Writes the durations, the curves and both tables to the file last read (the path is not used).
  void save(const std::string& path) override;

  const float* getLifeVars() const { return lifeVars; }

  Row hunSymbols[kRows];
  Row poSymbols[kRows];
  float lifeVars[4] = {0.0f, 0.7f, 1.0f, 0.0f};
  float lifeFraction = 1.0f;
  int currentIndex = 8;
  int previousIndex = 8;
  Fader fader;
  float reloadLifeDuration = 1.5f;
  TimeCurve reloadLifeGlowIntensity;
  TimeCurve reloadLifeUnactiveGlowIntensity;
  float hitHighAllDuration = 1.0f;
  TimeCurve hitHighAllGlowIntensity;
  float hitFadeOneDuration = 1.0f;
  TimeCurve hitFadeOneGlowIntensity;
  float lastLifeFraction = 1.0f;
  float idleGlow = 0.7f;

 private:
  void idleState();
  void reloadLifeState();
  void hitStateHighAll();
  void hitStateFadeOne();
  void startHit();
  const Row* activeTable() const;
  float playerLife() const;

  MeshRenderComp* poMesh = nullptr;
  AIPlayer* player = nullptr;
  int rowCounter_ = 0;  // the row the next table element of the file fills
};
