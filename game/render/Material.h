#pragma once
// The textures of one mesh group and how they reach the shared effect. When
// applied after another material only the textures that differ are sent, which
// is what the sorted render lists rely on.
#include <string>

class BaseTexture;
class MaterialMixTextures;
class RenderBackend;

class Material {
 public:
  Material() = default;
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;
  /// Deletes the blend chains (textures stay with their managers).
  ~Material();

  /// Renames the material (an empty name keeps the current one) and takes the name's id.
  void setName(const std::string& name);
  /// Stores the diffuse texture, then setName(name).
  void setDiffuseTexture(BaseTexture* texture, const std::string& name);
  /// Stores the normal map, then setName(name).
  void setNormalTexture(BaseTexture* texture, const std::string& name);
  /// Stores the self-illumination texture, then setName(name).
  void setSelfIllumTexture(BaseTexture* texture, const std::string& name);
  /// Stores the specular map, then setName(name).
  void setSpecularTexture(BaseTexture* texture, const std::string& name);
  /// Stores the reflection cube, then setName(name).
  void setReflectionCubeTexture(BaseTexture* texture, const std::string& name);
  /// The diffuse cube texture (the sky of a skybox's material), or null.
  BaseTexture* getDiffuseCubeTexture() const { return diffuseCube; }
  /// Creates the diffuse blend chain's first node (replacing any earlier chain) and returns it.
  MaterialMixTextures* createDiffuseMix();
  /// Creates the normal blend chain's first node (replacing any earlier chain) and returns it.
  MaterialMixTextures* createNormalMix();
  /// Sets the diffuse texture's coordinate channel (1 = first set).
  void setMapChannel(int channel) { mapChannel_ = channel; }
  /// Sends the textures to the effect, skipping what previous (may be null) already set.
  void apply(const Material* previous) const;
  /// The same through the given backend.
  void apply(const Material* previous, RenderBackend& fx) const;

  /// The material's name.
  const std::string& getName() const { return name_; }
  /// Dense id of the name; -1 until named.
  int getId() const { return id_; }
  /// Texture-coordinate channel of the diffuse texture.
  int getMapChannel() const { return mapChannel_; }

  BaseTexture* diffuse = nullptr;              ///< "texture_diffuse".
  BaseTexture* normal = nullptr;               ///< "texture_normalmap".
  BaseTexture* selfIllum = nullptr;            ///< "texture_diffuse_self_illum".
  BaseTexture* specular = nullptr;             ///< "texture_specularmap".
  BaseTexture* lightmap = nullptr;             ///< "texture_lightmap" (filled from the glossiness map).
  BaseTexture* reflectionMap = nullptr;        ///< Kept, not sent to the shader.
  BaseTexture* rgbMultiply = nullptr;          ///< "texture_rgb_multiply".
  BaseTexture* diffuseCube = nullptr;          ///< "texture_diffuse_cube".
  BaseTexture* reflectionCube = nullptr;       ///< "texture_reflection_cube".
  MaterialMixTextures* diffuseMix = nullptr;   ///< Diffuse blend chain, or null.
  MaterialMixTextures* normalMix = nullptr;    ///< Normal blend chain, or null.

 private:
  std::string name_;
  int id_ = -1;
  int mapChannel_ = 1;
};
