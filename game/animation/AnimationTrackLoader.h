#pragma once

#include <string>

#include "game/animation/RootMotionTrack.h"
#include "game/core/CXMLParser.h"

/// Reads a root-motion track file (<anim>.xml) into a RootMotionTrack.
class AnimationTrackLoader : public CXMLParser
{
public:
    /// Reads the animation header and every at sample.
    void onStartElement(const std::string& elem, const AttributeMap& atts) override;

    /// Parses path; false only when it cannot be opened. A malformed file keeps
    /// the samples read before the fault (reported as a warning).
    bool load(const std::string& path);

    /// The samples read so far.
    const RootMotionTrack& getTrack() const { return m_track; }

private:
    RootMotionTrack m_track;
};
