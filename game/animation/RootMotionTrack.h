#pragma once

#include <cstdint>
#include <vector>

#include "game/core/Vector3.h"
#include "platform/d3dx/d3dx_math.h"

/// Sampled path of a character's root over one animation, which the animation
/// component turns into movement of the character's body.
class RootMotionTrack
{
public:
    std::vector<Vector3> positions;            ///< Root position per sample, file order.
    std::vector<D3DXQUATERNION> orientations;  ///< Root orientation per sample (kept, not applied).
    uint32_t total_frames = 0;                 ///< Frames over which normalised time is spread.
    int framerate = 0;                         ///< Frames per second written by the exporter.

    /// Root position at normalised time u (0 start, 1 end), clamped to the samples;
    /// (0, 0, 0) for a track without samples.
    Vector3 sample(float u) const;
};
