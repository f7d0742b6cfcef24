#pragma once
// Reads and writes cubemaps.xml. The writer closes each "cubemap" before its six
// "facesAlwaysOn" elements, so the reader gives those that follow a cube map
// to it as well; "activacionDistance" is read back too, so a saved file loads
// to the same values.
#include <string>

#include "game/core/SerializerWrapper.h"

class CubeMap;
class CubeMapManager;

class CubemapsFileHandler : public SerializerWrapper {
 public:
  /// Reads path into the manager (the target while the load runs).
  bool loadInto(const std::string& path, CubeMapManager* target);
  /// "cubemaps_properties", "cubemap", "facesAlwaysOn".
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// The end of "cubemap" initialises the cube map.
  void onEndElement(const std::string& elem) override;
  /// Writes the manager's cube maps that came from a file.
  void save(const std::string& name) override;
  /// Sets the manager to write.
  void setTarget(CubeMapManager* target) { target_ = target; }

 private:
  CubeMapManager* target_ = nullptr;
  CubeMap* open_ = nullptr;   // between the start and end tags of "cubemap"
  CubeMap* last_ = nullptr;   // the cube map "facesAlwaysOn" elements go to
  int nextFace_ = 0;
};
