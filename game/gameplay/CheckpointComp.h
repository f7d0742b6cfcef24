#pragma once
// A checkpoint of the level: its mesh shows a lit look from the moment it is
// switched on (the shader fades it in from the activation time), and switching
// it on or off lights or puts out the candles around it.
#include "game/core/Component.h"

class BaseTexture;

class CheckpointComp : public Component {
 public:
  /// Manhattan reach of the candle pass, in units.
  static constexpr float kCandleReach = 35.0f;
  /// activationTime of a checkpoint never switched (2^32 s: far beyond any game time).
  static constexpr float kNeverActivated = 4294967296.0f;

  CheckpointComp() = default;

  /// Draws the owner's mesh with the checkpoint technique and itself as the mesh's pre-render step.
  void init() override;
  /// Off again, candles put out.
  void onSceneReset() override;
  /// The lit texture and the activation time (while on) and the on flag, for the mesh being drawn.
  void preRender() override;

  /// Records now as the activation time, switches, and lights (on) or puts out the candles in reach.
  void setState(bool on);
  /// Whether the checkpoint is on.
  bool getState() const { return isOn; }

  bool isOn = false;                         ///< The checkpoint is active.
  float activationTime = kNeverActivated;    ///< Game time (s) of the last change of state.

 private:
  void candlePass(bool on);
  BaseTexture* litTexture_ = nullptr;
  bool textureLooked_ = false;
};
