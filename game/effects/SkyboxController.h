#pragma once
// The sky's controller, on the skybox entity. It turns the sky to the angle of
// its settings file, cross-fades between the two characters' skies (and the
// level's fogs towards the "fog_po" colours) when the player changes character,
// and hands the rain values to the shared effect every frame. It also reads
// the rainy variants of the lighting, god-ray and HDR settings and offers them
// in the properties registry for tuning; nothing applies them yet.
#include <string>

#include "game/core/Component.h"
#include "game/core/Fader.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/Vector3.h"
#include "game/postprocess/Fog.h"
#include "game/postprocess/GODRaysRenderProperties.h"
#include "game/postprocess/HDRProperties.h"
#include "game/render/DefferedRenderProperties.h"

class SkyboxController : public Component, public SerializerWrapper {
 public:
  static const char* const kFile;  ///< "data/gameplay/skybox_controller.xml"

  SkyboxController();
  ~SkyboxController() override;

  /// Stored only (the builder passes 2.0); the cross-fade has its own length.
  void setFadeTime(float seconds) { fadeTime = seconds; }

  /// Reads the settings and the rainy records, registers them, hands the two skies and the
  /// blend to the cube-map manager and joins the per-frame list.
  void init() override;
  /// Captures the level's two fogs (particles and scene) and their colours.
  void onSceneLoaded() override;
  /// Moves the cross-fade, blends the fogs, sets the sky blend and turns the sky.
  void update() override;
  void preRender() override {}

  /// The sky and fogs move to po's look over 2 s, from where they stand.
  void fadeToPo(float ignored = 0.0f);
  /// The sky and fogs move back to hun's look over 2 s, from where they stand.
  void fadeToHun(float ignored = 0.0f);
  /// "sunFactor", "rainCenter" (the rain point in view space), "rainRadius", "rainScaleFactor".
  void setShaderParams();

  /// Reads the "properties" element wherever it stands.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  /// Writes angle and axis to the file last read (the path is not used).
  void save(const std::string& path) override;

  /// The sky blend handed out this frame: 1 hun's sky, 0 po's.
  float getSkyBlend() const { return skyBlend; }

  float fadeTime = 0.0f;
  Fader skyFader;
  float skyBlend = 1.0f;
  Fog* particleFog = nullptr;
  Fog* sceneFog = nullptr;
  Fog particleFogColours;
  Fog sceneFogColours;
  Fog poFog;
  DefferedRenderProperties rainyDeferred;
  GODRaysRenderProperties rainyGodRays;
  HDRProperties rainyHdr;
  Vector3 rotationAxis{0.0f, 1.0f, 0.0f};
  float rotationAngle = 0.0f;
  float sunFactor = 1.0f;
  Vector3 rainOffset;
  float rainRadius = 100.0f;
  float rainScaleFactor = 50.0f;

 private:
  // The rainy records are not serializers themselves: these read and write them for the registry.
  GODRaysRenderProperties::GODRaysRenderPropertiesSerializer rainyGodRaysEditor_{&rainyGodRays};
  HDRProperties::HDRPropertiesSerializer rainyHdrEditor_{&rainyHdr};
};
