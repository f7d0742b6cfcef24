#pragma once
// A character's dark double ("<character>_the_other"): hidden until started,
// then it forms along its visibility curve out of a mask texture, lit from the
// side that faces the player. Its values go to the shared effect just before
// its mesh is drawn.
#include <string>

#include "game/core/Component.h"
#include "game/core/Fader.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"
#include "game/core/Vector3.h"
#include "game/render/IRenderCallback.h"

class BaseTexture;
class MeshRenderComp;

class TheOtherRenderController : public Component, public SerializerWrapper, public IRenderCallback {
 public:
  static const char* const kFile;  ///< "data/gameplay/TheOtherRenderController.xml"

  TheOtherRenderController();
  ~TheOtherRenderController() override;

  /// The mask texture's name ("po_mask" for po's double, "hun_mask" for hun's).
  void setMaskName(const std::string& name) { maskName = name; }
  /// Takes the mesh, becomes its pre-render step, hides it, reads the settings, joins the
  /// per-frame list and the properties registry.
  void init() override;
  /// Shows the mesh and fades it in from nothing over fadeDuration.
  void start();
  /// Moves the fade and the visibility curve.
  void update() override;
  /// The mask, the normal towards the player and the fade; the see-through technique while fading.
  void preRender() override;
  void applyShaderParams() override { preRender(); }

  /// Reads the "weights" element wherever it stands.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  /// Writes the fade duration and the curve to the file last read (the path is not used).
  void save(const std::string& path) override;

  /// The horizontal unit direction from the double to the player (zero straight above it).
  Vector3 fakeNormal() const;

  Fader fader;
  std::string maskName = "po_mask";
  float fadeDuration = 5.0f;
  TimeCurve visiblity;

 private:
  MeshRenderComp* mesh_ = nullptr;
  BaseTexture* mask_ = nullptr;  // looked up at init: the texture manager keeps it for the level
};
