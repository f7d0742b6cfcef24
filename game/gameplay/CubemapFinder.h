#pragma once
// Gives a reflective mesh the environment it reflects: the nearest captured
// cube map becomes the reflection cube of the mesh's first material. The
// level's cube maps are read only once the scene has loaded, so the search
// repeats every frame until it first succeeds, then never again.
//
// As a mirror's pre-render step it also tells the mirror's shader where the
// cube map was captured: a cube map of the figure that follows the player,
// captured behind the glass, is looked up through an upright cylinder around
// the capture point that passes through the player, so the figure shows where
// the player's mirror image is. Any other cube map is looked up plainly.
#include "game/core/Component.h"
#include "game/core/Vector3.h"

class Material;
class MeshRenderComp;
class TransformComp;

class CubemapFinder : public Component {
 public:
  ~CubemapFinder() override;
  /// Takes the owner's mesh, its first material and its transform; joins the per-frame list.
  void init() override;
  /// Until found: the nearest cube texture within searchRadius of the owner becomes the
  /// material's reflection cube, and the material is named after the owner (an id of its own).
  void update() override;
  /// Sets "reflection_capture_pos" and "reflection_proxy_radius" (0 before a find, and for a
  /// cube map that holds no figure of the player) on the shared effect.
  void preRender() override;

  /// A cube texture was found; the search is over.
  bool isFound() const { return found; }

  int cubeMapType = -1;        ///< Kind searched for; -1 any.
  float searchRadius = 100.0f; ///< Largest Manhattan distance to a capture point.

 private:
  MeshRenderComp* mesh = nullptr;
  Material* material = nullptr;
  TransformComp* transform = nullptr;
  bool found = false;
  Vector3 capturePoint;         ///< Where the found cube map was captured.
  bool reflectsFigure = false;  ///< The found cube map holds the figure standing at the player.
};
