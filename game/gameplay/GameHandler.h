#pragma once
#include "game/core/Component.h"

/// The component of the "game_handler" template: inert, it switches itself off at init
/// and joins no update list.
class GameHandler : public Component {
 public:
  /// Deactivates the component.
  void init() override { deactivate(); }
};
