#pragma once
// Direct3D extension spellings used with effects.
#include "platform/d3d9/D3D9Types.h"

/// A parameter or technique: either a handle handed out by the effect or a name string.
typedef const char* D3DXHANDLE;

constexpr DWORD D3DXFX_DONOTSAVESTATE = 1;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 2;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 4;
