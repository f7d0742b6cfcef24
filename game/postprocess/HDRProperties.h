#pragma once
// Tone-mapping tuning of the HDR stage, read from data/render/hdr.xml (or a rainy
// variant) by a reader made for each load. A missing attribute goes back to its
// default, except the luminance bounds, which keep the value held.
#include <string>

#include "game/core/SerializerWrapper.h"

struct HDRProperties {
  /// Reads the record's "properties" elements; the file may wrap them in any root element.
  class HDRPropertiesSerializer : public SerializerWrapper {
   public:
    explicit HDRPropertiesSerializer(HDRProperties* record) : record_(record) {}
    /// Reads the attributes of a "properties" element into the record.
    void onStartElement(const std::string& elem, const AttributeMap& atts) override;
    /// Nothing at element ends.
    void onEndElement(const std::string&) override {}
    /// Writes <hdr><properties .../></hdr> to path.
    void save(const std::string& path) override;

   private:
    HDRProperties* record_;
  };

  /// Reads path (stored as the file name) or, when empty, the stored file; false when it failed
  /// (the record then keeps its values).
  bool load(const std::string& path);
  /// Writes the record to path, or to the stored file name when empty.
  bool save(const std::string& path);

  float middleGray = 0.18f;   ///< "g_middleGray" of the effect
  float bloomFactor = 1.0f;   ///< "g_bloomFactor" of the effect
  float starFactor = 1.0f;    ///< read and kept; no pass reads it
  float ld = 0.001f;
  float linReference = 0.18f;
  float logReference = 444.0f;
  float logGamma = 0.45f;
  float scaleLum = 1.0f;
  float godrays_pow = 1.0f;
  float minLuminance = 0.08f;
  float maxLuminance = 1.0f;
  bool enableUpdateLuminance = true;  ///< luminance measurement and adaptation on
  std::string fileName;
};
