#pragma once
// The effect and device calls that the render lists, materials, meshes and
// shadow casters make while drawing. The frame installs the backend that
// drives the shared effect and the graphics device; until one is installed a
// backend that draws nothing stands in, so the gather, cull and sort code runs
// (and is tested) without a GPU.
#include "platform/d3dx/d3dx_math.h"

class BaseTexture;
class Mesh;

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;

  /// Sets a texture parameter of the shared effect (null clears it).
  virtual void setTexture(const char* name, BaseTexture* texture) { (void)name, (void)texture; }
  /// Sets an int parameter.
  virtual void setInt(const char* name, int value) { (void)name, (void)value; }
  /// Sets a bool parameter.
  virtual void setBool(const char* name, bool value) { (void)name, (void)value; }
  /// Selects the technique by name.
  virtual void setTechnique(const char* name) { (void)name; }
  /// Sets a float parameter.
  virtual void setFloat(const char* name, float value) { (void)name, (void)value; }
  /// Sets a float-array parameter (vectors).
  virtual void setFloatArray(const char* name, const float* values, int count) { (void)name, (void)values, (void)count; }
  /// Sets a matrix parameter.
  virtual void setMatrix(const char* name, const D3DXMATRIX& m) { (void)name, (void)m; }
  /// Sets the viewport in pixels (depth range 0..1).
  virtual void setViewport(int x, int y, int width, int height) { (void)x, (void)y, (void)width, (void)height; }
  /// Clears the depth buffer of the bound target to 1 within the viewport (colour and stencil
  /// untouched); inside the shadow atlas the viewport's tile is also filled white.
  virtual void clearDepth() {}
  /// Creates the shadow atlas (colour and depth); the render manager's init.
  virtual void createShadowAtlas() {}
  /// Releases the shadow atlas; the render manager's reset.
  virtual void releaseShadowAtlas() {}
  /// Starts drawing into the shadow atlas (colour and depth).
  virtual void beginShadowAtlas() {}
  /// Returns to the previous targets.
  virtual void endShadowAtlas() {}
  /// The shadow atlas the last shadow pass drew into, or null.
  virtual BaseTexture* shadowAtlasTexture() { return nullptr; }
  /// Sets the world matrix (and the render callback's world hook).
  virtual void setWorld(const D3DXMATRIX& world) { (void)world; }
  /// Commits the parameter changes.
  virtual void commit() {}
  /// Begins the current technique and returns its number of passes.
  virtual int beginTechnique() { return 0; }
  /// Begins a pass of the current technique.
  virtual void beginPass(int pass) { (void)pass; }
  /// Ends the current pass.
  virtual void endPass() {}
  /// Ends the current technique.
  virtual void endTechnique() {}
  /// The texture the managers know by the name, with the default fallback ("white" for missing maps).
  virtual BaseTexture* namedTexture(const char* name) { (void)name; return nullptr; }
  /// The named texture, or the "default" one when the managers have none of that name.
  BaseTexture* namedTextureOrDefault(const char* name) {
    BaseTexture* texture = namedTexture(name);
    return texture != nullptr ? texture : namedTexture("default");
  }

  /// Binds the mesh's vertex stream, vertex format and index buffer.
  virtual void bindMesh(const Mesh& mesh) { (void)mesh; }
  /// One indexed draw of a group of the bound mesh.
  virtual void drawMeshGroup(const Mesh& mesh, int group) { (void)mesh, (void)group; }
  /// Draws the whole mesh (indexed or not).
  virtual void drawMesh(const Mesh& mesh) { (void)mesh; }
  /// Binds the mesh's streams and index buffer for an instanced draw of frequency instances.
  virtual void bindMeshForInstancing(const Mesh& mesh, int frequency) { (void)mesh, (void)frequency; }
  /// One instanced draw of the mesh with pass 0 of the current technique, one world matrix per instance.
  virtual void drawInstanced(const Mesh& mesh, const D3DXMATRIX* worlds, int count) {
    (void)mesh, (void)worlds, (void)count;
  }

  /// The installed backend (never null).
  static RenderBackend& current();
  /// Installs a backend (null restores the one that draws nothing); the caller keeps ownership.
  static void install(RenderBackend* backend);
};
