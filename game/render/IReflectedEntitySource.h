#pragma once
// What a reflected-entity cube map asks of the controller on its entity (the
// mirror's hidden-entity controller): the mesh that shows its current animation.
// Rendering sits below the controllers, so the controller implements this.
class MeshRenderComp;

class IReflectedEntitySource {
 public:
  virtual ~IReflectedEntitySource() = default;
  /// The mesh component drawn for the current animation, or null.
  virtual MeshRenderComp* getCurrentMeshComp() = 0;
};
