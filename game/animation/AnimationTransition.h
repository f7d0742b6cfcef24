#pragma once

/// Fade times used when one animation follows another, read from "anim_params.xml".
struct AnimationTransition
{
    int fromId = -1;      ///< Core animation id of the animation being left (A).
    int toId = -1;        ///< Core animation id of the animation being entered (B).
    float blend_A = 0.0f; ///< Fade-out time of A, seconds.
    float blend_B = 0.0f; ///< Fade-in time of B, seconds.
};
