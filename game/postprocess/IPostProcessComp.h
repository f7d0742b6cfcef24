#pragma once
// Base of every full-screen effect of the post-processing chain: a component
// that draws one pass from a source picture into the target the chain has bound,
// and that can be started (with a duration, a world position and a parameter map)
// and stopped by name through the post-process manager.
#include <map>
#include <string>

#include "game/core/Component.h"

class RenderTexture;
struct Vector3;

/// Named values handed to a start; no effect reads them yet.
typedef std::map<std::string, float> PostProcessParams;

class IPostProcessComp : public Component {
 public:
  /// Forgets itself in the post-process manager so no pass calls a deleted effect.
  ~IPostProcessComp() override;
  /// Registers with the post-process manager under the owner entity's name.
  void init() override;
  using Component::render;
  /// Draws one pass reading source into the bound target (target, when given, only tells its size);
  /// true when it wrote output.
  virtual bool render(RenderTexture* source, RenderTexture* target) = 0;
  /// Activates; the arguments are for the kinds that use them.
  virtual void start(float duration, const Vector3* position, const PostProcessParams* params);
  /// Deactivates.
  virtual void stop();
};
