/*
 * Plays a rigid keyframe track as a world pose. Each update samples the track at the speed-scaled
 * time, turns the sampled position by a rotation offset and adds a position offset, and prefixes
 * that offset to the sampled rotation. rebase chooses both offsets so that the first sample lands
 * exactly on a given start pose.
 */
#include "game/animation/CKeyframedRAO.h"

#include "game/animation/RigidAnimationTrack.h"

CKeyframedRAO::CKeyframedRAO(const RigidAnimationTrack* track) : m_track(track)
{
    // Sampling time 0 makes the pose hold the track's first sample before any real update.
    update(0.0f);
}

D3DXQUATERNION CKeyframedRAO::multiply(const D3DXQUATERNION& a, const D3DXQUATERNION& b)
{
    return D3DXQUATERNION(a.w * b.x + b.w * a.x + a.y * b.z - a.z * b.y,
                          a.w * b.y + b.w * a.y + a.z * b.x - a.x * b.z,
                          a.w * b.z + b.w * a.z + a.x * b.y - a.y * b.x,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

D3DXVECTOR3 CKeyframedRAO::rotate(const D3DXVECTOR3& v, const D3DXQUATERNION& q)
{
    const D3DXQUATERNION conj(-q.x, -q.y, -q.z, q.w);
    const D3DXQUATERNION r = multiply(multiply(q, D3DXQUATERNION(v.x, v.y, v.z, 0.0f)), conj);
    return D3DXVECTOR3(r.x, r.y, r.z);
}

void CKeyframedRAO::update(float seconds)
{
    m_time = m_speed * seconds + m_time;
    D3DXVECTOR3 p;
    D3DXQUATERNION q;
    // An empty track has no pose to give: the object stays where it is.
    if (!m_track->samplePosition(m_time, p) || !m_track->sampleRotation(m_time, q))
        return;
    const D3DXVECTOR3 turned = rotate(p, m_rotationOffset);
    m_position = D3DXVECTOR3(m_positionOffset.x + turned.x, m_positionOffset.y + turned.y,
                             m_positionOffset.z + turned.z);
    m_rotation = multiply(m_rotationOffset, q);
}

bool CKeyframedRAO::isFinished() const
{
    return m_track->duration <= m_time;
}

void CKeyframedRAO::rebase(const D3DXVECTOR3& startPosition, const D3DXQUATERNION& startRotation)
{
    m_time = 0.0f;
    D3DXVECTOR3 p0;
    D3DXQUATERNION q0;
    if (m_track->samplePosition(0.0f, p0) && m_track->sampleRotation(0.0f, q0)) {
        // The offset is the start rotation times the inverse of the first rotation (its conjugate,
        // for unit quaternions), so offset x q0 equals startRotation.
        m_rotationOffset = multiply(startRotation, D3DXQUATERNION(-q0.x, -q0.y, -q0.z, q0.w));
        const D3DXVECTOR3 turned = rotate(p0, m_rotationOffset);
        // Subtracting the turned first position makes offset + rotate(p0) equal startPosition at
        // time 0.
        m_positionOffset = D3DXVECTOR3(startPosition.x - turned.x, startPosition.y - turned.y,
                                       startPosition.z - turned.z);
    }
    m_position = startPosition;
    m_rotation = startRotation;
}
