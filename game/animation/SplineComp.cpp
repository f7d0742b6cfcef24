/*
 * Stores control points and moves a follower around them as a closed uniform Catmull-Rom loop.
 * advance turns the frame delta into progress measured in segments and wraps the neighbour indices
 * at both ends. When a lap completes, it resets to index 1 and progress 0.
 */
#include "game/animation/SplineComp.h"

#include <cmath>

#include "game/core/GameTimer.h"

SplineComp::SplineComp() = default;

void SplineComp::addPoint(const Vector3& point)
{
    m_points.push_back(point);
}

Vector3 SplineComp::getPoint(uint32_t i) const
{
    if (m_points.empty())
        return Vector3();
    return i < m_points.size() ? m_points[i] : m_points.back();
}

bool SplineComp::advance(Vector3& out, float duration)
{
    const uint32_t n = getPointCount();
    // n - 2 as an unsigned count: two points never move, fewer end every lap at once.
    const float segmentTime = duration / static_cast<float>(static_cast<uint32_t>(n - 2));
    // Example: n = 6 and duration 2 make a segment last 0.5 s, so a 0.1 s frame adds 0.2 and the
    // lap of 6 segments ends after 3 s.
    const float step = GameTimer::get().delta / segmentTime;
    if (!std::isnan(step)) // 0 / 0 with two points and no duration: stay put
        m_progress += step;
    // At the end of a lap, out is left unwritten.
    if (!(m_progress < static_cast<float>(n))) {
        m_index = 1;
        m_progress = 0.0f;
        return false;
    }
    m_index = static_cast<uint32_t>(m_progress);
    const uint32_t previous = m_index == 0 ? n - 1 : m_index - 1;
    const uint32_t next = m_index + 1 >= n ? 0 : m_index + 1;
    const uint32_t afterNext = next + 1 >= n ? 0 : next + 1;
    const Vector3& p0 = m_points[previous];
    const Vector3& p1 = m_points[m_index];
    const Vector3& p2 = m_points[next];
    const Vector3& p3 = m_points[afterNext];
    const float s = m_progress - static_cast<float>(m_index);
    const float s2 = s * s, s3 = s2 * s;
    // At s = 0 this gives p1 and at s = 1 it gives p2, so consecutive segments join.
    out = (p1 * 2.0f + (p2 - p0) * s + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * s2 +
           (p1 * 3.0f - p0 - p2 * 3.0f + p3) * s3) * 0.5f;
    return true;
}
