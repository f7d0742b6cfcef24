#pragma once
// Tuning of the god-ray pass, read from data/render/god_rays.xml (or a rainy variant)
// by a reader made for each load. A missing attribute keeps the value held.
#include <string>

#include "game/core/SerializerWrapper.h"

struct GODRaysRenderProperties {
  /// Reads the record's "properties" elements; the file may wrap them in any root element.
  class GODRaysRenderPropertiesSerializer : public SerializerWrapper {
   public:
    explicit GODRaysRenderPropertiesSerializer(GODRaysRenderProperties* record) : record_(record) {}
    /// Reads the attributes of a "properties" element into the record.
    void onStartElement(const std::string& elem, const AttributeMap& atts) override;
    /// Nothing at element ends.
    void onEndElement(const std::string&) override {}
    /// Writes <god_rays><properties .../></god_rays> to path (or the record's file name).
    void save(const std::string& path) override;

   private:
    GODRaysRenderProperties* record_;
  };

  /// Reads path (stored as the file name) or, when empty, the stored file; false when it failed
  /// (the record then keeps its values).
  bool load(const std::string& path);
  /// Writes the record to path, or to the stored file name when empty.
  bool save(const std::string& path);

  float density = 1.0f;
  float weight = 0.05f;
  float decay = 1.0f;
  float exposure = 0.04f;
  float maxAttenuation = 0.25f;
  float distance_to_camera = 25.0f;
  float light_color[3] = {0.5f, 0.5f, 0.0f};
  bool debug_sun = false;  ///< "debug_sun" read as a number: true when not 0
  std::string fileName;
};
