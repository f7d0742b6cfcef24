#pragma once
// Builders of the templates that are mostly seen rather than touched: the
// sky, the cloud plane, moving mirrors, the characters' reflection figures and
// the holder that carries them, and the characters' dark doubles.
#include "game/gameplay/LevelLookBuilders.h"

/// "skybox": the sky technique, bounds that cull nothing, the sky's controller as the
/// mesh's pre-render step, and the HDR fades' controller.
class SkyboxBuilder : public EntityBuilder {
 public:
  void endEntity(Entity* entity) override;
};

/// Registers the templates above with the scene parser.
void registerVisualBuilders();
