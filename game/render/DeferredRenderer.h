#pragma once
// Turns the render lists into a lit image: a G-buffer pass into four colour
// targets, then a light pass that accumulates ambient with the first
// directional light (one full-screen pass), point lights (icosahedron volumes
// that shade only the pixels inside them) and any further directional lights
// into a half-float target; each non-empty layer is laid over the result the same way.
// The render manager calls render() once per frame; the cube maps call
// renderForCubeMap() per face with the smaller cube target set.
#include <cstdint>

#include "game/core/AABB.h"
#include "game/render/DefferedRenderProperties.h"
#include "game/render/DeferredTarget.h"
#include "platform/effect/EffectTypes.h"

class CameraComp;
class Device;
class IndexBuffer;
class VertexBuffer;
class Effect;
class IRenderFrameHost;
class LightComp;

class DeferredRenderer {
 public:
  /// Edge of the cube-map target set in pixels.
  static constexpr unsigned kCubeSetSize = 768;
  /// Number of G-buffer targets.
  static constexpr int kGBufferCount = 4;

  /// The renderer, built on first use.
  static DeferredRenderer& get();

  /// Loads the properties, creates both target sets (width x height and 768 x 768) and clears them.
  void init(unsigned width, unsigned height);
  /// Frame entry: G-buffer and light pass of stage 1, then of every non-empty layer; the lit image
  /// stays in target when given, else it is drawn to the bound render target.
  void render(int filter, const DeferredTarget* target);
  /// Cube-map entry: every stage and layer in one G-buffer pass, then one light pass into target.
  void renderForCubeMap(int filter, const DeferredTarget* target);
  /// Sends the G-buffer textures in use and the screen constants to the shared effect (post-processing reads them).
  void setGBufferShaderParams();
  /// Uses the cube set (true) or the screen set (false) for the following passes.
  void selectGBufferSet(bool cube);
  /// Clearing, point lights and light rejection on, G-buffer filter 2, screen set selected.
  void restoreDefaults();
  /// Switches the point lights of the light pass.
  void setPointLightsEnabled(bool enabled) { pointLightsEnabled = enabled; }
  /// On (the default), a point light shades only the pixels inside its volume (stencil-marked
  /// against the depth buffer), the first directional light is added by the ambient pass, and
  /// a layer's light pass touches only what the layer drew. Off, every light is drawn on its own over its whole screen area: the plain reference the
  /// lit image is compared with.
  void setLightRejection(bool on) { lightRejection_ = on; }
  /// Releases all ten targets and forgets the targets in use.
  void release();
  /// Reads the properties file (path stored unless empty).
  bool load(const std::string& path) { return properties.load(path); }
  /// Writes the properties file (to the stored name when path is empty).
  void save(const std::string& path) { properties.save(path); }

  /// G-buffer target i in use (0 diffuse, 1 normal, 2 world position, 3 extra).
  const DeferredTarget* getGBuffer(int i) const { return gBuffer[i]; }
  /// Target of the light pass in use.
  const DeferredTarget* getLightAccumulation() const { return lightAccumulation; }
  /// The tuning values.
  DefferedRenderProperties& getProperties() { return properties; }
  /// Number of G-buffer passes run since creation (for tests and statistics).
  uint64_t gBufferPassCount() const { return gBufferPasses_; }
  /// Number of light passes run since creation.
  uint64_t lightPassCount() const { return lightPasses_; }

  /// Draws the unit icosahedron (inscribed radius 1) with the bound effect pass.
  static void drawUnitIcosahedron(Device* device);
  /// Draws the Direct3D full-target quad (half-pixel shifted) of w x h pixels.
  static void drawFullScreenQuad(Device* device, float w, float h);

 private:
  struct Handles {
    uint64_t serial = 0;
    D3DXHANDLE gbuffer[kGBufferCount] = {};
    D3DXHANDLE lightAccPrev = nullptr, forwardPrev = nullptr, rayDir = nullptr, correction = nullptr,
               invResolution = nullptr;
    D3DXHANDLE specIntensity = nullptr, specPower = nullptr, ambientIntensity = nullptr, ambientColor = nullptr,
               minSun = nullptr, maxSun = nullptr, nsplits = nullptr, textureDiffuse = nullptr,
               sunInAmbient = nullptr;
    D3DXHANDLE techClear = nullptr, techPoint = nullptr, techPointUnrejected = nullptr, techDirectional = nullptr,
               techImage = nullptr;
  };

  // The light volume and the full-target quads live in buffers made once for the renderer's
  // device and kept for its life (a level unload, which may run without the graphics
  // context, leaves them alone), so a frame's light passes upload no vertices; a few quad
  // sizes are kept (the screen's and the cube faces').
  struct StaticGeometry {
    static constexpr int kQuadSizes = 4;
    Device* device = nullptr;
    uint64_t deviceSerial = 0;
    VertexBuffer* icoVertices = nullptr;
    IndexBuffer* icoIndices = nullptr;
    VertexBuffer* quads[kQuadSizes] = {};
    float quadW[kQuadSizes] = {}, quadH[kQuadSizes] = {};
    int nextQuad = 0;
  };

 public:
  // Where a layer's G-buffer pass drew: the world boxes of its parts (the first kMaxBoxes of
  // them; `all` is around every one) and the screen rectangle around their rectangles.
  struct LayerArea {
    static constexpr int kMaxBoxes = 16;
    AABB boxes[kMaxBoxes];
    int count = 0, parts = 0;
    AABB all;
    bool everywhere = false;  // a part may cover any pixel
    bool onScreen = false;    // some part reaches the screen: rect holds
    RECT rect{};
  };

 private:
  struct LayerAreaBuilder;

  DeferredRenderer() = default;
  /// The static geometry for `device` (made on first use), or null when it is not the
  /// renderer's device or the device refused the buffers.
  StaticGeometry* geometryFor(Device* device);
  VertexBuffer* quadFor(StaticGeometry& g, float w, float h);
  bool refreshHandles();
  void setGBufferParams();
  void setLightingParams();
  void gBufferPass(int kind);
  /// layer: where a layer's G-buffer pass just drew, lit over the light of the pass before it
  /// (null: the first light pass).
  void lightPass(const DeferredTarget* target, const LayerArea* layer = nullptr);
  /// Runs the technique's passes over the full screen, its first `maxPasses` only when above 0.
  void runFullScreen(D3DXHANDLE technique, UINT maxPasses = 0);
  void drawPointLights(const LayerArea* layer);
  void setDirectionalParams(LightComp* light);
  bool createSet(DeferredTarget set[5], unsigned w, unsigned h);
  void releaseSet(DeferredTarget set[5]);
  void fill(const DeferredTarget& t, uint32_t argb);

  DefferedRenderProperties properties;
  CameraComp* camera = nullptr;
  DeferredTarget screenSet[kGBufferCount + 1];
  const DeferredTarget* lightAccumulation = nullptr;
  DeferredTarget cubeSet[kGBufferCount + 1];
  const DeferredTarget* gBuffer[kGBufferCount] = {};
  bool clearGBuffer = true;
  bool pointLightsEnabled = true;
  bool lightRejection_ = true;
  float passWidth = 0.0f, passHeight = 0.0f;

  IRenderFrameHost* host_ = nullptr;
  Device* device_ = nullptr;
  Effect* effect_ = nullptr;
  Handles h_;
  StaticGeometry geometry_;
  uint64_t gBufferPasses_ = 0, lightPasses_ = 0;
};
