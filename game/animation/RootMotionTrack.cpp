#include "game/animation/RootMotionTrack.h"

#include <cmath>

Vector3 RootMotionTrack::sample(float u) const
{
    const int64_t n = static_cast<int64_t>(positions.size());
    if (n == 0)
        return Vector3();
    const float f = u * static_cast<float>(total_frames);
    if (!(f > 0.0f)) // also NaN
        return positions[0];
    // A track shorter than its frame count, or a time past the end, holds the last sample.
    const float whole = std::trunc(f);
    if (whole >= static_cast<float>(n - 1))
        return positions[n - 1];
    const int64_t i = static_cast<int64_t>(whole);
    const float frac = f - whole;
    const int64_t j = i + 1 > n - 1 ? i : i + 1;
    return positions[j] * frac + positions[i] * (1.0f - frac);
}
