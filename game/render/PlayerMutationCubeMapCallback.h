#pragma once
// Decides once per frame which of the player's two characters ("po" or "hun")
// is active, for the player-mutation cube maps that draw the other one, and
// keeps the inactive character's animation running only while some cube map
// draws it.
#include "game/render/ICubeMapManagerCallback.h"

class Component;
class MeshRenderComp;

class PlayerMutationCubeMapCallback : public ICubeMapManagerCallback {
 public:
  /// The one callback, built on first use.
  static PlayerMutationCubeMapCallback& get();

  /// Finds the characters once, then picks the active and the inactive one for this frame.
  void beforeUpdate() override;
  /// Runs the inactive character's animation while used, stops it the frame after the last use.
  void afterUpdate() override;
  /// Forgets the characters and the use counts (the level goes away).
  void reset() override;

  /// One cube map drew with the characters this frame.
  void countUse() { ++useCount_; }
  /// The mesh of the character not shown this frame, or null.
  MeshRenderComp* getInactiveMesh() const { return inactiveMesh_; }
  /// The mesh of the character shown this frame, or null.
  MeshRenderComp* getActiveMesh() const { return activeMesh_; }
  /// The animation component of the character not shown this frame, or null.
  Component* getInactiveAnimation() const { return inactiveAnim_; }
  /// Uses counted so far this frame.
  int getUseCount() const { return useCount_; }

 private:
  PlayerMutationCubeMapCallback() = default;
  void findCharacters();

  MeshRenderComp* poMesh_ = nullptr;
  MeshRenderComp* hunMesh_ = nullptr;
  Component* poAnim_ = nullptr;
  Component* hunAnim_ = nullptr;
  MeshRenderComp* inactiveMesh_ = nullptr;
  MeshRenderComp* activeMesh_ = nullptr;
  Component* inactiveAnim_ = nullptr;
  Component* activeAnim_ = nullptr;
  int useCount_ = 0;
  int previousUseCount_ = 0;
};
