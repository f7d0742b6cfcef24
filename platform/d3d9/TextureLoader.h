#pragma once
// Textures from image files: PNG, JPEG, TGA, BMP (through ImageDecoder) and DDS (our
// own reader). Images come out as A8R8G8B8 with a full mip chain; DDS files keep
// their format and their stored mips (uncompressed single-level files get a chain).
#include <string>

#include "platform/d3d9/Device.h"

class TextureLoader {
 public:
  /// Loads a 2D texture; null with "path: reason" in error when the file cannot be used.
  static Texture* loadTexture(Device* device, const std::string& path, std::string* error);
  /// Loads a 2D texture from file bytes (the name is only used in messages).
  static Texture* loadTextureFromMemory(Device* device, const void* data, size_t size, const std::string& name,
                                        std::string* error);
  /// Loads a cube texture from a DDS cube map file.
  static CubeTexture* loadCubeTexture(Device* device, const std::string& path, std::string* error);
};

/// Direct3D extension spelling: default sizes, full mip chain, format from the file.
HRESULT D3DXCreateTextureFromFileA(Device* device, const char* path, Texture** out);
/// Direct3D extension spelling for cube maps (DDS).
HRESULT D3DXCreateCubeTextureFromFileA(Device* device, const char* path, CubeTexture** out);
