#pragma once

#include <string>

/// What "anim_params.xml" feeds: the animation component, or a test's recorder.
class IAnimationLoader
{
public:
    virtual ~IAnimationLoader() = default;
    /// Loads folder + name + ".caf" with its parameters (times in seconds).
    virtual void loadAnimation(const std::string& folder, const std::string& name, float weight,
                               float delay_in, float delay_out, float timefactor, float frame_out) = 0;
    /// Records the fade times from animation a to animation b (seconds).
    virtual void addTransition(const std::string& a, const std::string& b, float blend_A, float blend_B) = 0;
};
