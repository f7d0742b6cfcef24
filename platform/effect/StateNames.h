#pragma once
// Render- and sampler-state names as effect files write them (ZEnable, SrcBlend,
// MinFilter ...) and the value names they accept (TRUE, SRCALPHA, LESSEQUAL, CLAMP ...).
#include <string>

#include "platform/d3d9/D3D9Types.h"

class StateNames {
 public:
  /// The D3DRS number of a render-state name (case-insensitive); false when unknown.
  static bool renderState(const std::string& name, DWORD* state);
  /// The D3DSAMP number of a sampler-state name; false when unknown.
  static bool samplerState(const std::string& name, DWORD* state);
  /// Parses a value for a render state: enum names of that state, TRUE/FALSE, numbers,
  /// floats for the depth-bias states, RED|GREEN|... masks; false when not understood.
  static bool renderValue(DWORD state, const std::string& text, DWORD* value);
  /// Parses a value for a sampler state.
  static bool samplerValue(DWORD state, const std::string& text, DWORD* value);
};
