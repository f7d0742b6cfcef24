#pragma once

#include "platform/d3dx/d3dx_math.h"

/// A playing rigid animation: advances in time and reports a pose.
class IRigidAnimationObject
{
public:
    virtual ~IRigidAnimationObject() = default;
    /// Advances by seconds.
    virtual void update(float seconds) = 0;
    /// True once the animation has reached its end.
    virtual bool isFinished() const = 0;
    /// The current position.
    virtual const D3DXVECTOR3& getPosition() const = 0;
    /// The current rotation.
    virtual const D3DXQUATERNION& getRotation() const = 0;
};
