#pragma once
// The player's camera and the spline paths that cameras and the race follow.
#include "game/core/EntityBuilder.h"

/// "mainCamera": the third-person camera with its collision pull-in.
class MainCameraBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "spline": a spline read from data/splines/<entity name>.xml; its mesh element is ignored.
class SplineBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// Registers "mainCamera" and "spline" with the scene parser.
void registerCameraBuilders();
