#pragma once
// A colour target as the deferred renderer uses it: the texture and its level-0
// surface. Stands in for the render-texture type until the two meet.
class Surface;
class Texture;

struct DeferredTarget {
  Texture* texture = nullptr;  ///< Sampled by later passes.
  Surface* surface = nullptr;  ///< Bound as a render target.
};
