#pragma once
// The templates that carry a level from checkpoint to checkpoint: the death
// watch ("victory_condition"), the candles and the checkpoints they surround.
#include "game/core/EntityBuilder.h"

/// "victory_condition": the death watch, tagged "victoryCondition".
class VictoryConditionBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// "candle": tagged "candle", a candle and its "fire" particles.
class CandleBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
};

/// Registers "victory_condition", "candle" and the component template "checkpoint".
void registerLevelFlowBuilders();
