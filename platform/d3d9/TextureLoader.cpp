/*
 * Turns file bytes into textures. Bytes that start with the DDS magic go to DdsImage and keep
 * their format and stored levels. Anything else goes through ImageDecoder and becomes an A8R8G8B8
 * texture with a generated mip chain. Each failure returns null and, when error is non-null,
 * writes the name and the reason. Cube maps come only from DDS files, whose images are stored face
 * by face.
 */
#include "platform/d3d9/TextureLoader.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/d3d9/DdsImage.h"
#include "platform/d3d9/FormatInfo.h"
#include "platform/d3d9/ImageDecoder.h"

namespace {
bool readFile(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  // Reads the whole file; an empty file gives an empty vector and still counts as success.
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

Texture* fromDds(const DdsImage& img, const std::string& name, std::string* error) {
  if (img.cube) {
    if (error) *error = name + ": a cube map where a 2D texture was expected";
    return nullptr;
  }
  const FormatInfo* fi = FormatInfo::find(img.format);
  // Only a single-level uncompressed image gets a generated chain; block-compressed formats
  // (non-zero blockBytes) keep exactly the levels the file holds.
  const bool generate = img.levels == 1 && !fi->blockBytes;
  // Passing 0 levels asks for the full chain, so GenerateMipSubLevels has levels to fill.
  Texture* t = Texture::create(img.width, img.height, generate ? 0 : img.levels, 0, img.format);
  if (!t) {
    if (error) *error = name + ": the device cannot create this texture";
    return nullptr;
  }
  // Only the stored levels are uploaded; in the generate case that is level 0, and the rest come
  // from GenerateMipSubLevels.
  for (UINT l = 0; l < img.levels; ++l) t->uploadLevel(0, l, img.images[l].data(), img.images[l].size());
  if (generate) t->GenerateMipSubLevels();
  return t;
}
}  // namespace

Texture* TextureLoader::loadTextureFromMemory(Device*, const void* data, size_t size, const std::string& name,
                                              std::string* error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The four-byte magic decides the reader; inputs shorter than four bytes go to ImageDecoder.
  if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0) {
    DdsImage img;
    std::string why;
    if (!DdsImage::parse(bytes, size, &img, &why)) {
      if (error) *error = name + ": " + why;
      return nullptr;
    }
    return fromDds(img, name, error);
  }
  DecodedImage image;
  std::string why;
  if (!ImageDecoder::decode(bytes, size, &image, &why)) {
    if (error) *error = name + ": " + why;
    return nullptr;
  }
  // 0 levels again means a full chain, filled from level 0 by GenerateMipSubLevels.
  Texture* t = Texture::create(image.width, image.height, 0, 0, D3DFMT_A8R8G8B8);
  if (t) {
    t->uploadLevel(0, 0, image.bgra.data(), image.bgra.size());
    t->GenerateMipSubLevels();
  } else if (error) {
    *error = name + ": the device cannot create a " + std::to_string(image.width) + "x" +
             std::to_string(image.height) + " texture";
  }
  return t;
}

Texture* TextureLoader::loadTexture(Device* device, const std::string& path, std::string* error) {
  std::vector<uint8_t> data;
  if (!readFile(path, &data)) {
    if (error) *error = path + ": cannot open the file";
    return nullptr;
  }
  return loadTextureFromMemory(device, data.data(), data.size(), path, error);
}

CubeTexture* TextureLoader::loadCubeTexture(Device*, const std::string& path, std::string* error) {
  std::vector<uint8_t> data;
  if (!readFile(path, &data)) {
    if (error) *error = path + ": cannot open the file";
    return nullptr;
  }
  DdsImage img;
  std::string why;
  if (!DdsImage::parse(data.data(), data.size(), &img, &why)) {
    if (error) *error = path + ": " + why;
    return nullptr;
  }
  if (!img.cube) {
    if (error) *error = path + ": not a cube map";
    return nullptr;
  }
  CubeTexture* t = CubeTexture::create(img.width, img.levels, 0, img.format);
  if (!t) {
    if (error) *error = path + ": the device cannot create this cube texture";
    return nullptr;
  }
  // images holds each face's levels in turn: with 3 levels, face 2 level 1 is images[2 * 3 + 1] =
  // images[7].
  for (UINT f = 0; f < 6; ++f)
    for (UINT l = 0; l < img.levels; ++l)
      t->uploadLevel(f, l, img.images[f * img.levels + l].data(), img.images[f * img.levels + l].size());
  return t;
}

// No error string is passed, so every failure, an unreadable file included, becomes
// D3DXERR_INVALIDDATA with no message.
HRESULT D3DXCreateTextureFromFileA(Device* device, const char* path, Texture** out) {
  if (!out || !path) return D3DERR_INVALIDCALL;
  *out = TextureLoader::loadTexture(device, path, nullptr);
  return *out ? D3D_OK : D3DXERR_INVALIDDATA;
}

HRESULT D3DXCreateCubeTextureFromFileA(Device* device, const char* path, CubeTexture** out) {
  if (!out || !path) return D3DERR_INVALIDCALL;
  *out = TextureLoader::loadCubeTexture(device, path, nullptr);
  return *out ? D3D_OK : D3DXERR_INVALIDDATA;
}
