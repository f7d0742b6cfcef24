#pragma once
// Cube map of the scene with one entity merged in (kind 3), for mirrors: the
// entity is either the one the mirror's controller reports for its current
// animation or whichever of the player's characters is active.
#include <string>

#include "game/render/CubeMap.h"
#include "game/render/RenderTexture.h"

class IReflectedEntitySource;
class MeshRenderComp;

class ReflectedEntityCubeMap : public CubeMap {
 public:
  /// Kind 3, dynamic, scene and controller on.
  ReflectedEntityCubeMap();
  /// Releases the targets.
  ~ReflectedEntityCubeMap() override;
  /// Defaults with kind 3, dynamic.
  void resetParameters() override;
  /// Releases the cube texture, the camera and the targets.
  void releaseResources() override;
  /// Cube texture and camera, the auxiliary target, the face targets when the scene is rendered,
  /// and the player-mutation callback as the manager's callback.
  void create() override;
  /// Looks up the controller and the characters' meshes.
  void onSceneLoaded() override;
  /// Scene of face i (when rendered) and the entity merged onto cube face i.
  void renderFaceFull(int face) override;
  /// Only the chosen entity into the auxiliary target, merged onto cube face i.
  void renderFaceIncremental(int face) override;

  /// Whether faces show the scene behind the entity (creates or drops the face targets).
  void setRenderScene(bool flag);
  /// Whether the entity comes from the controller rather than the active character.
  void setUseControllerEntity(bool flag) { useController_ = flag; }
  /// Sets the entity carrying the controller (empty: "player_reflection").
  void setControllerEntityName(const std::string& name) { controllerEntityName_ = name; }
  /// Sets the controller directly (tests, or a controller built after the scene).
  void setController(IReflectedEntitySource* c) { controller_ = c; }

  /// Whether faces show the scene.
  bool getRenderScene() const { return renderScene_; }
  /// Whether the entity comes from the controller.
  bool getUseControllerEntity() const { return useController_; }
  /// Face target i (empty when the scene is not rendered).
  const RenderTexture& getFaceTarget(int face) const { return faceTargets_[face]; }
  /// The auxiliary target (the entity): the manager's figure target, shared by every mirror.
  const RenderTexture& getAuxTarget() const;

 private:
  void createFaceTargets();
  MeshRenderComp* chooseEntity(bool* activated);
  void merge(int face);
  RenderTexture& aux() const;

  bool renderScene_ = true;
  bool useController_ = true;
  std::string controllerEntityName_;
  IReflectedEntitySource* controller_ = nullptr;
  MeshRenderComp* poMesh_ = nullptr;
  MeshRenderComp* hunMesh_ = nullptr;
  RenderTexture faceTargets_[kFaces];
};
