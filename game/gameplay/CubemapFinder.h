#pragma once
// Gives a reflective mesh the environment it reflects: the nearest captured
// cube map becomes the reflection cube of the mesh's first material. The
// level's cube maps are read only once the scene has loaded, so the search
// repeats every frame until it first succeeds, then never again.
#include "game/core/Component.h"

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

  /// A cube texture was found; the search is over.
  bool isFound() const { return found; }

  int cubeMapType = -1;        ///< Kind searched for; -1 any.
  float searchRadius = 100.0f; ///< Largest Manhattan distance to a capture point.

 private:
  MeshRenderComp* mesh = nullptr;
  Material* material = nullptr;
  TransformComp* transform = nullptr;
  bool found = false;
};
