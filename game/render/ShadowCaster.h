#pragma once
// One mesh component that casts a dynamic shadow.
#include "game/core/AABB.h"

class Component;
class Mesh;
class MeshRenderComp;
class TransformComp;
struct CullRecord;

struct ShadowCaster {
  MeshRenderComp* component = nullptr;  ///< The casting component.
  AABB localBox;                        ///< The mesh's bounds.
  TransformComp* transform = nullptr;   ///< Owner's transform.
  Mesh* mesh = nullptr;                 ///< The mesh drawn.
  Component* animation = nullptr;       ///< Owner's AnimationComp or BonesAnimationComp, or null.
  CullRecord* record = nullptr;         ///< Culling record (rigid casters only).
};
