#pragma once
// Cube map of the scene with the characters merged in (kind 1): a full render
// keeps the static scene of each face in a face target; incremental updates
// render only the skinned items and lay them over that scene on the cube face.
#include "game/render/CubeMap.h"
#include "game/render/RenderTexture.h"

class BasicPlayerCubeMap : public CubeMap {
 public:
  /// Edge of the face and auxiliary targets in pixels.
  static constexpr int kTargetSize = 768;

  /// Kind 1, dynamic.
  BasicPlayerCubeMap();
  /// Releases the targets.
  ~BasicPlayerCubeMap() override;
  /// Defaults with kind 1, dynamic.
  void resetParameters() override;
  /// Releases the cube texture, the camera and the targets.
  void releaseResources() override;
  /// Cube texture and camera, then six face targets and the auxiliary target.
  void create() override;
  /// Static scene of face i into its face target, the player's characters hidden.
  void renderFaceFull(int face) override;
  /// Skinned items into the auxiliary target, merged over face target i onto cube face i.
  void renderFaceIncremental(int face) override;

  /// Face target i (the scene of that face).
  const RenderTexture& getFaceTarget(int face) const { return faceTargets_[face]; }
  /// The auxiliary target (the characters).
  const RenderTexture& getAuxTarget() const { return aux_; }

 private:
  void merge(int face);

  RenderTexture faceTargets_[kFaces];
  RenderTexture aux_;
};
