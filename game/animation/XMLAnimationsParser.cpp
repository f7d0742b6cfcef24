/*
 * Collects the attributes of each animation_params or transition element when it opens, using
 * defaults for missing ones. When the element closes, it passes them to the loader's loadAnimation
 * or addTransition.
 */
#include "game/animation/XMLAnimationsParser.h"

#include "game/animation/IAnimationLoader.h"

XMLAnimationsParser::XMLAnimationsParser(const std::string& folder, IAnimationLoader& loader)
    : m_folder(folder), m_loader(loader)
{
}

void XMLAnimationsParser::onStartElement(const std::string& elem, const AttributeMap& atts)
{
    // weight and timefactor default to 1, and the delays and frame_out default to 0.
    if (elem == "animation_params") {
        m_name = atts.getString("name", "");
        m_params.weight = atts.getFloat("weight", 1.0f);
        m_params.delay_in = atts.getFloat("delay_in", 0.0f);
        m_params.delay_out = atts.getFloat("delay_out", 0.0f);
        m_params.timefactor = atts.getFloat("timefactor", 1.0f);
        m_params.frame_out = atts.getFloat("frame_out", 0.0f);
    } else if (elem == "transition") {
        m_a = atts.getString("A", "");
        m_b = atts.getString("B", "");
        m_blendA = atts.getFloat("blend_A", 0.0f);
        m_blendB = atts.getFloat("blend_B", 0.0f);
    }
}

void XMLAnimationsParser::onEndElement(const std::string& elem)
{
    // Sends the values stored by the latest opening element of that name, together with the folder
    // given at construction.
    if (elem == "animation_params") {
        m_loader.loadAnimation(m_folder, m_name, m_params.weight, m_params.delay_in, m_params.delay_out,
                               m_params.timefactor, m_params.frame_out);
    } else if (elem == "transition") {
        m_loader.addTransition(m_a, m_b, m_blendA, m_blendB);
    }
}
