#pragma once
// The look of the cinematic sequences at the curve's strength ("tech_cinematic_intro").
#include "game/postprocess/ScreenFade.h"

class CinematicPostProcess : public ScreenFade {
 public:
  /// 1.6 s until a file sets the duration.
  CinematicPostProcess() : ScreenFade("cinematic_post_process", "cinematic_post_process", 1.6f) {}
  /// Plays over the given duration when it is above 0, else over its own.
  void start(float duration, const Vector3* position, const PostProcessParams* params) override;

 protected:
  void draw(RenderTexture* source, RenderTexture* target, float strength) override;
  /// The game's delta: the look goes with the camera moves of the sequence, which run on it.
  float step() const override;
};
