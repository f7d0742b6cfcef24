#pragma once
// What the mirrors show. A mirror reflects a figure of the character that is
// not in play: the holder of the reflection figures follows the player, keeps
// the figures animating as the active character does, and switches the active
// character's figure off and the other's on; the reflection cube map draws the
// one it is given. In the final stretch of the path, only the cube maps of the
// stretch where the player stands are switched on.
#include <map>
#include <string>
#include <vector>

#include "game/core/AABB.h"
#include "game/core/Component.h"
#include "game/render/IReflectedEntitySource.h"

class AIPlayer;
class AnimationComp;
class CubeMap;
class MeshRenderComp;
class TransformComp;

class MirrorHiddenEntityController : public Component, public IReflectedEntitySource {
 public:
  ~MirrorHiddenEntityController() override;
  /// Finds the player, both characters and every reflection figure; joins the per-frame list.
  void init() override;
  /// Switches the figures on a character change, follows the player, copies the active
  /// character's cycle to the visible figure when it changes.
  void update() override;

  /// The mesh of the first switched-on figure, or null.
  MeshRenderComp* findReflectedComponent() const;
  MeshRenderComp* getCurrentMeshComp() override { return findReflectedComponent(); }

  /// The active character's name as last seen ("po" after init).
  const std::string& getActiveName() const { return activeName; }

 private:
  std::vector<AnimationComp*> reflectedAnimations;
  std::map<std::string, MeshRenderComp*> reflectedMeshes;
  TransformComp* playerTransform = nullptr;
  TransformComp* ownTransform = nullptr;
  AnimationComp* poAnimation = nullptr;
  AnimationComp* hunAnimation = nullptr;
  AIPlayer* playerController = nullptr;
  std::string activeName = "po";
  std::string currentCycle = "idle";
};

class FinalZoneMirrorController : public Component {
 public:
  static constexpr int kZones = 4;

  ~FinalZoneMirrorController() override;
  /// Takes the player's transform, builds the four stretches, joins the per-frame list.
  void init() override;
  /// Until the stretch's cube maps exist keeps them all off; then switches them by stretch.
  void update() override;

  /// The first stretch holding the point in x and z (borders included), or -1.
  int zoneOf(const Vector3& point) const;
  /// The stretch whose cube maps are on, -1 none.
  int getCurrentZone() const { return currentZone; }

 private:
  void hideAll();
  void showZone(int zone);

  int currentZone = -1;
  int cubeMapCount = 0;
  AABB zones[kZones];
  TransformComp* playerTransform = nullptr;
  std::vector<CubeMap*> found_;  // reused: the look-ups run every frame until the cube maps exist
  std::string pattern_;
};
