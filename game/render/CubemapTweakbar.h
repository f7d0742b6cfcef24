#pragma once
// A debugging tool for placing reflection cube maps: while one is selected it
// moves the cube map's entity to the tool's position (optionally snapped to the
// nearest scenery entity and nudged along its axes), renames it and refreshes
// its bounds and projection. Levels come and go under the tool, so it keeps no
// pointer that a level owns: the selection is re-checked against the manager's
// list every frame and the anchor is held by entity id. Nudges add up while
// the anchor stays the same, so a snapped cube map keeps them.
#include <string>
#include <vector>

#include "game/core/Component.h"
#include "game/core/Vector3.h"

class CubeMap;
class Entity;
class TransformComp;

class CubemapTweakbar : public Component {
 public:
  /// Radius around the capture point in which the anchor is looked for.
  static constexpr float kAnchorRadius = 5.0f;

  /// Idle: nothing selected, no anchor, snapping off.
  CubemapTweakbar();
  /// Refreshes the list, then places the selected cube map (when it still exists).
  void update() override;

  /// Selects a cube map to place (null: idle); it must be in the manager's list to be placed.
  void select(CubeMap* cubeMap);
  /// The selected cube map when it is still registered, else null.
  CubeMap* getSelectedCubeMap() const { return selectedCubeMap; }
  /// The anchor's transform when its entity still exists, else null.
  TransformComp* getAnchor() const;
  /// Id of the anchor's entity (0: none).
  unsigned getAnchorId() const { return anchorId; }

  /// Every registered cube map, refreshed each update.
  static const std::vector<CubeMap*>& getCubeMapList() { return cubeMapList(); }

  Vector3 position{0, 0, 0};  ///< Position given to the cube map's entity.
  std::string name;            ///< Name given to the cube map's entity.
  float upOffset = 0.0f;       ///< One-shot nudge along the anchor's up axis.
  float frontOffset = 0.0f;    ///< One-shot nudge along the anchor's front axis.
  float leftOffset = 0.0f;     ///< One-shot nudge along the anchor's left axis.
  bool snapToAnchor = false;   ///< Apply the anchor and the nudges.

 private:
  bool selectionStillRegistered() const;
  void findAnchor(const Entity* own, const Vector3& capture);

  CubeMap* selectedCubeMap = nullptr;
  unsigned selectedOwnerId = 0;  // guards against a new cube map at a freed address
  unsigned anchorId = 0;
  Vector3 nudge{0, 0, 0};  // accumulated offsets along the anchor's front, left and up axes
  std::vector<Entity*> nearby_;

  // Built on first use, so a tool in static storage may be constructed before it.
  static std::vector<CubeMap*>& cubeMapList();
};
