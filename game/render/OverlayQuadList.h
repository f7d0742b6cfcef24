#pragma once
// The quads drawn over the finished frame, after the profiler text and before
// the GUI, with the fixed-function pipeline (not the shared effect).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/render/OverlayQuad.h"

class OverlayQuadList {
 public:
  /// The one list, built on first use.
  static OverlayQuadList& get();
  /// Draws every visible quad in insertion order.
  void render();
  /// Deletes every quad.
  void clear();
  /// Adds (or replaces) a named quad and returns it; drawn after those added before it.
  OverlayQuad* add(const std::string& name, const OverlayQuad& quad);
  /// The quad of a name, or null.
  OverlayQuad* find(const std::string& name);
  /// Number of quads.
  size_t size() const { return quads.size(); }

  std::map<std::string, OverlayQuad*> quadsByName;  ///< quads by name
  std::vector<std::unique_ptr<OverlayQuad>> quads;  ///< owned quads, drawing order
};
