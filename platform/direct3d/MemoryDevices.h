#pragma once
// Direct3D 10 and 11 devices whose textures keep their bytes in memory. They
// check descriptions, map access and copies as the real runtimes do, and pad
// each row to pitchAlignment bytes, so a library that ignores the row pitch
// shows it. Nothing draws the textures: a host reads them back through a
// staging texture, as it would from a GPU.
#include "platform/direct3d/D3D11.h"

/// A Direct3D 10 device with one reference.
ID3D10Device* CreateMemoryD3D10Device(UINT pitchAlignment = 64);
/// A Direct3D 11 device and its immediate context, each with one reference.
void CreateMemoryD3D11Device(UINT pitchAlignment, ID3D11Device** device, ID3D11DeviceContext** context);
