#pragma once
// The HDR stage of the post-processing chain. Of its members only the fog exists so
// far: its pass fogs the lit frame with the G-buffer's depth before the components
// run. Bright pass, bloom, luminance adaptation, tone mapping and the other members
// join this class.
#include "game/postprocess/Fog.h"

class RenderTexture;

class HdrPostProcessChain {
 public:
  /// Loads the fog (data/render/fog.xml).
  void init();
  /// Draws source into destination through the chain's passes; false when nothing was drawn
  /// (no effect or no destination), so the caller keeps reading source.
  bool run(RenderTexture* source, RenderTexture* destination);
  /// Forgets the loaded state; the fog is read again at the next init.
  void reset() {}
  /// The scene fog (the skybox controller and the particles blend its colours).
  Fog& getFog() { return fog_; }

 private:
  Fog fog_;
};
