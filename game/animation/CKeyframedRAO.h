#pragma once

#include "game/animation/IRigidAnimationObject.h"

class RigidAnimationTrack;

/// Plays a RigidAnimationTrack, with a speed and a rigid re-placement of the
/// whole path (rebase) so that it can start from any pose.
class CKeyframedRAO : public IRigidAnimationObject
{
public:
    /// Plays track (not owned) from its first samples.
    explicit CKeyframedRAO(const RigidAnimationTrack* track);

    /// Advances the track time by speed x seconds (not wrapped) and samples the pose.
    void update(float seconds) override;
    /// True when the time has reached the track's duration.
    bool isFinished() const override;
    /// The current position.
    const D3DXVECTOR3& getPosition() const override { return m_position; }
    /// The current rotation.
    const D3DXQUATERNION& getRotation() const override { return m_rotation; }

    /// Restarts at time 0 with the path moved so that it begins at the given pose.
    void rebase(const D3DXVECTOR3& startPosition, const D3DXQUATERNION& startRotation);
    /// Multiplier of the time step.
    void setSpeed(float speed) { m_speed = speed; }
    /// Track time, seconds.
    float getTime() const { return m_time; }

    /// Hamilton product a x b.
    static D3DXQUATERNION multiply(const D3DXQUATERNION& a, const D3DXQUATERNION& b);
    /// v turned by the unit quaternion q.
    static D3DXVECTOR3 rotate(const D3DXVECTOR3& v, const D3DXQUATERNION& q);

private:
    const RigidAnimationTrack* m_track;
    float m_time = 0.0f;
    float m_speed = 1.0f;
    D3DXVECTOR3 m_positionOffset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_position{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_rotationOffset{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXQUATERNION m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
};
