#pragma once
// Two state machines that change live rendering settings over time instead of
// drawing: on the sky's entity, the scripted tone-mapping fades (a white
// fade-in that lifts the middle grey along a curve, a black fade that offsets
// the luminance scale); on the player's, the move of four lighting settings
// towards a zone's values when the level says the player entered one (and the
// god rays' strength once the panorama is first reached). Both restore or
// reach their targets exactly at the end.
#include <string>

#include "game/ai/aicontroller.h"
#include "game/core/Fader.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"
#include "game/effects/EffectTargets.h"

class Event;
struct HDRProperties;

class HDREffectsController : public aicontroller, public SerializerWrapper, public IHdrFades {
 public:
  static const char* const kFile;  ///< "data/gameplay/hdr_controller.xml"

  HDREffectsController();
  ~HDREffectsController() override;

  /// Joins the per-frame list, captures the HDR record's luminance scale and middle grey,
  /// registers as "HDRController", reads the settings, enters "idleState".
  void init() override;
  void registerStates() override;
  /// Runs the state.
  void update() override;

  /// The middle grey rises by its curve over fadeinDuration, then returns.
  void startWhiteFadein() override;
  /// The luminance scale moves by its curve over blackFadeDuration, then returns.
  void startBlackFadein() override;

  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  void save(const std::string& path) override;

  Fader fader;
  float fadeinDuration = 2.0f;
  TimeCurve middleGrayOffset;
  float blackFadeDuration = 10.0f;
  TimeCurve scaleLumOffset;
  float baseScaleLum = 0.0f;
  float baseMiddleGray = 0.0f;

 private:
  void idleState() {}
  void updateWhiteFadeinState();
  void updateBlackFadeinState();
  bool restoreWhenDone();

  HDRProperties* hdr_ = nullptr;
};

class HDRSceneController : public aicontroller, public SerializerWrapper, public IHdrZones {
 public:
  static const char* const kFile;  ///< "data/gameplay/HDRSceneController.xml"

  /// A zone's lighting: how long the move takes and the four targets.
  struct Zone {
    float duration = 1.0f;
    float minShadowIntensity = 0.0f;
    float minSunLightIntensity = 0.0f;
    float maxSunLightIntensity = 1.0f;
    float minLuminance = 0.0127f;
  };

  HDRSceneController();
  ~HDRSceneController() override;

  /// Reads the settings, enters "idleState", registers as "HDRSceneController", listens to
  /// "trigger_first_enter", joins the per-frame list.
  void init() override;
  void registerStates() override;
  /// The default zone takes the level's live values (its duration stays the file's).
  void onSceneLoaded() override;
  /// Moves the fader, runs the state.
  void update() override;

  void enterDarkZone() override;
  void enterDefaultZone() override;
  /// Registered, but no call of the game enters it.
  void enterBrightZone();

  void onTriggerFirstEnter(Event& event);

  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  void save(const std::string& path) override;

  Zone dark, defaultZone, bright;
  Fader zoneFader;

 private:
  void idleState() {}
  void darkZonaState() { blendTowards(dark); }
  void defaultZoneState() { blendTowards(defaultZone); }
  void brigthZoneState() { blendTowards(bright); }
  void blendTowards(const Zone& zone);
  void enter(const Zone& zone, const char* state);
};
