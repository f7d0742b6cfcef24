#pragma once
// Parameters and techniques of the shared effect by name, resolved once per
// loaded effect so the passes look up no string per frame, and the full-screen
// draw every post-processing pass shares.
#include <cstdint>

#include "platform/effect/Effect.h"

class RenderTexture;

/// One named parameter or technique of the shared effect, cached until the effect is rebuilt.
class EffectHandle {
 public:
  /// A parameter handle (technique false) or a technique handle by name; the text must outlive it.
  explicit EffectHandle(const char* name, bool technique = false) : name_(name), technique_(technique) {}
  /// The handle in the effect, or null when the effect has no such name (or no effect).
  D3DXHANDLE get(Effect* effect);
  /// The name it resolves.
  const char* name() const { return name_; }

 private:
  const char* name_;
  bool technique_;
  uint64_t serial_ = 0;
  D3DXHANDLE handle_ = nullptr;
};

/// The shared effect the passes draw with (null before the effect is loaded).
Effect* postEffect();
/// Runs every pass of the technique over a full-target quad of width x height pixels
/// into the bound target; nothing when the technique is missing. False when nothing was drawn.
bool drawFullScreen(Effect* effect, D3DXHANDLE technique, int width, int height);
/// The same for the configured screen size.
bool drawFullScreen(Effect* effect, D3DXHANDLE technique);
/// Width and height of the target, or the configured screen size for null (or an empty target).
void targetSizeOf(const RenderTexture* target, int* width, int* height);
/// Begins destination, runs the technique over it at its size and ends it; null destination:
/// the bound target at the screen size. False when nothing was drawn.
bool drawIntoTarget(Effect* effect, D3DXHANDLE technique, RenderTexture* destination);

/// Told of every technique a full-screen draw runs, with its size (a test records a frame's passes).
typedef void (*PassObserver)(D3DXHANDLE technique, int width, int height, void* user);
/// Installs the observer (null removes it).
void setPassObserver(PassObserver observer, void* user);
/// Told after each full-screen draw has been issued (a benchmark times the device per pass).
void setPassEndObserver(PassObserver observer, void* user);
