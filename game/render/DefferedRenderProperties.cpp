/*
 * Reads and writes five lighting values through the serializer. load keeps a non-empty path as the
 * file name and parses that file, with onStartElement taking the values from the "properties"
 * element. save writes the same values inside a "deferred_render_properties" root element.
 */
#include "game/render/DefferedRenderProperties.h"

void DefferedRenderProperties::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  // getFloat falls back to the current value, so an attribute the file lacks keeps its default or
  // its previous value.
  specular_itensity = atts.getFloat("specular_itensity", specular_itensity);
  specular_power = atts.getFloat("specular_power", specular_power);
  ambient_intensity = atts.getFloat("ambient_intensity", ambient_intensity);
  minSunLight = atts.getFloat("minSunLight", minSunLight);
  maxSunLight = atts.getFloat("maxSunLight", maxSunLight);
}

void DefferedRenderProperties::onEndElement(const std::string&) {}

bool DefferedRenderProperties::load(const std::string& path) {
  if (!path.empty()) setFileName(path);
  return SerializerWrapper::load(fileName);
}

void DefferedRenderProperties::save(const std::string& path) {
  // When both path and the stored name are empty, nothing is opened or written.
  const std::string target = path.empty() ? fileName : path;
  if (target.empty()) return;
  openFile(target);
  openElement("deferred_render_properties", false);
  openElement("properties", true);
  writeFloat("specular_itensity", specular_itensity);
  writeFloat("specular_power", specular_power);
  writeFloat("ambient_intensity", ambient_intensity);
  writeFloat("minSunLight", minSunLight);
  writeFloat("maxSunLight", maxSunLight);
  closeElement();
  closeElement();
  closeFile();
}
