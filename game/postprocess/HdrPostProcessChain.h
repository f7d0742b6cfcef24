#pragma once
// The HDR stage of the post-processing chain: turns the lit high-dynamic-range frame
// into the displayable picture. In one run it lays the soft shadows, the ambient
// occlusion and the fog over the lit frame into its working copy, draws the particles
// and trails into that copy (the forward steps of the render manager) around the depth
// of field, extracts and blooms the bright parts, measures the scene's luminance
// (64 -> 16 -> 4 -> 1) and adapts to it over time, and tone-maps through the film curve
// with bloom, god rays and vignetting into the target. What is soft is drawn smaller:
// the shadow picture and the bright pass at half size, the depth of field's blur at a
// quarter (laid over the copy by one blended pass), the god rays at half and a quarter.
#include "game/postprocess/Bloom.h"
#include "game/postprocess/DOF.h"
#include "game/postprocess/Fog.h"
#include "game/postprocess/GodRays.h"
#include "game/postprocess/HDRProperties.h"
#include "game/postprocess/SSAO.h"
#include "game/postprocess/Shadows.h"
#include "game/postprocess/Vigneting.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderTexture.h"

class Texture;

class HdrPostProcessChain {
 public:
  /// Leaves the properties registry.
  ~HdrPostProcessChain();
  /// Level boot: every target at the configured screen size, the adapted luminance at 0.5333
  /// until the first measurement, which is taken as it is, the members' settings files,
  /// "debugHDR", "hdr" (data/render/hdr.xml).
  void init();
  /// Draws source into destination through the stage's passes; false when nothing was drawn
  /// (no effect, no targets or no destination), so the caller keeps reading source.
  bool run(RenderTexture* source, RenderTexture* destination);
  /// Level unload: releases every target and clears the loaded flags.
  void reset();
  /// This frame's ambient occlusion from the bound G-buffer (the deferred renderer asks for it).
  void generateAmbientOcclusion();

  /// The scene fog (the skybox controller and the particles blend its colours).
  Fog& getFog() { return fog; }
  /// The tone-mapping settings.
  HDRProperties& getHdrProperties() { return hdrProperties; }
  /// The god-ray settings.
  GODRaysRenderProperties& getGodRaysProperties() { return godRays.properties; }
  /// The shadow composition.
  Shadows& getShadows() { return shadows; }
  /// The ambient occlusion.
  SSAO& getSsao() { return ssao; }
  /// The bloom.
  Bloom& getBloom() { return bloom; }
  /// The depth of field.
  DOF& getDof() { return dof; }
  /// The god rays.
  GodRays& getGodRays() { return godRays; }
  /// The vignetting.
  Vigneting& getVigneting() { return vigneting; }
  /// Luminance target i: side 4^i (0 is the 1x1 measurement).
  RenderTexture& getLuminance(int i) { return luminance[i]; }
  /// Last frame's adapted luminance (1x1).
  RenderTexture* getAdaptedPrevious() { return adaptedPrevious; }
  /// This frame's adapted luminance (1x1).
  RenderTexture* getAdaptedCurrent() { return adaptedCurrent; }
  /// The pre-forward pass's output, the stage's working picture.
  RenderTexture& getSceneCopy() { return sceneCopy; }
  /// The bright pass's output.
  RenderTexture& getBrightTarget() { return brightTarget; }
  /// The quarter-size picture the luminance is measured on.
  RenderTexture& getLumSource() { return lumSource; }

  bool debugHDR = false;  ///< script switch "debugHDR"; nothing reads it

 private:
  void setViewParams();
  void preForward(RenderTexture* source);
  void drawForward(RenderManager::ForwardPhase first, RenderManager::ForwardPhase last, bool clearStencil);
  void brightPass(RenderTexture* source, RenderTexture* destination);
  void measureLuminance();
  void adapt();
  void finalPass(RenderTexture* source, RenderTexture* destination, RenderTexture* bloomPicture);
  Texture* filmLut();

  RenderTexture* current = nullptr;
  RenderTexture luminance[4];
  RenderTexture adapted[2];
  RenderTexture* adaptedPrevious = nullptr;
  RenderTexture* adaptedCurrent = nullptr;
  RenderTexture sceneCopy;
  RenderTexture brightTarget;
  RenderTexture lumSource;
  HDRProperties hdrProperties;
  // The registry keeps a reader-writer per record, so a tuning tool can reload and save it.
  HDRProperties::HDRPropertiesSerializer hdrEditor{&hdrProperties};
  Shadows shadows;
  SSAO ssao;
  Fog fog;
  GodRays godRays;
  Bloom bloom;
  Vigneting vigneting;
  DOF dof;
  Texture* lut = nullptr;
  unsigned lutReleaseCount = ~0u;
  bool adaptationStarted = false;  // a measurement was adapted to since init
};
