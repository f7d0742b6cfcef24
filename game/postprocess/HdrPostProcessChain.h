#pragma once
// The HDR stage of the post-processing chain. Of its passes only the fog exists so
// far: it fogs the lit frame with the G-buffer's depth before the components run.
// The tone-mapping and god-ray settings are read at boot for the passes to come;
// bright pass, bloom, luminance adaptation, tone mapping and god rays join this class.
#include "game/postprocess/Fog.h"
#include "game/postprocess/GODRaysRenderProperties.h"
#include "game/postprocess/HDRProperties.h"

class RenderTexture;

class HdrPostProcessChain {
 public:
  /// Leaves the properties registry.
  ~HdrPostProcessChain();
  /// Loads the fog (data/render/fog.xml), "hdr" (data/render/hdr.xml) and "god_rays" (data/render/god_rays.xml).
  void init();
  /// Draws source into destination through the chain's passes; false when nothing was drawn
  /// (no effect or no destination), so the caller keeps reading source.
  bool run(RenderTexture* source, RenderTexture* destination);
  /// Forgets the loaded state; the fog is read again at the next init.
  void reset() {}
  /// The scene fog (the skybox controller and the particles blend its colours).
  Fog& getFog() { return fog_; }
  /// The tone-mapping settings.
  HDRProperties& getHdrProperties() { return hdrProperties_; }
  /// The god-ray settings.
  GODRaysRenderProperties& getGodRaysProperties() { return godRaysProperties_; }

 private:
  Fog fog_;
  HDRProperties hdrProperties_;
  GODRaysRenderProperties godRaysProperties_;
  // The registry keeps a reader-writer per record, so a tuning tool can reload and save it.
  HDRProperties::HDRPropertiesSerializer hdrEditor_{&hdrProperties_};
  GODRaysRenderProperties::GODRaysRenderPropertiesSerializer godRaysEditor_{&godRaysProperties_};
};
