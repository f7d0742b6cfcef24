#pragma once

/// Blending parameters of one animation, read from "anim_params.xml".
struct AnimationParams
{
    float weight = 1.0f;     ///< Target weight when played as a cycle with its own parameters.
    float delay_in = 0.0f;   ///< Fade-in time, seconds.
    float delay_out = 0.0f;  ///< Fade-out time of an action, and clear time as a cycle, seconds.
    float timefactor = 1.0f; ///< Playback speed given to the mixer when it starts.
    float frame_out = 0.0f;  ///< Seconds into an action after which it no longer counts as playing; 0 = 80 %.
};
