#pragma once
// Cube map of the scene alone (kind 0): the characters "po" and "hun" are kept
// out, and full and incremental faces render the same way.
#include "game/render/CubeMap.h"

class SceneCubeMap : public CubeMap {
 public:
  /// Kind 0, static.
  SceneCubeMap();
  /// Defaults with kind 0, static.
  void resetParameters() override;
  /// Hides "po" and "hun", binds the face and renders the deferred frame into it.
  void renderFaceFull(int face) override;
  /// Same as the full render.
  void renderFaceIncremental(int face) override;
};
