/*
 * Collects the blending parameters of one named animation while an XML parse walks the file. Each
 * matching animation_params element overwrites all five fields, so the last match wins and absent
 * attributes fall back to defaults.
 */
#include "game/animation/AnimationParamsLoader.h"

AnimationParamsLoader::AnimationParamsLoader(const std::string& name) : m_name(name)
{
}

void AnimationParamsLoader::onStartElement(const std::string& elem, const AttributeMap& atts)
{
    if (elem != "animation_params" || atts.getString("name", "") != m_name)
        return;
    m_params.weight = atts.getFloat("weight", 1.0f);
    m_params.delay_in = atts.getFloat("delay_in", 0.0f);
    m_params.delay_out = atts.getFloat("delay_out", 0.0f);
    m_params.timefactor = atts.getFloat("timefactor", 1.0f);
    m_params.frame_out = atts.getFloat("frame_out", 0.0f);
}
