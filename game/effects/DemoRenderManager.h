#pragma once
// The render-effect facade: the one object through which gameplay code,
// character controllers and level scripts ("RenderEffects") start visual
// effects without knowing which component draws them. It owns no effect: it
// forwards each request to the post-process effects and the look components
// on the player, the sky and the named entities, finding them at each call
// (or, for the ones used every frame, at each level load). Of its own it keeps
// the characters' appearance time, a one-frame request to re-sort the render
// lists, and the end-of-game credits.
#include <functional>
#include <string>

#include "game/core/Singleton.h"
#include "game/core/Vector3.h"

class BaseTexture;
class BlackFadein;
class EnemyRenderController;
class Event;
class ILifeLook;
class ISmashWave;
class InvisibilityController;
class SkyboxController;

class DemoRenderManager : public Singleton<DemoRenderManager> {
 public:
  /// What ends the credits on the menu's side: queue the menu's commands and let it take
  /// events again (installed by the game; nothing without it).
  using CreditsEndHook = std::function<void()>;

  /// The credits' video entity.
  static const char* const kCreditsEntity;  ///< "creditos"
  /// Seconds after which the credits end.
  static constexpr float kCreditsLength = 22.8f;

  /// Once per level boot: clears the state, makes the credits' entity, listens to "smash" and
  /// "scene_loaded", and hands the frame its effect-parameter step.
  void init();
  /// Level unload: no sort pending, appearance time 0, no component held.
  void reset();
  /// Finds the player's life look, smash wave and black fade and the sky's controller.
  void findPlayerControllers();
  /// Once per frame: appearance time, the credits' end, a requested re-sort.
  void update();
  /// Once per frame before drawing: "appearence_time" and the held components' shader values.
  void setEffectParams();

  // Level scripts ("RenderEffects") and the command cascade.
  /// A radial blur centred on the player (the position given is not used).
  void enableRadialBlur(const Vector3& ignored);
  /// The sky entity's HDR black fade.
  void activateBlackFadeout();
  /// The player's reload-life glow.
  void activateReloadLifeEffect();
  /// The cinematic look, always for 10 s (the duration given is not used).
  void playFadeCinematic(float ignored);
  /// The player's lighting moves to the dark zone's.
  void activateDarkZoneState();
  /// The player's lighting moves back to the default zone's.
  void activateDefautZoneState();
  /// The named character's dark double forms ("<name>_the_other") and its cube map starts.
  void startTheOther(const std::string& name);
  /// The sky entity's HDR white fade-in and the white screen fade.
  void activateWhiteFadein();
  /// Black screen, then the credits' video; after 22.8 s back to the title.
  void playCredits();

  // Character controllers and gameplay.
  /// The next update re-sorts the render lists.
  void requestRenderListSort() { sortRequested_ = true; }
  /// Whether a re-sort waits for the next update.
  bool isRenderListSortRequested() const { return sortRequested_; }
  /// The player was hit: the life look hears of it.
  void notifyPlayerHit();
  /// Po's skin fades out of sight over the seconds given; she casts no shadow meanwhile.
  void startPoInvisibility(float fadeDuration);
  /// Po's skin comes back over the seconds given and casts shadows again.
  void endPoInvisibility(float fadeDuration);
  /// Po's neck balls light one by one over the seconds given, the last ball first.
  void setPoNeckBallsActive(float time);
  /// Po's neck balls go dark.
  void resetPoNeckBalls();
  /// Po is now in play: the appearance starts over, the sky fades to her look over 2 s.
  void onChangeToPo(float ignored = 0.0f);
  /// Hun is now in play: the appearance starts over, the sky fades to his look over 2 s.
  void onChangeToHun(float ignored = 0.0f);
  /// The named guardian's living look comes over the seconds given; nothing without it.
  void fadeInEnemy(const std::string& entityName, float time);
  /// The named guardian turns back to stone over the seconds given; nothing without it.
  void fadeOutEnemy(const std::string& entityName, float time);
  /// The named guardian starts (true) or leaves (false) crumbling out of sight; nothing without it.
  void setEnemyMode(const std::string& entityName, bool on);
  /// Hun's first material gets his own diffuse map "hun_d" back (after a smash's look).
  void restoreHunTexture();

  /// The "smash" event: a displacement ring and the vegetation's wave at the player.
  void onSmash(Event& event);

  /// Installs what ends the credits on the menu's side.
  void setCreditsEndHook(CreditsEndHook hook) { creditsEndHook_ = std::move(hook); }

  float getAppearanceTime() const { return appearanceTime_; }
  bool isCreditsPlaying() const { return creditsPlaying_; }
  const Vector3& getEffectPosition() const { return effectPosition_; }
  SkyboxController* getSkyboxController() const { return skybox_; }

 private:
  // The first InvisibilityController of the entity tagged "po", or null.
  static InvisibilityController* poLook();
  // The first EnemyRenderController of the entity of that name, or null.
  static EnemyRenderController* enemyLook(const std::string& entityName);
  void endCredits();
  void capturePlayerPosition();

  bool sortRequested_ = false;
  float appearanceTime_ = 0.0f;
  SkyboxController* skybox_ = nullptr;
  ISmashWave* radialForces_ = nullptr;
  ILifeLook* lifeEffect_ = nullptr;
  BlackFadein* blackFadein_ = nullptr;
  Vector3 effectPosition_;
  bool creditsPlaying_ = false;
  float creditsStartTime_ = 0.0f;
  CreditsEndHook creditsEndHook_;
  BaseTexture* hunDiffuse_ = nullptr;  // "hun_d", looked up once a level
};
