#pragma once

#include <string>
#include <unordered_map>

#include "game/core/CXMLParser.h"

/// Reads a no-biped list file: Bones elements naming a skeleton, with the
/// mesh elements animated by it.
class XMLSkeletonParser : public CXMLParser
{
public:
    /// A parser adding to map (mesh name to skeleton name; the first entry of a mesh stays).
    explicit XMLSkeletonParser(std::unordered_map<std::string, std::string>& map);

    /// Reads Bones and mesh elements.
    void onStartElement(const std::string& elem, const AttributeMap& atts) override;

private:
    std::unordered_map<std::string, std::string>& m_map;
    std::string m_skeleton;
    std::string m_mesh;
};
