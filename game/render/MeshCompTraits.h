#pragma once
// The questions the render lists and shadow casters ask about a mesh
// component's owner; answered from the owner's components at registration.
class Component;
class MeshRenderComp;

class MeshCompTraits {
 public:
  /// The owner holds an AnimationComp or a BonesAnimationComp.
  static bool isSkinned(const MeshRenderComp& c);
  /// The owner holds an AnimationComp, or a RigidAnimationComp and no BonesAnimationComp.
  static bool castsDynamicShadow(const MeshRenderComp& c);
  /// The owner is tagged "skybox".
  static bool isSkybox(const MeshRenderComp& c);
  /// The owner holds a RigidAnimationComp, AnimationComp or BonesAnimationComp (its box moves).
  static bool isDynamic(const MeshRenderComp& c);
  /// The owner's AnimationComp, else its BonesAnimationComp, else null.
  static Component* animationOf(const MeshRenderComp& c);
};
