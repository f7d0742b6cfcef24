#pragma once
// The level's mask manager: once the scene has loaded it turns every object
// whose name contains "maskpo" or "maskhun" into a glowing mask, each with its
// own glow reactor tuned by data/gameplay/mask_controller.xml. The same
// entity holds the flash of the masks' eyes.
#include "game/core/Component.h"

class MaskManager : public Component {
 public:
  /// Equips the masks (a list stops at the first mask already equipped), then refreshes the render items.
  void onSceneLoaded() override;
};
