#pragma once
// What a skinned mesh's animation tells the renderer about where its pose put the mesh: the
// mesh's box is its file's, before the bones move (and often turn) it, so a layer's light
// pass bounds a skinned item by this instead.
class AABB;

class ISkinnedBounds {
 public:
  /// Grows box (world space) around every vertex as the current pose places it; false (box
  /// untouched) when the pose or the mesh is not known well enough to bound it.
  virtual bool growBySkinnedBounds(AABB& box) const = 0;

 protected:
  ~ISkinnedBounds() = default;
};
