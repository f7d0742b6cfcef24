#pragma once
// Lighting constants of the deferred renderer, read from and written to
// data/render/deferred_render_properties.xml. (The spelling of the class name
// and of "specular_itensity" is the one the data files and shaders use.)
#include <string>

#include "game/core/SerializerWrapper.h"

class DefferedRenderProperties : public SerializerWrapper {
 public:
  /// Reads the "properties" element; missing attributes keep their values.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing to do at element ends.
  void onEndElement(const std::string& elem) override;
  /// Stores path as the file name unless empty, then reads the file name (defaults stay when it fails).
  bool load(const std::string& path) override;
  /// Writes the five file values to path, or to the stored file name when path is empty.
  void save(const std::string& path) override;

  float specular_itensity = 5.2f;  ///< Specular strength.
  float specular_power = 100.0f;   ///< Specular exponent.
  float ambient_intensity = 0.25f;  ///< Scale of the ambient colour.
  float ambient_color[3] = {231.0f / 255.0f, 192.0f / 255.0f, 107.0f / 255.0f};  ///< Set at run time, never in the file.
  float minSunLight = 0.0f;  ///< Sun factor in full shadow.
  float maxSunLight = 1.0f;  ///< Sun factor fully lit.
};
