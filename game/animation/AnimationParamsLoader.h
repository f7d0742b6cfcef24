#pragma once

#include <string>

#include "game/animation/AnimationParams.h"
#include "game/core/CXMLParser.h"

/// Reads the parameters of one named animation from "anim_params.xml"
/// (the last matching element wins; defaults when none matches).
class AnimationParamsLoader : public CXMLParser
{
public:
    /// A loader looking for the animation called name.
    explicit AnimationParamsLoader(const std::string& name);

    /// Reads a matching animation_params element.
    void onStartElement(const std::string& elem, const AttributeMap& atts) override;

    /// The parameters found (or the defaults).
    const AnimationParams& getParams() const { return m_params; }

private:
    std::string m_name;
    AnimationParams m_params;
};
