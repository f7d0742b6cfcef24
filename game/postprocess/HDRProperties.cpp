/*
 * Reads and writes the HDR tone-mapping record through a short-lived serializer bound to it: load
 * stores the path and parses it, and save writes every field under an hdr root.
 */
#include "game/postprocess/HDRProperties.h"

void HDRProperties::HDRPropertiesSerializer::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  HDRProperties& r = *record_;
  // Each attribute missing from a "properties" element resets its field to the literal default, so
  // a later element also resets the fields it omits.
  r.middleGray = atts.getFloat("middleGray", 0.18f);
  r.bloomFactor = atts.getFloat("bloomFactor", 1.0f);
  r.starFactor = atts.getFloat("starFactor", 1.0f);
  r.ld = atts.getFloat("ld", 0.001f);
  r.linReference = atts.getFloat("linReference", 0.18f);
  r.logReference = atts.getFloat("logReference", 444.0f);
  r.logGamma = atts.getFloat("logGamma", 0.45f);
  r.scaleLum = atts.getFloat("scaleLum", 1.0f);
  r.godrays_pow = atts.getFloat("godrays_pow", 1.0f);
  // The luminance bounds instead default to the value held, so a file without them keeps 0.08 and
  // 1.0, or the last values read.
  r.minLuminance = atts.getFloat("minLuminance", r.minLuminance);
  r.maxLuminance = atts.getFloat("maxLuminance", r.maxLuminance);
  r.enableUpdateLuminance = atts.getBool("enableUpdateLuminance", true);
}

void HDRProperties::HDRPropertiesSerializer::save(const std::string& path) {
  const HDRProperties& r = *record_;
  openFile(path);
  openElement("hdr", false);
  openElement("properties", true);
  writeFloat("middleGray", r.middleGray);
  writeFloat("bloomFactor", r.bloomFactor);
  writeFloat("starFactor", r.starFactor);
  writeFloat("ld", r.ld);
  writeFloat("linReference", r.linReference);
  writeFloat("logReference", r.logReference);
  writeFloat("logGamma", r.logGamma);
  writeFloat("scaleLum", r.scaleLum);
  writeFloat("godrays_pow", r.godrays_pow);
  writeFloat("minLuminance", r.minLuminance);
  writeFloat("maxLuminance", r.maxLuminance);
  writeBool("enableUpdateLuminance", r.enableUpdateLuminance);
  closeElement();
  closeElement();
  closeFile();
}

bool HDRProperties::load(const std::string& path) {
  if (!path.empty()) fileName = path;
  HDRPropertiesSerializer reader(this);
  return reader.load(fileName);
}

bool HDRProperties::save(const std::string& path) {
  const std::string target = path.empty() ? fileName : path;
  // Without a path or a stored name, nothing is written and false is returned; otherwise the
  // result is true, since the serializer's save returns no status.
  if (target.empty()) return false;
  HDRPropertiesSerializer writer(this);
  writer.save(target);
  return true;
}
