#pragma once
// Creating effects from files: ".fx" text (see EffectSource.h) or ".compfx", our
// precompiled form. A ".compfx" holds the effect text plus, when the driver
// offers a binary format, each program's binary for that driver; binaries that
// the running driver refuses are ignored and the text is compiled instead.
#include <string>

#include "platform/effect/Effect.h"
#include "platform/effect/TextBuffer.h"

class EffectFactory {
 public:
  /// Creates an effect from a file; on failure *errors (when given) gets the reason with the path.
  static HRESULT createFromFile(Device* device, const std::string& path, Effect** out, TextBuffer** errors);
  /// Writes the precompiled form of an effect built from source text (temporary file, then rename).
  static bool writeCompiled(const Effect& effect, const std::string& sourceText, const std::string& renderer,
                            const std::string& path, std::string* error);
};

/// Direct3D extension spelling: macros, include handler, flags and pool are not supported and ignored.
HRESULT D3DXCreateEffectFromFileA(Device* device, const char* path, const void* defines, void* include, DWORD flags,
                                  void* pool, Effect** out, TextBuffer** errors);
