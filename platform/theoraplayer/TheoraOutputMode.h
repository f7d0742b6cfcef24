#pragma once

// Pixel layouts a clip can decode into. The numbers are fixed because callers
// pass them as plain integers (the video player asks for mode 5); every layout
// is 32 bits per pixel, bytes listed in memory order.
enum TheoraOutputMode
{
  TH_UNDEFINED = 0,
  TH_RGBA = 2,  ///< red, green, blue, 0xFF
  TH_RGBX = 3,  ///< red, green, blue, 0xFF (alpha byte unused by the reader)
  TH_BGRA = 4,  ///< blue, green, red, 0xFF
  TH_BGRX = 5,  ///< blue, green, red, 0xFF: A8R8G8B8 in little-endian memory order
};

/// True for the output modes this kit can produce.
inline bool isSupportedTheoraOutputMode(int mode)
{
  return mode == TH_RGBA || mode == TH_RGBX || mode == TH_BGRA || mode == TH_BGRX;
}
