#pragma once
// A reflection probe on an entity of its own: a render-target cube texture and a
// camera that captures the six faces from the owner's position plus an offset
// through the deferred renderer. Kinds differ in what a face shows.
#include <set>
#include <string>

#include "game/core/AABB.h"
#include "game/core/Component.h"
#include "game/core/Vector3.h"
#include "platform/effect/EffectTypes.h"

class CameraComp;
class CubeTexture;
class Entity;
class RenderTexture;
struct DeferredTarget;

class CubeMap : public Component {
 public:
  /// Faces of a cube.
  static constexpr int kFaces = 6;
  /// Colour the faces show before their first capture.
  static constexpr uint32_t kClearColour = 0xFF888888;

  /// Defaults as resetParameters leaves them.
  CubeMap();
  /// Releases the texture and the camera entity.
  ~CubeMap() override;

  /// Creates resources, takes the owner, updates bounds and projection, enters the manager.
  void init() override;
  /// Back to the default parameters.
  virtual void resetParameters();
  /// Releases the cube texture and the cube camera.
  virtual void releaseResources();
  /// Creates the cube texture and the cube camera (the sizes are for kinds with screen targets).
  virtual void createResources(unsigned width, unsigned height);
  /// createResources with the configured resolution.
  virtual void create();
  /// Lines along each face direction and the world box.
  void renderDebug() override;
  /// Sets the influence box (local to the owner).
  virtual void setBox(const AABB& box);
  /// Moves the owner entity.
  virtual void setPosition(const Vector3& position);
  /// Owner position plus offset.
  virtual Vector3 getCapturePosition() const;
  /// Renders face i completely.
  virtual void renderFaceFull(int face) = 0;
  /// Renders face i as an incremental update.
  virtual void renderFaceIncremental(int face) = 0;
  /// Fills the six faces with kClearColour.
  virtual void clearFaces();

  /// Captures the due faces now (every face when a full render is pending).
  void update() override { capture(kFaces); }
  /// Captures the due faces, at most `fullFaces` of a pending full render (it goes on where
  /// it stopped at the next call, so a full capture can be spread over frames).
  void capture(int fullFaces);
  /// Whether a full render is pending or under way.
  bool isCapturing() const { return needsFullRender; }
  /// Keeps an entity out of every capture of this cube map: a surface that shows the cube map
  /// must not stand in its own view (a mirror captured from behind its glass would otherwise
  /// see only the back of its own pane). Faces already captured are captured again.
  void hideInCapture(unsigned entityId);
  /// Recomputes the influence box and its world copy.
  void updateBounds();
  /// Recomputes the cube camera's projection.
  void updateProjection();
  /// Whether face i is rendered by an incremental update seen from the view camera.
  bool isFaceDue(int face, const CameraComp* viewCamera) const;
  /// Whether the view camera is close enough and sees the world box.
  bool isInRange(const CameraComp* viewCamera);
  /// Turns the cube camera to face i.
  void orientCamera(int face);
  /// The player's child entity of that name (without a player, any entity of that name).
  static Entity* findPlayerChild(const char* name);

  /// Sets the dynamic flag.
  void setDynamic(bool flag) { dynamic = flag; }
  /// Sets the draw-skybox flag.
  void setDrawSkybox(bool flag) { drawSkybox = flag; }
  /// Sets the capture offset.
  void setOffset(const Vector3& o) { offset = o; }

  /// The captured cube texture.
  CubeTexture* getTexture() const { return cubeTexture; }
  /// Edge of the cube texture.
  int getTextureSize() const { return textureSize; }
  /// The camera that renders the faces.
  CameraComp* getCubeCamera() const { return cubeCamera; }

  bool fromFile = false;             ///< Created from cubemaps.xml; only these are written back.
  int textureSize = 768;             ///< Edge of the cube texture in texels.
  int cubeMapType = -1;              ///< Kind code, also the filter of nearest queries.
  bool dynamic = false;              ///< Re-rendered every frame while in range.
  Entity* owner = nullptr;           ///< Owner entity taken at init.
  Vector3 offset{0, 0, 0};           ///< Capture point relative to the owner.
  float size = 10.0f;                ///< Half extent of the influence box.
  AABB influenceBox;                 ///< Local influence box.
  AABB worldBox;                     ///< Influence box in the world.
  int currentFace = 0;               ///< Face being rendered.
  float fov = 90.0f;                 ///< Degrees.
  float aspect = 1.0f;               ///< Width over height.
  float znear = 0.01f;               ///< Near plane.
  float zfar = 25.0f;                ///< Far plane.
  float orthoSize = 15.0f;           ///< Height of the orthographic projection.
  float activationDistance = 18.0f;  ///< Manhattan distance within which dynamic maps update.
  int cameraType = 1;                ///< 1 perspective, else orthographic.
  bool hideDuringCapture = true;     ///< Keep the hidden set out of the render lists while capturing.
  bool drawSkybox = true;            ///< Faces show the skybox.
  std::set<unsigned> hiddenSet;      ///< Entities hidden during a capture (always the owner).
  bool facesOff[kFaces] = {};        ///< Never rendered incrementally.
  bool facesAlwaysOn[kFaces] = {};   ///< Rendered on every incremental update.
  bool needsFullRender = true;       ///< The next updates render every face.
  int nextFullFace = 0;              ///< The face a pending full render goes on from.

 protected:
  /// Effect handles the kinds send every face, refreshed when the effect is rebuilt.
  struct KindHandles {
    uint64_t serial = 0;
    D3DXHANDLE textureMain = nullptr, textureAux = nullptr, textureModels = nullptr, texturePlayer = nullptr,
               textureDiffuse = nullptr, playerFade = nullptr, gameTime = nullptr;
    D3DXHANDLE techMergeSceneEntities = nullptr, techMergePoHun = nullptr, techImage = nullptr;
  };

  /// Binds cube face i as render target 0.
  void bindFace(int face);
  /// The handles of the installed host's effect (null members when there is no effect).
  static const KindHandles& kindHandles();
  /// Commits, binds cube face i and runs a full-screen technique over size x size pixels.
  void runOnFace(int face, D3DXHANDLE technique, int size);
  /// A render texture as a deferred target.
  static DeferredTarget asTarget(const RenderTexture& rt);

  CubeTexture* cubeTexture = nullptr;
  CameraComp* viewCamera = nullptr;
  CameraComp* cubeCamera = nullptr;
  Entity* cubeCameraEntity = nullptr;
};
