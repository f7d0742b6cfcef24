#pragma once

#include <cstdint>
#include <vector>

#include "game/core/Component.h"
#include "game/core/Vector3.h"

/// A closed path of control points that a follower travels on a uniform
/// Catmull-Rom curve, advanced by the frame timer. Driven by its user.
class SplineComp : public Component
{
public:
    /// No points, index 1, progress 0.
    SplineComp();

    /// Appends a control point.
    void addPoint(const Vector3& point);
    /// Number of control points.
    uint32_t getPointCount() const { return static_cast<uint32_t>(m_points.size()); }
    /// Control point i; the last point for an index past the end, (0, 0, 0) when empty.
    Vector3 getPoint(uint32_t i) const;
    /// i - 1, or 0 for 0.
    int32_t previousIndex(int32_t i) const { return i == 0 ? 0 : i - 1; }
    /// Moves along the path by the frame delta, a lap of points taking duration x n / (n - 2)
    /// seconds; writes the position and returns true, or false when the lap just ended.
    bool advance(Vector3& out, float duration);
    /// Position along the path, in segments.
    float getProgress() const { return m_progress; }

private:
    std::vector<Vector3> m_points;
    uint32_t m_index = 1;
    float m_progress = 0.0f;
};
