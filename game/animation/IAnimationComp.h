#pragma once

#include <string>

#include "game/core/Component.h"

/// Common base of the animation components that the animation manager updates
/// in parallel, one component per task.
class IAnimationComp : public Component
{
public:
    /// Leaves the animation manager, so no update reaches a destroyed component.
    ~IAnimationComp() override;

    /// Registers with the animation manager and prepares the component.
    void init() override = 0;
    /// One frame of animation; runs on a worker thread of the manager's loop.
    void update() override = 0;
    /// Name of the animated model, the key the manager finds the component by.
    virtual std::string getAnimationName() const = 0;
};
