#pragma once
// The fog pass a cube map lays over its faces. The post-processing library provides
// it (its Fog settings object); the rendering library only calls it, and copies the
// face unfogged while no provider is installed (tests of the render library alone).
#include <memory>

class RenderTexture;

class ICubeMapFog {
 public:
  virtual ~ICubeMapFog() = default;
  /// Reads the fog settings (data/render/fog.xml).
  virtual void load() = 0;
  /// Draws source fogged into the bound target of target's size, with the G-buffer in use.
  virtual void apply(RenderTexture& source, RenderTexture& target) = 0;

  /// Makes a fog for a cube map.
  typedef std::unique_ptr<ICubeMapFog> (*Factory)();
  /// Installs the factory (null: faces are copied unfogged).
  static void setFactory(Factory factory);
  /// A new fog from the installed factory, or null.
  static std::unique_ptr<ICubeMapFog> make();
};
