#pragma once
// Creating effects from files: ".fx" text (see EffectSource.h) or ".compfx", our
// precompiled form. A ".compfx" holds the effect text plus, when the driver
// offers a binary format, each program's binary for that driver; binaries that
// the running driver refuses are ignored and the text is compiled instead. Its
// includes are read when it is loaded, and its binaries are used only with the
// expanded text they were built from: a changed included file is compiled.
#include <string>
#include <utility>
#include <vector>

#include "platform/effect/Effect.h"
#include "platform/effect/EffectSource.h"
#include "platform/effect/TextBuffer.h"

class EffectFactory {
 public:
  /// What a file holds before anything reaches the driver: the parsed effect and,
  /// from a ".compfx", the driver it was written for and that driver's program binaries.
  /// Where a line of the expanded text came from: an index into the files read and a line there.
  struct LineOrigin {
    size_t file;
    int line;
  };
  struct Prepared {
    EffectSource source;
    bool compiled = false;
    std::string renderer;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> binaries;
    std::vector<std::string> files;  // the file itself, then its includes in the order read
    std::vector<LineOrigin> origins;  // one per line of the expanded text
    /// "file:line: what" for each file read that is empty or ends cut short; the effect
    /// is still built from what there is.
    std::vector<std::string> faults;
  };
  /// Reads a file's bytes as the file at path (".compfx" or effect text), expands its
  /// includes and parses it; false with the reason and the file and line that hold it.
  static bool prepare(const std::string& data, const std::string& path, Prepared* out, std::string* error);
  /// Creates an effect from a file; on failure *errors (when given) gets the reason with the path.
  /// *faults (when given) gets the files that are empty or cut short (Prepared::faults),
  /// whether or not the effect could be built.
  static HRESULT createFromFile(Device* device, const std::string& path, Effect** out, TextBuffer** errors,
                                std::vector<std::string>* faults = nullptr);
  /// Writes the precompiled form of an effect built from source text (temporary file, then rename).
  static bool writeCompiled(const Effect& effect, const std::string& sourceText, const std::string& renderer,
                            const std::string& path, std::string* error);
};

/// Direct3D extension spelling: macros, include handler, flags and pool are not supported and ignored.
HRESULT D3DXCreateEffectFromFileA(Device* device, const char* path, const void* defines, void* include, DWORD flags,
                                  void* pool, Effect** out, TextBuffer** errors);
