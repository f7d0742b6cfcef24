#pragma once
// The level's cube maps: loads them from data/scenes/<scene>/cubemaps.xml,
// captures the due ones once per frame before the deferred frame, sends the
// skybox parameters and answers nearest-cube-map queries.
#include <memory>
#include <string>
#include <vector>

#include "game/core/Vector3.h"
#include "game/render/RenderTexture.h"

class BaseTexture;
class CubeMap;
class Entity;
class ICubeMapManagerCallback;
class Surface;

class CubeMapManager {
 public:
  /// The manager, built on first use.
  static CubeMapManager& get();
  /// A new cube map of the kind with that code (0 scene, 1 basic player, 2 player mutation,
  /// 3 reflected entity), or null for any other code.
  static CubeMap* createCubeMap(int type);
  /// Boot: force-full and enabled on, no callback, the shared 768 x 768 depth surface.
  void init();
  /// Per frame: skybox parameters, then a face of each map still in the forced capture, and
  /// the due dynamic cube maps.
  void update(int frameCount);
  /// Scene unload: forgets every cube map, deletes those read from the file, releases the depth surface.
  void clear();
  /// Enters a cube map (nothing when one with the same owner name is listed).
  void add(CubeMap* cubeMap);
  /// Forgets a cube map that goes away.
  void remove(const CubeMap* cubeMap);
  /// Appends every cube map.
  void getCubeMaps(std::vector<CubeMap*>& out) const;
  /// Appends the cube maps whose owner name equals text, or contains it when partial.
  void findCubeMapsByName(const std::string& text, std::vector<CubeMap*>& out, bool partial) const;
  /// Texture of the nearest cube map (Manhattan) within maxDistance and of the type (any when <= 0), else the skybox.
  BaseTexture* findNearestCubeTexture(const Vector3& position, float maxDistance, int type) const;
  /// The nearest cube map (Manhattan) within maxDistance and of the type (any when <= 0), or null.
  CubeMap* findNearestCubeMap(const Vector3& position, float maxDistance, int type) const;
  /// Reads the level's cubemaps.xml ("data/scenes/<scene>/cubemaps.xml").
  bool loadScene(const std::string& sceneName);
  /// Writes the cube maps read from the file back to it (or to path when given).
  bool save(const std::string& path = std::string());
  /// Takes ownership of a cube map read from the file and of its entity.
  void adopt(Entity* entity);
  /// Sets the skybox texture.
  void setSkyboxTexture(BaseTexture* t) { skybox_ = t; }
  /// Sets the second skybox texture.
  void setSkyboxTexture2(BaseTexture* t) { skybox2_ = t; }
  /// Sets the fade between the two skyboxes.
  void setSkyboxFade(float f) { skyboxFade_ = f; }
  /// The fade between the two skyboxes (1 the first).
  float getSkyboxFade() const { return skyboxFade_; }
  /// The first and second skybox textures.
  BaseTexture* getSkyboxTexture() const { return skybox_; }
  BaseTexture* getSkyboxTexture2() const { return skybox2_; }
  /// The shared capture depth surface (null before init).
  Surface* getDepthSurface() const { return depth_; }
  /// The target the mirrors draw their figure into before merging it onto a face, size x size,
  /// 16-bit float RGBA: one for every mirror, since each figure is merged as soon as it is drawn.
  /// Made on the first call (or when the size changes), released by clear.
  RenderTexture& figureTarget(int size);
  /// Sets the callback (owned elsewhere).
  void setCallback(ICubeMapManagerCallback* cb) { callback_ = cb; }
  /// The callback in use, or null.
  ICubeMapManagerCallback* getCallback() const { return callback_; }
  /// Whether updates run.
  bool enabled = true;
  /// The next updates capture every cube map fully, one face of each a frame.
  bool forceFull = true;
  /// The capture forceFull started is under way.
  bool capturing = false;
  /// The script switch "cubeMapDebug".
  bool cubeMapDebug = false;
  /// The file the cube maps were read from.
  const std::string& getFileName() const { return fileName_; }

 private:
  /// Listens for "scene_loaded" to read the level's cube maps.
  void subscribeSceneLoaded();
  CubeMapManager();
  void setSkyboxParams(int frameCount);

  BaseTexture* skybox_ = nullptr;
  BaseTexture* skybox2_ = nullptr;
  float skyboxFade_ = 0.0f;
  std::vector<CubeMap*> cubeMaps_;
  std::vector<std::unique_ptr<Entity>> owned_;
  Surface* depth_ = nullptr;
  RenderTexture figure_;
  ICubeMapManagerCallback* callback_ = nullptr;
  std::string fileName_;
};
