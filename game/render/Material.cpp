/*
 * Holds one material's texture pointers and optional diffuse and normal blend chains, turns its
 * name into a registry id, and sends its textures to a render backend. apply compares each field
 * with the previous material's and sends only the changed ones, so a matching slot keeps what the
 * last material set. A chain takes the place of the plain diffuse or normal texture: that slot is
 * cleared and the chain's textures go to the numbered mix names.
 */
#include "game/render/Material.h"

#include "game/render/MaterialIdRegistry.h"
#include "game/render/MaterialMixTextures.h"
#include "game/render/RenderBackend.h"

namespace {
const char* const kDiffuseMixNames[MaterialMixTextures::kChainCapacity] = {
    "texture_mix_map",  "texture_mix_map1", "texture_mix_map2", "texture_mix_map3", "texture_mix_map4",
    "texture_mix_map5", "texture_mix_map6", "texture_mix_map7", "texture_mix_map8"};
const char* const kNormalMixNames[MaterialMixTextures::kChainCapacity] = {
    "texture_normal_mix_map",  "texture_normal_mix_map1", "texture_normal_mix_map2",
    "texture_normal_mix_map3", "texture_normal_mix_map4", "texture_normal_mix_map5",
    "texture_normal_mix_map6", "texture_normal_mix_map7", "texture_normal_mix_map8"};

// names[i] matches the i-th texture in sending order, and collect caps n at kChainCapacity, the
// length of both tables; a chain holding four textures sends texture_mix_map through
// texture_mix_map3 and returns 4.
int sendMix(const MaterialMixTextures& chain, const char* const names[], RenderBackend& fx) {
  BaseTexture* textures[MaterialMixTextures::kChainCapacity];
  const int n = chain.collect(textures, MaterialMixTextures::kChainCapacity);
  for (int i = 0; i < n; ++i) fx.setTexture(names[i], textures[i]);
  return n;
}
}  // namespace

// Deleting a chain's head frees the whole chain, since each node deletes the node after it.
Material::~Material() {
  delete diffuseMix;
  delete normalMix;
}

void Material::setName(const std::string& name) {
  if (!name.empty()) name_ = name;
  // The id is looked up on every call, so setting a texture under the material's own name leaves
  // the id as it was.
  id_ = MaterialIdRegistry::get().getId(name_);
}

void Material::setDiffuseTexture(BaseTexture* texture, const std::string& name) {
  diffuse = texture;
  setName(name);
}
void Material::setNormalTexture(BaseTexture* texture, const std::string& name) {
  normal = texture;
  setName(name);
}
void Material::setSelfIllumTexture(BaseTexture* texture, const std::string& name) {
  selfIllum = texture;
  setName(name);
}
void Material::setSpecularTexture(BaseTexture* texture, const std::string& name) {
  specular = texture;
  setName(name);
}
void Material::setReflectionCubeTexture(BaseTexture* texture, const std::string& name) {
  reflectionCube = texture;
  setName(name);
}

MaterialMixTextures* Material::createDiffuseMix() {
  delete diffuseMix;
  diffuseMix = new MaterialMixTextures(0);
  return diffuseMix;
}

MaterialMixTextures* Material::createNormalMix() {
  delete normalMix;
  normalMix = new MaterialMixTextures(1);
  return normalMix;
}

void Material::apply(const Material* previous) const { apply(previous, RenderBackend::current()); }

void Material::apply(const Material* prev, RenderBackend& fx) const {
  // A field is sent when there is no previous material or when it differs from the previous one.
  const bool all = prev == nullptr;

  // Without a chain the zero count is sent on every apply, while the plain texture and channel
  // flag are re-sent only when the texture or the previous chain differs, so leaving a chained
  // material restores the plain slot.
  if (diffuseMix == nullptr) {
    fx.setInt("ndiffuse_mix_textures", 0);
    if (all || diffuse != prev->diffuse || diffuseMix != prev->diffuseMix) {
      fx.setTexture("texture_diffuse", diffuse);
      fx.setBool("useChannel2", diffuse != nullptr && mapChannel_ > 1);
    }
  } else if (all || diffuseMix != prev->diffuseMix) {
    fx.setTexture("texture_diffuse", nullptr);
    fx.setInt("ndiffuse_mix_textures", sendMix(*diffuseMix, kDiffuseMixNames, fx));
  }

  if (normalMix == nullptr) {
    fx.setInt("nnormal_mix_textures", 0);
    if (all || normal != prev->normal || normalMix != prev->normalMix) fx.setTexture("texture_normalmap", normal);
  } else if (all || normalMix != prev->normalMix) {
    fx.setTexture("texture_normalmap", nullptr);
    fx.setInt("nnormal_mix_textures", sendMix(*normalMix, kNormalMixNames, fx));
  }

  if (all || selfIllum != prev->selfIllum) fx.setTexture("texture_diffuse_self_illum", selfIllum);
  // A missing lightmap or RGB multiply binds the backend's "white" texture instead of null.
  if (all || lightmap != prev->lightmap)
    fx.setTexture("texture_lightmap", lightmap != nullptr ? lightmap : fx.namedTexture("white"));
  if (all || specular != prev->specular) fx.setTexture("texture_specularmap", specular);
  if (all || rgbMultiply != prev->rgbMultiply)
    fx.setTexture("texture_rgb_multiply", rgbMultiply != nullptr ? rgbMultiply : fx.namedTexture("white"));
  if (all || diffuseCube != prev->diffuseCube) fx.setTexture("texture_diffuse_cube", diffuseCube);
  if (all || reflectionCube != prev->reflectionCube) fx.setTexture("texture_reflection_cube", reflectionCube);
}
