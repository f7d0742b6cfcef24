#pragma once
// One drawable piece of a mesh component: one mesh group with its material.
class Component;
class ISkinnedBounds;
class Material;
class Mesh;
class MeshRenderComp;
class TransformComp;
struct CullRecord;

struct RenderItem {
  int ownerId = -1;                    ///< Id of the owner entity.
  Mesh* mesh = nullptr;                ///< The component's mesh.
  int group = 0;                       ///< Mesh group = material index.
  Material* material = nullptr;        ///< Material of that group.
  const char* technique = nullptr;     ///< Technique name, compared by address.
  Component* preRender = nullptr;      ///< Pre-render component, or null.
  TransformComp* transform = nullptr;  ///< Owner's transform (world matrix).
  Component* animation = nullptr;      ///< Owner's AnimationComp, else BonesAnimationComp, else null.
  const ISkinnedBounds* posedBounds = nullptr;  ///< The animation's bounds of the posed mesh, or null.
  MeshRenderComp* component = nullptr; ///< Source component.
  CullRecord* record = nullptr;        ///< The component's culling record.
  bool far = false;                    ///< Drawn with the cheap proxy technique this frame.
};
