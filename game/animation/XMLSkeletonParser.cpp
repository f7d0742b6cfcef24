/*
 * Maps each mesh element's name to the name of the Bones element read most recently before it.
 */
#include "game/animation/XMLSkeletonParser.h"

XMLSkeletonParser::XMLSkeletonParser(std::unordered_map<std::string, std::string>& map) : m_map(map)
{
}

void XMLSkeletonParser::onStartElement(const std::string& elem, const AttributeMap& atts)
{
    // Cleared on every element, so m_mesh holds a name only right after a mesh element.
    m_mesh.clear();
    if (elem == "Bones") {
        m_skeleton = atts.getString("name", "");
    } else if (elem == "mesh") {
        m_mesh = atts.getString("name", "");
        m_map.emplace(m_mesh, m_skeleton);
    }
}
