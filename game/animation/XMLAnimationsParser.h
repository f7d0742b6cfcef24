#pragma once

#include <string>

#include "game/animation/AnimationParams.h"
#include "game/core/CXMLParser.h"

class IAnimationLoader;

/// Reads a model's "anim_params.xml" and hands each animation and transition,
/// in file order, to the loader it feeds.
class XMLAnimationsParser : public CXMLParser
{
public:
    /// A parser for the model folder (ending in "/") that feeds loader.
    XMLAnimationsParser(const std::string& folder, IAnimationLoader& loader);

    /// Reads animation_params and transition elements wherever they stand.
    void onStartElement(const std::string& elem, const AttributeMap& atts) override;
    /// Hands the element just closed to the loader.
    void onEndElement(const std::string& elem) override;

private:
    std::string m_folder;
    IAnimationLoader& m_loader;
    std::string m_name;
    AnimationParams m_params;
    std::string m_a, m_b;
    float m_blendA = 0.0f, m_blendB = 0.0f;
};
