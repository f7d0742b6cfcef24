#pragma once

#include <string>
#include <vector>

#include "platform/d3dx/d3dx_math.h"

/// Evenly spaced position and orientation samples of a rigid path, read from
/// "data/animation/rigid/<name>.xml" (a fixed line-by-line text layout).
class RigidAnimationTrack
{
public:
    bool repeats = false;     ///< The file's repeat flag.
    float duration = 0.0f;    ///< Length of the track, seconds; 0 when empty.
    int positionCount = 0;    ///< Number of position samples.
    int rotationCount = 0;    ///< Number of rotation samples.

    /// Reads the file at path; false, with a message and an empty track, when it
    /// cannot be opened or does not follow the layout.
    bool read(const std::string& path);
    /// Fills one sample (a still pose) lasting duration seconds.
    void setSamples(const D3DXVECTOR3& position, const D3DXQUATERNION& rotation, float duration);
    /// Fills two samples, start and end, duration seconds apart.
    void setSamples(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXQUATERNION& r0,
                    const D3DXQUATERNION& r1, float duration);
    /// Empties the track.
    void clear();

    /// Position sample i (i below positionCount).
    const D3DXVECTOR3& getPosition(int i) const { return m_positions[i]; }
    /// Rotation sample i (i below rotationCount).
    const D3DXQUATERNION& getRotation(int i) const { return m_rotations[i]; }

    /// Position at time seconds (clamped to the track); false when there are no samples.
    bool samplePosition(float time, D3DXVECTOR3& out) const;
    /// Unit rotation at time seconds, the short way between samples; false when empty.
    bool sampleRotation(float time, D3DXQUATERNION& out) const;

private:
    void allocate(int n, float duration);
    bool locate(int n, float time, int& i, float& f) const;

    std::vector<D3DXVECTOR3> m_positions;
    std::vector<D3DXQUATERNION> m_rotations;
};
