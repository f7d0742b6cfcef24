/*
 * Builds a root-motion track from XML parse callbacks. The animation element sets the header, and
 * each at element appends one position and one orientation, so both arrays always grow in step.
 * load drives the parse and keeps whatever was read before a fault.
 */
#include "game/animation/AnimationTrackLoader.h"

#include <fstream>

#include "game/core/Log.h"

void AnimationTrackLoader::onStartElement(const std::string& elem, const AttributeMap& atts)
{
    if (elem == "animation") {
        m_track.framerate = atts.getInt("framerate", 0);
        const int frames = atts.getInt("total_frames", 0);
        // A missing or negative frame count becomes 0 rather than wrapping to a huge unsigned
        // value.
        m_track.total_frames = frames > 0 ? static_cast<uint32_t>(frames) : 0u;
    } else if (elem == "at") {
        // Read in turn: a damaged coordinate is told in the order the file has them.
        const float x = atts.getFloat("x", 0.0f);
        const float y = atts.getFloat("y", 0.0f);
        m_track.positions.emplace_back(x, y, atts.getFloat("z", 0.0f));
        D3DXQUATERNION q(0.0f, 0.0f, 0.0f, 0.0f);
        atts.getQuaternion("orientation", q);
        m_track.orientations.push_back(q);
    }
}

bool AnimationTrackLoader::load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    if (!xmlParseStream(in, path.c_str()))
        Log::warning("root-motion track %s: %s; keeping the %zu samples read", path.c_str(),
                     getErrorText().c_str(), m_track.positions.size());
    return true;
}
