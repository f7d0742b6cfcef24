/*
 * Reads and writes the god-ray record through a short-lived serializer bound to it. load stores
 * the path as the file name and parses it, and save writes the same attributes under a god_rays
 * root. Each attribute that is read defaults to the value the record already holds, so a missing
 * one changes nothing.
 */
#include "game/postprocess/GODRaysRenderProperties.h"


namespace {
// Gives getVector3 and writeVector3 the x, y, z fields they read and fill.
struct V {
  float x, y, z;
};
}  // namespace

void GODRaysRenderProperties::GODRaysRenderPropertiesSerializer::onStartElement(const std::string& elem,
                                                                                const AttributeMap& atts) {
  if (elem != "properties") return;
  GODRaysRenderProperties& r = *record_;
  r.density = atts.getFloat("density", r.density);
  r.weight = atts.getFloat("weight", r.weight);
  r.decay = atts.getFloat("decay", r.decay);
  r.exposure = atts.getFloat("exposure", r.exposure);
  r.maxAttenuation = atts.getFloat("maxAttenuation", r.maxAttenuation);
  r.distance_to_camera = atts.getFloat("distance_to_camera", r.distance_to_camera);
  const V c = atts.getVector3("light_color", V{r.light_color[0], r.light_color[1], r.light_color[2]});
  r.light_color[0] = c.x, r.light_color[1] = c.y, r.light_color[2] = c.z;
  // debug_sun is read as a float, and any non-zero value turns it on; save writes it back as 0 or
  // 1.
  r.debug_sun = atts.getFloat("debug_sun", r.debug_sun ? 1.0f : 0.0f) != 0.0f;
}

void GODRaysRenderProperties::GODRaysRenderPropertiesSerializer::save(const std::string& path) {
  const GODRaysRenderProperties& r = *record_;
  openFile(path);
  openElement("god_rays", false);
  openElement("properties", true);
  writeFloat("density", r.density);
  writeFloat("weight", r.weight);
  writeFloat("decay", r.decay);
  writeFloat("exposure", r.exposure);
  writeFloat("maxAttenuation", r.maxAttenuation);
  writeFloat("distance_to_camera", r.distance_to_camera);
  writeVector3("light_color", V{r.light_color[0], r.light_color[1], r.light_color[2]});
  writeInt("debug_sun", r.debug_sun ? 1 : 0);
  closeElement();
  closeElement();
  closeFile();
}

bool GODRaysRenderProperties::load(const std::string& path) {
  if (!path.empty()) fileName = path;
  GODRaysRenderPropertiesSerializer reader(this);
  return reader.load(fileName);
}

bool GODRaysRenderProperties::save(const std::string& path) {
  const std::string target = path.empty() ? fileName : path;
  // With no path and no stored file name, nothing is written and the result is false; otherwise it
  // is true, since the serializer's save returns no status.
  if (target.empty()) return false;
  GODRaysRenderPropertiesSerializer writer(this);
  writer.save(target);
  return true;
}
