#pragma once

class ParticleGroupComp;

/// The manager's entry for a registered group: the same entry sits in the
/// group's update list and in its stage's render batch, so the batch sees the
/// `alive` flag that the last update stored.
struct ParticleGroupEntry {
  ParticleGroupComp* group = nullptr;
  bool alive = false;  ///< drawable after the last update
};
