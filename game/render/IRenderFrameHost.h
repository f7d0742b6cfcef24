#pragma once
// What the deferred renderer, the lights and the cube maps need from the frame
// that drives them: the device and effect, the current camera, the render lists
// and the switches the cube maps flip during a capture. The render manager
// implements it and installs itself; tests install small hosts of their own.
#include <cfloat>

#include "game/core/AABB.h"

class BaseTexture;
class CameraComp;
class Device;
class Effect;

class IRenderFrameHost {
 public:
  virtual ~IRenderFrameHost() = default;
  /// The graphics device.
  virtual Device* device() = 0;
  /// The shared effect every technique lives in.
  virtual Effect* effect() = 0;
  /// The camera the frame currently renders with.
  virtual CameraComp* getCamera() = 0;
  /// Makes the camera the current one.
  virtual void setCamera(CameraComp* camera) = 0;
  /// Sends the current camera's parameters ("view", "view_proj", "camera_pos" ...) to the effect.
  virtual void refreshCameraParams() = 0;
  /// Which items a G-buffer pass draws: 0 static, 1 skinned, 2 both.
  virtual void setGBufferFilter(int filter) = 0;
  /// Draws stage 1 of every render scene into the bound G-buffer.
  virtual void drawGBufferStage1() = 0;
  /// Draws layer i (0..4) of every render scene into the bound G-buffer.
  virtual void drawGBufferLayer(int layer) = 0;
  /// Items in layer i over every render scene.
  virtual int countLayer(int layer) = 0;
  /// The world box around what the last drawGBufferLayer(layer) drew; false when it drew
  /// nothing. A host that does not keep track answers true with a box around everything.
  virtual bool drawnLayerBounds(int layer, AABB& box) {
    (void)layer;
    box.setMinMax(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), Vector3(FLT_MAX, FLT_MAX, FLT_MAX));
    return true;
  }
  /// Calls visit once per world box around a part of what the last drawGBufferLayer(layer)
  /// drew (a part without bounds: a box around everything); false when it drew nothing. Parts
  /// far apart on the screen are lit over their own rectangles rather than the one around
  /// their whole box. By default the single box of drawnLayerBounds.
  using LayerBoxVisitor = void (*)(const AABB& box, void* user);
  virtual bool visitDrawnLayerBoxes(int layer, LayerBoxVisitor visit, void* user) {
    AABB box;
    if (!drawnLayerBounds(layer, box)) return false;
    visit(box, user);
    return true;
  }
  /// Lets the ambient-occlusion object generate its target from the bound G-buffer.
  virtual void generateAmbientOcclusion() {}
  /// The previous frame's forward target, or null.
  virtual BaseTexture* getPreviousForwardFrame() { return nullptr; }
  /// The shadow atlas, or null.
  virtual BaseTexture* getShadowAtlas() { return nullptr; }
  /// Keeps the entity out of the render lists.
  virtual void excludeEntity(unsigned id) { (void)id; }
  /// Lets the entity back into the render lists.
  virtual void includeEntity(unsigned id) { (void)id; }
  /// Draws only this entity until clearOnlyEntity.
  virtual void setOnlyEntity(unsigned id) { (void)id; }
  /// Draws every entity again.
  virtual void clearOnlyEntity() {}
  /// Whether far items are drawn with their proxy technique.
  virtual bool isFarProxyEnabled() const { return true; }
  /// Switches the far proxy.
  virtual void setFarProxyEnabled(bool on) { (void)on; }
  /// Whether the skybox is drawn.
  virtual bool isRenderSkybox() const { return true; }
  /// Switches the skybox.
  virtual void setRenderSkybox(bool on) { (void)on; }

  /// The installed host, or null.
  static IRenderFrameHost* current() { return slot(); }
  /// Installs the host (null removes it); the caller keeps ownership.
  static void install(IRenderFrameHost* host) { slot() = host; }

 private:
  static IRenderFrameHost*& slot() {
    static IRenderFrameHost* host = nullptr;
    return host;
  }
};
